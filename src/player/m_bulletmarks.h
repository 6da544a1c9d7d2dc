#pragma once

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Reflected.h"

namespace mirewind {

// What a bullet does to a surface of one tag: a hard surface gets a mark made from the
// template, a living one takes the gun's damage instead.
class m_bulletmarks : public engine::Reflected {
    MW_REFLECTED(m_bulletmarks, engine::Reflected)
  public:
    std::string Tag;
    engine::Ref<engine::GameObject> BulletHole;
    bool isFlesh = false;
};

}  // namespace mirewind
