#pragma once

#include <glm/vec3.hpp>

#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/PackedComponent.h"
#include "platform/engine/Ref.h"

namespace mirewind::bench {

// The little work a benchmark component does each frame. The plain loop that the engine is
// measured against runs the same function over a vector of this same struct.
struct CounterState {
    int frames = 0;
    float value = 1.0f;
    float rate = 0.999f;
};

inline void Advance(CounterState& s) {
    ++s.frames;
    s.value = s.value * s.rate + 0.5f;
}

// The component of the benchmark scenes. Its per-frame state is packed, so that the frame
// benchmark's plain loop works on exactly the layout and code the component's hook runs; the
// other fields give generated scene files something of each common kind to read.
class BenchCounter : public engine::PackedComponent<BenchCounter, CounterState> {
    MW_REFLECTED(BenchCounter, engine::Component)
  public:
    std::string label;
    glm::vec3 offset{0.0f};
    engine::Color tint;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Component> peer;

  protected:
    static void OnPackedFrame(CounterState& s) { Advance(s); }
};

}  // namespace mirewind::bench
