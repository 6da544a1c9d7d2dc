/*
 * Registers the text's fields, and SetText as an operation that a button binding can call by name.
 */
#include "platform/engine/ui/Text.h"

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(Text) {
    type.Field("text", &Text::text)
        .Field("color", &Text::color)
        .Field("fontSize", &Text::fontSize)
        .Operation("SetText", &Text::SetText);
}

}  // namespace mirewind::engine
