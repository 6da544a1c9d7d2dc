#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

#include "BenchCounter.h"
#include "platform/engine/PackedComponent.h"

namespace mirewind::bench {

// The counter's work and a write of the pose, as most moving things do each frame: the plain
// loop's element carries a position and a change stamp from a shared clock, as a transform does.
struct PlainMover {
    CounterState counter;
    glm::vec3 position{0.0f};
    std::uint64_t stamp = 0;
};

inline void Advance(PlainMover& m, std::uint64_t& clock) {
    Advance(m.counter);
    m.position = glm::vec3(m.counter.value, 0.0f, 0.0f);
    m.stamp = ++clock;
}

class BenchMover : public engine::PackedComponent<BenchMover, CounterState> {
    MW_REFLECTED(BenchMover, engine::Component)
  protected:
    static void OnPackedFrame(CounterState& s, engine::Transform& transform);
};

}  // namespace mirewind::bench
