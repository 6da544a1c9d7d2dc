/*
 * Writes each start over the oldest slot of a fixed ring: start 257 gets serial 257 and slot 0.
 */
#include "platform/engine/audio/SoundLog.h"

namespace mirewind::engine {

void SoundLog::Record(std::string_view clip, ObjectId source, const glm::vec3& position) {
    Event& event = ring_[next_ % kCapacity];
    ++next_;
    event.serial = next_;
    event.clip.assign(clip);
    event.source = source;
    event.position = position;
}

}  // namespace mirewind::engine
