/*
 * Registers the box's center and size as fields under their string names.
 */
#include "platform/engine/navigation/NavMeshBox.h"

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(NavMeshBox) {
    type.Field("center", &NavMeshBox::center).Field("size", &NavMeshBox::size);
}

}  // namespace mirewind::engine
