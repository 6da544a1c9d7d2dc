#include "BenchMover.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"

namespace mirewind::bench {

MW_REGISTER(BenchMover) {
    type.Field("frames", &BenchMover::frames);
}

void BenchMover::OnFrame() {
    Advance(*this);
    transform().SetLocalPosition(glm::vec3(value, 0.0f, 0.0f));
}

}  // namespace mirewind::bench
