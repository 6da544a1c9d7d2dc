#pragma once

#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace mirewind::engine {

// A line of interface text. Headless, the text is what the heads-up display prints.
class Text : public Component {
    MW_REFLECTED(Text, Component)
  public:
    std::string text;
    Color color = Color::Black();
    int fontSize = 14;

    void SetText(std::string value) { text = std::move(value); }
    // Sets the text `label` refers to; a reference the scene left empty shows nothing.
    static void SetText(const Ref<Text>& label, std::string value) {
        if (Text* t = label.Get())
            t->SetText(std::move(value));
    }
};

}  // namespace mirewind::engine
