/*
 * Registers the fields by which WeaponController::BulletMark chooses between a mark and damage.
 */
#include "player/m_bulletmarks.h"

#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(m_bulletmarks) {
    type.Field("Tag", &m_bulletmarks::Tag)
        .Field("BulletHole", &m_bulletmarks::BulletHole)
        .Field("isFlesh", &m_bulletmarks::isFlesh);
}

}  // namespace mirewind
