/*
 * Keeps handles to hotspots in the order they were added and finds the nearest one to a point.
 * Hotspot calls Add and Remove as it is enabled and disabled, and both queries still check each
 * handle for entries gone stale in between.
 */
#include "platform/framework/Hotspots.h"

#include <algorithm>
#include <limits>

#include "platform/framework/Hotspot.h"

namespace mirewind::framework {

void Hotspots::Add(Hotspot& hotspot) {
    // Prevents a double entry; this also drops empty handles.
    Remove(hotspot);
    hotspots_.emplace_back(&hotspot);
}

void Hotspots::Remove(const Hotspot& hotspot) {
    std::erase_if(hotspots_, [&](const engine::Ref<Hotspot>& held) {
        return !held || held.Get() == &hotspot;
    });
}

std::vector<Hotspot*> Hotspots::All() const {
    std::vector<Hotspot*> out;
    for (const engine::Ref<Hotspot>& held : hotspots_)
        if (Hotspot* hotspot = held.Get(); hotspot && hotspot->IsActiveAndEnabled())
            out.push_back(hotspot);
    return out;
}

Hotspot* Hotspots::NearestInReach(const glm::vec3& point) const {
    Hotspot* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const engine::Ref<Hotspot>& held : hotspots_) {
        Hotspot* hotspot = held.Get();
        if (!hotspot || !hotspot->IsActiveAndEnabled())
            continue;
        const float distance = hotspot->GroundDistance(point);
        // The edge counts as in reach, and on equal distances the earlier entry stays.
        if (distance <= hotspot->Radius() && distance < best) {
            best = distance;
            nearest = hotspot;
        }
    }
    return nearest;
}

}  // namespace mirewind::framework
