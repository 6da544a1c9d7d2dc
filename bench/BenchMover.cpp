/*
 * Registers the mover's frame count and defines its per-frame work.
 */
#include "BenchMover.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"

namespace mirewind::bench {

MW_REGISTER(BenchMover) {
    type.PackedField("frames", &CounterState::frames);
}

void BenchMover::OnPackedFrame(CounterState& s, engine::Transform& transform) {
    // Comes before the pose write, which uses the new value: 1.0 becomes 1.499 in the first frame.
    Advance(s);
    transform.SetLocalPosition(glm::vec3(s.value, 0.0f, 0.0f));
}

}  // namespace mirewind::bench
