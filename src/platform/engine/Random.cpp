/*
 * Turns raw generator output into bounded integers, reals and disc points. The member draws look
 * at the queue of their kind first; a queued value is returned as it is and leaves the generator
 * where it stood, so later random draws are not shifted. The static helpers advance the engine
 * passed in.
 */
#include "platform/engine/Random.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace mirewind::engine {

namespace {
__extension__ using Wide = unsigned __int128;
}  // namespace

std::uint64_t Random::Below(std::mt19937_64& engine, std::uint64_t bound) {
    Wide product = Wide(engine()) * bound;
    auto low = static_cast<std::uint64_t>(product);
    if (low < bound) {
        // Unsigned wraparound makes this 2^64 mod bound: for bound 3 it is 1, so only a low half
        // of 0 is drawn again. It is below bound, so a low half of at least bound skips the
        // division.
        const std::uint64_t threshold = (0 - bound) % bound;
        while (low < threshold) {
            product = Wide(engine()) * bound;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

double Random::Unit(std::mt19937_64& engine) {
    const double t = static_cast<double>(engine()) / 18446744073709551616.0;
    // A draw near 2^64 rounds up to 2^64 as a double and would give exactly 1.
    return t >= 1.0 ? std::nextafter(1.0, 0.0) : t;
}

float Random::Unit(std::mt19937& engine) {
    const float t = static_cast<float>(engine()) / 4294967296.0f;
    return t >= 1.0f ? std::nextafter(1.0f, 0.0f) : t;
}

int Random::Range(int a, int b) {
    if (!ints_.empty()) {
        auto q = ints_.front();
        ints_.pop_front();
        if (q.bounds && (q.bounds->first != float(a) || q.bounds->second != float(b)))
            mismatches_.push_back(
                fmt::format("the queued int {} was drawn in [{}, {}), not [{}, {})", q.value, a, b,
                            q.bounds->first, q.bounds->second));
        return q.value;
    }
    if (b <= a)
        return a;
    // Widened before subtracting, since b - a can overflow an int; -2 and 3 give span 5 and
    // results -2 to 2.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    return static_cast<int>(a + static_cast<std::int64_t>(Below(engine_, span)));
}

float Random::Range(float a, float b) {
    if (!floats_.empty()) {
        auto q = floats_.front();
        floats_.pop_front();
        if (q.bounds && (q.bounds->first != a || q.bounds->second != b))
            mismatches_.push_back(
                fmt::format("the queued float {} was drawn in [{}, {}], not [{}, {}]", q.value, a,
                            b, q.bounds->first, q.bounds->second));
        return q.value;
    }
    if (b <= a)
        return a;
    // 24 random bits over [0, 2^24] give both ends with equal weight to every other step.
    const double t =
        static_cast<double>(Below(engine_, (1u << 24) + 1)) / static_cast<double>(1u << 24);
    return static_cast<float>(a + (static_cast<double>(b) - a) * t);
}

glm::vec2 Random::InsideUnitCircle() {
    if (!points_.empty()) {
        glm::vec2 v = points_.front();
        points_.pop_front();
        return v;
    }
    // The root evens out the area: a draw of 0.25 gives radius 0.5, which encloses a quarter of
    // the disc.
    double r = std::sqrt(Unit(engine_));
    double angle = Unit(engine_) * 2.0 * 3.14159265358979323846;
    return {static_cast<float>(r * std::cos(angle)), static_cast<float>(r * std::sin(angle))};
}

std::vector<std::string> Random::TakeBoundsMismatches() {
    return std::exchange(mismatches_, {});
}

// Recorded mismatches and the generator's state stay.
void Random::ClearQueued() {
    ints_.clear();
    floats_.clear();
    points_.clear();
}

}  // namespace mirewind::engine
