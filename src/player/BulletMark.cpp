/*
 * Registers the marker so that views show it as a point.
 */
#include "player/BulletMark.h"

#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(BulletMark) {
    type.Shows("mark", "point");
}

}  // namespace mirewind
