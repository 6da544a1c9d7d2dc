#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace mirewind::engine {

// The engine's one seeded generator. Tests queue exact draws: a queued value is returned by
// the next draw of its kind instead of a random one.
//
// The generator's sequence is fixed by the language; the standard library's distributions are
// not, so raw numbers map to ranges here, by code of our own: a seed plays the same on every
// standard library. (The mappings are the ones the runs of this game were first played with.)
class Random {
  public:
    // An integer in [0, bound), unbiased (bound > 0): the high half of draw * bound, drawing
    // again while the low half falls in the first 2^64 mod bound.
    static std::uint64_t Below(std::mt19937_64& engine, std::uint64_t bound);
    // A real number in [0, 1): one draw over 2^64, kept below 1.
    static double Unit(std::mt19937_64& engine);
    // A real number in [0, 1) from a 32-bit generator: one draw over 2^32, kept below 1.
    static float Unit(std::mt19937& engine);

    explicit Random(std::uint64_t seed = 1) : engine_(seed) {}

    void Seed(std::uint64_t seed) { engine_.seed(seed); }
    // An integer in [a, b); a when b <= a.
    int Range(int a, int b);
    // A real number in [a, b], both ends included.
    float Range(float a, float b);
    // A real number in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }
    // A point uniformly distributed in the unit disc.
    glm::vec2 InsideUnitCircle();

    void QueueInt(int value) { ints_.push_back({value, {}}); }
    void QueueFloat(float value) { floats_.push_back({value, {}}); }
    void QueuePoint(glm::vec2 value) { points_.push_back(value); }
    // A queued draw that must be asked for with these bounds: one asked for with others still
    // returns the value, and the difference is kept for BoundsMismatches.
    void QueueInt(int value, int a, int b) { ints_.push_back({value, {{float(a), float(b)}}}); }
    void QueueFloat(float value, float a, float b) { floats_.push_back({value, {{a, b}}}); }
    void ClearQueued();
    size_t QueuedCount() const { return ints_.size() + floats_.size() + points_.size(); }
    size_t QueuedInts() const { return ints_.size(); }
    size_t QueuedFloats() const { return floats_.size(); }
    size_t QueuedPoints() const { return points_.size(); }
    // What the draws of queued values with bounds asked for instead, since the last call.
    std::vector<std::string> TakeBoundsMismatches();

  private:
    template <typename T>
    struct Queued {
        T value;
        std::optional<std::pair<float, float>> bounds;
    };

    std::mt19937_64 engine_;
    std::deque<Queued<int>> ints_;
    std::deque<Queued<float>> floats_;
    std::deque<glm::vec2> points_;
    std::vector<std::string> mismatches_;
};

}  // namespace mirewind::engine
