#pragma once

#include "platform/engine/Component.h"

namespace mirewind {

// Marks an object as a bullet's mark on a surface, so that a view shows it where it lies. The
// mark's template carries it; it does nothing else.
class BulletMark : public engine::Component {
    MW_REFLECTED(BulletMark, engine::Component)
};

}  // namespace mirewind
