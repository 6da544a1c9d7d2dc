/*
 * Registers the asset type with the fields of ActionList.
 */
#include "platform/framework/ActionListAsset.h"

#include "platform/engine/Registry.h"

namespace mirewind::framework {

MW_REGISTER(ActionListAsset) {
    ActionList::DescribeFields(type);
}

}  // namespace mirewind::framework
