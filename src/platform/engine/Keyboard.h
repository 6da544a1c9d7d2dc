#pragma once

#include <map>
#include <string>
#include <string_view>

namespace mirewind::engine {

class Runtime;

// The keys of a run (a runtime service), by name: "space", "return", "a". What happens to a key
// between frames is sampled at the start of the next frame, so every component of that frame
// sees the same "went down" and "went up"; a tap within one frame still goes down.
class Keyboard {
  public:
    explicit Keyboard(Runtime& runtime);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // What the device (or a test) reports.
    void Press(std::string_view key);
    void Release(std::string_view key);

    bool GetKey(std::string_view key) const;
    // Went down in this frame.
    bool GetKeyDown(std::string_view key) const;
    bool GetKeyUp(std::string_view key) const;
    bool AnyKeyDown() const;
    // Whether GetKey answers true for any key in this frame.
    bool AnyKeyHeld() const { return anyHeld_; }

  private:
    struct Key {
        bool touched = false;
        bool pressedSinceSample = false;
        bool releasedSinceSample = false;
        bool held = false;
        bool wentDown = false;
        bool wentUp = false;
    };
    void Sample();
    const Key* Find(std::string_view key) const;

    Runtime& runtime_;
    int system_ = 0;
    std::map<std::string, Key, std::less<>> keys_;
    bool anyHeld_ = false;
};

}  // namespace mirewind::engine
