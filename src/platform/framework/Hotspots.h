#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Ref.h"

namespace mirewind::framework {

class Hotspot;

// The run's enabled hotspots (a runtime service), so the prompt finds them without a search
// of the scene every frame.
class Hotspots {
  public:
    void Add(Hotspot& hotspot);
    void Remove(const Hotspot& hotspot);
    // The enabled hotspot nearest to `point` within its radius; nullptr when none is.
    Hotspot* NearestInReach(const glm::vec3& point) const;
    // The enabled hotspots, in the order they were enabled.
    std::vector<Hotspot*> All() const;

  private:
    // Handles, so a hotspot that goes with its scene (no disable on the way) is skipped.
    std::vector<engine::Ref<Hotspot>> hotspots_;
};

}  // namespace mirewind::framework
