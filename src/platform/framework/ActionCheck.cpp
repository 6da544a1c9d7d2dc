/*
 * Registers the two outputs of check steps under their scene-data names.
 */
#include "platform/framework/ActionCheck.h"

#include "platform/engine/Registry.h"

namespace mirewind::framework {

MW_REGISTER(ActionCheck) {
    type.Field("onTrue", &ActionCheck::onTrue).Field("onFalse", &ActionCheck::onFalse);
}

}  // namespace mirewind::framework
