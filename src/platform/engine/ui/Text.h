#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace mirewind::engine {

// A line of interface text. Headless, the text is what the heads-up display prints. Its fields
// are written through setters, which tick the interface's change clock when a value differs.
class Text : public Component {
    MW_REFLECTED(Text, Component)
  public:
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& value);
    const Color& GetColor() const { return color_; }
    void SetColor(const Color& value);
    int FontSize() const { return fontSize_; }
    void SetFontSize(int value);

    // Sets the text `label` refers to; a reference the scene left empty shows nothing.
    static void SetText(const Ref<Text>& label, std::string value) {
        if (Text* t = label.Get())
            t->SetText(value);
    }

  private:
    std::string text_;
    Color color_ = Color::Black();
    int fontSize_ = 14;
};

}  // namespace mirewind::engine
