#pragma once

#include <string>

namespace mirewind::engine {
class Runtime;
}

namespace mirewind {

// Plays the game as a player's thumbs would: it only presses the interface's buttons; it
// never calls a component directly. Deterministic for a seed.
class Autopilot {
  public:
    explicit Autopilot(engine::Runtime& runtime) : runtime_(runtime) {}

    // Called once per frame, after the frame.
    void Tick();

  private:
    bool Press(const std::string& buttonName);

    engine::Runtime& runtime_;
    std::string scene_;
    double sceneSince_ = 0.0;
    bool pressed_ = false;
};

}  // namespace mirewind
