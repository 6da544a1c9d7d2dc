#include "platform/engine/ui/Text.h"

#include <cstring>

#include "platform/engine/ChangeClock.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(Text) {
    type.Field("text", &Text::GetText, &Text::SetText)
        .Field("color", &Text::GetColor, &Text::SetColor)
        .Field("fontSize", &Text::FontSize, &Text::SetFontSize)
        .Operation("SetText", &Text::SetText);
}

void Text::SetText(const std::string& value) {
    if (value == text_)
        return;
    // Assigned into the room the text has, so that a label rewritten each second allocates
    // nothing once it has held its longest words.
    text_.assign(value);
    InterfaceClock::Tick(Id());
}

void Text::SetColor(const Color& value) {
    // Bit for bit, so that a colour that is not a number counts as set once, not every frame.
    if (std::memcmp(&value, &color_, sizeof value) == 0)
        return;
    color_ = value;
    InterfaceClock::Tick(Id());
}

void Text::SetFontSize(int value) {
    if (value == fontSize_)
        return;
    fontSize_ = value;
    InterfaceClock::Tick(Id());
}

}  // namespace mirewind::engine
