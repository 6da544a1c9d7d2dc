#pragma once

#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"

namespace mirewind::engine {
class Runtime;
struct InputRecord;
}  // namespace mirewind::engine

namespace mirewind::touch {

class TouchButton;
class TouchInputHub;
class TouchJoystick;

// The touch controls of a run (a runtime service): queries by button or axis name, as game code
// asks them each frame. Only controls that are active and enabled answer, and a stick only while
// it is visible; a name that no control carries answers false or 0, with one warning per name so
// a per-frame query does not flood the log.
class TouchControls {
  public:
    // The object the kit makes by itself for its state; other code may remove it by this name.
    static constexpr const char* kInputManagerName = "InputManager";

    explicit TouchControls(engine::Runtime& runtime);
    ~TouchControls();
    TouchControls(const TouchControls&) = delete;
    TouchControls& operator=(const TouchControls&) = delete;

    // With several buttons of one name, one that is active, enabled and shown comes first.
    TouchButton* FindButton(std::string_view name);
    // Any of the buttons of that name.
    bool GetButton(std::string_view name);
    // Went down in this frame.
    bool GetButtonDown(std::string_view name);
    bool GetButtonUp(std::string_view name);

    // The stick on the object of that name.
    TouchJoystick* FindJoystick(std::string_view objectName) const;
    // The sum of the visible sticks that carry the axis, clamped to -1..1.
    float GetAxis(std::string_view name);

    // A control by its button name, else a stick or a button by its object's name.
    bool IsControlVisible(std::string_view name);
    void SetControlVisible(std::string_view name, bool visible);

    // The kit's state object of this run; nullptr until a control has appeared, and again after
    // the object is destroyed until the next control appears.
    TouchInputHub* Hub() const;

    // Whether two control or axis names are the same. The names a frame asks for are compared
    // with every control's: most differ in length or in their last letter ("FreeAim X" and
    // "FreeAim Y"), which is told without a call.
    static bool SameName(std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               (a.empty() ||
                (a.back() == b.back() && std::memcmp(a.data(), b.data(), a.size()) == 0));
    }

  private:
    friend class TouchButton;
    friend class TouchJoystick;
    friend class TouchInputHub;
    void Add(TouchButton& button);
    void Add(TouchJoystick& stick);
    void Remove(const TouchButton& button);
    void Remove(const TouchJoystick& stick);
    void Adopt(TouchInputHub& hub);
    void EnsureHub();
    void Sample();
    // The touches of the frame's input record.
    void Read(const engine::InputRecord& record);
    // Whether any active, enabled button of that name passes the test.
    template <typename Test>
    bool AnyAnswering(std::string_view name, Test test);
    // The buttons of that name one by one, walked in place (these are asked every frame, so
    // they gather nothing): `at` starts at 0; nullptr after the last.
    TouchButton* NextButtonNamed(std::string_view name, size_t& at) const;
    void WarnOnce(std::set<std::string, std::less<>>& warned, std::string_view what,
                  std::string_view name);

    engine::Runtime& runtime_;
    int system_ = 0;
    int reader_ = 0;
    std::vector<engine::Ref<TouchButton>> buttons_;
    std::vector<engine::Ref<TouchJoystick>> sticks_;
    engine::Ref<TouchInputHub> hub_;
    bool makingHub_ = false;
    std::set<std::string, std::less<>> warned_;
    std::set<std::string, std::less<>> warnedAxes_;
    std::set<std::string, std::less<>> warnedControls_;
};

}  // namespace mirewind::touch
