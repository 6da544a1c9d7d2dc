/*
 * Registers the paddings and the spacing as fields, and their setters as operations, so that a
 * button binding can change them by name with an int argument.
 */
#include "platform/engine/ui/HorizontalLayoutGroup.h"

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(HorizontalLayoutGroup) {
    type.Field("paddingLeft", &HorizontalLayoutGroup::paddingLeft)
        .Field("paddingRight", &HorizontalLayoutGroup::paddingRight)
        .Field("spacing", &HorizontalLayoutGroup::spacing)
        .Operation("SetPaddingLeft", &HorizontalLayoutGroup::SetPaddingLeft)
        .Operation("SetPaddingRight", &HorizontalLayoutGroup::SetPaddingRight)
        .Operation("SetSpacing", &HorizontalLayoutGroup::SetSpacing);
}

}  // namespace mirewind::engine
