/*
 * Draws come from a queue of the matching kind first and from the shared engine otherwise. A
 * queued draw leaves the engine untouched, so it does not advance the seeded sequence.
 */
#include "platform/engine/Random.h"

#include <cmath>

namespace mirewind::engine {

int Random::Range(int a, int b) {
    if (!ints_.empty()) {
        int v = ints_.front();
        ints_.pop_front();
        return v;
    }
    if (b <= a)
        return a;
    // The distribution includes both its ends, so b - 1 keeps b out: Range(0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<std::int64_t> d(a, static_cast<std::int64_t>(b) - 1);
    return static_cast<int>(d(engine_));
}

float Random::Range(float a, float b) {
    if (!floats_.empty()) {
        float v = floats_.front();
        floats_.pop_front();
        return v;
    }
    if (b <= a)
        return a;
    // 24 random bits over [0, 2^24] give both ends with equal weight to every other step.
    std::uniform_int_distribution<std::uint32_t> d(0, 1u << 24);
    // A draw of 2^23 makes t 0.5, so Range(2, 6) gives 4.
    double t = static_cast<double>(d(engine_)) / static_cast<double>(1u << 24);
    return static_cast<float>(a + (static_cast<double>(b) - a) * t);
}

glm::vec2 Random::InsideUnitCircle() {
    if (!points_.empty()) {
        glm::vec2 v = points_.front();
        points_.pop_front();
        return v;
    }
    std::uniform_real_distribution<double> d(0.0, 1.0);
    // Area grows with the square of the radius, so the root keeps points from crowding the centre:
    // a draw of 0.25 gives radius 0.5.
    double r = std::sqrt(d(engine_));
    double angle = d(engine_) * 2.0 * 3.14159265358979323846;
    return {static_cast<float>(r * std::cos(angle)), static_cast<float>(r * std::sin(angle))};
}

void Random::ClearQueued() {
    ints_.clear();
    floats_.clear();
    points_.clear();
}

}  // namespace mirewind::engine
