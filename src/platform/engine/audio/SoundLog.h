#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ObjectId.h"

namespace mirewind::engine {

// Every clip started in a run, in order (a runtime service): a source's Play and PlayOneShot
// and a clip played at a point, each with its clip's name and the source's id. Viewers read
// what came since they last looked. The log keeps the latest kCapacity starts in room it took
// once, so a steady stream of sounds allocates nothing.
class SoundLog {
  public:
    struct Event {
        std::uint64_t serial = 0;
        std::string clip;
        // None for a clip played at a point.
        ObjectId source;
        glm::vec3 position{0.0f};
    };

    static constexpr size_t kCapacity = 256;

    SoundLog() : ring_(kCapacity) {}

    void Record(std::string_view clip, ObjectId source, const glm::vec3& position);
    // The serial of the latest start; 0 before the first.
    std::uint64_t Last() const { return next_; }
    // The starts after serial `after` that the log still keeps, oldest first.
    template <typename Visit>
    void ForEachSince(std::uint64_t after, Visit&& visit) const {
        const std::uint64_t oldest = next_ > kCapacity ? next_ - kCapacity : 0;
        for (std::uint64_t s = after > oldest ? after : oldest; s < next_; ++s)
            visit(ring_[s % kCapacity]);
    }

  private:
    std::vector<Event> ring_;
    std::uint64_t next_ = 0;
};

}  // namespace mirewind::engine
