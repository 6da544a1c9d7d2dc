#pragma once

#include <string>
#include <tuple>

#include "platform/engine/Ref.h"
#include "platform/engine/ui/Text.h"

namespace mirewind::engine {

// For a label drawn every frame from a few values that change now and then (a clock, a count):
// the text is made again only when the values differ from those it was last made from, or when
// the label no longer reads what was made (another writer, another label). Either way the
// label ends up reading exactly what making it afresh would give, so `make` must depend on the
// values alone. Writing keeps the label's room, so an unchanged length costs no allocation.
template <typename... Values>
class TextMemo {
  public:
    template <typename Make>
    void Draw(Text& label, Make&& make, const Values&... values) {
        if (!made_ || std::tie(values...) != values_) {
            text_ = make();
            values_ = std::tuple<Values...>(values...);
            made_ = true;
        }
        label.SetText(text_);
    }

    // A reference the scene left empty shows nothing.
    template <typename Make>
    void Draw(const Ref<Text>& label, Make&& make, const Values&... values) {
        if (Text* t = label.Get())
            Draw(*t, std::forward<Make>(make), values...);
    }

  private:
    bool made_ = false;
    std::tuple<Values...> values_{};
    std::string text_;
};

}  // namespace mirewind::engine
