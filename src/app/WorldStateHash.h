#pragma once

#include <cstdint>

namespace mirewind::engine {
class Runtime;
}

namespace mirewind {

// A hash of everything a run's outcome is made of: every object of the open scenes and the kept
// ones in hierarchy order (name, tag, layer, active flag, local transform), every component's
// type, enabled flag and registered fields (URLs without their host), the global variables
// and each scene's locals. Two runs that agree on it frame by frame played the same game. For tests
// and replays: it builds text, so it is no per-frame cost of a normal run.
class WorldStateHash {
  public:
    static std::uint64_t Of(engine::Runtime& runtime);
};

}  // namespace mirewind
