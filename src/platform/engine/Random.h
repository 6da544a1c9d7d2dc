#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <deque>
#include <random>

namespace mirewind::engine {

// The engine's one seeded generator. Tests queue exact draws: a queued value is returned by
// the next draw of its kind instead of a random one.
class Random {
  public:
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

    void QueueInt(int value) { ints_.push_back(value); }
    void QueueFloat(float value) { floats_.push_back(value); }
    void QueuePoint(glm::vec2 value) { points_.push_back(value); }
    void ClearQueued();
    size_t QueuedCount() const { return ints_.size() + floats_.size() + points_.size(); }

  private:
    std::mt19937_64 engine_;
    std::deque<int> ints_;
    std::deque<float> floats_;
    std::deque<glm::vec2> points_;
};

}  // namespace mirewind::engine
