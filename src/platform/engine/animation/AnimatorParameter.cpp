/*
 * Registers a parameter's name, type and three default values by field name; all three defaults
 * are registered whatever the type says.
 */
#include "platform/engine/animation/AnimatorParameter.h"

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(AnimatorParameter) {
    type.Field("name", &AnimatorParameter::name)
        .Field("type", &AnimatorParameter::type)
        .Field("defaultFloat", &AnimatorParameter::defaultFloat)
        .Field("defaultInt", &AnimatorParameter::defaultInt)
        .Field("defaultBool", &AnimatorParameter::defaultBool);
}

}  // namespace mirewind::engine
