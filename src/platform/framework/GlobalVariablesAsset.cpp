/*
 * Registers the list of variables as a reflected field under the name "variables".
 */
#include "platform/framework/GlobalVariablesAsset.h"

#include "platform/engine/Registry.h"

namespace mirewind::framework {

MW_REGISTER(GlobalVariablesAsset) {
    type.Field("variables", &GlobalVariablesAsset::variables);
}

}  // namespace mirewind::framework
