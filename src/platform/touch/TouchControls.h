#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::touch {

class TouchButton;

// The touch controls of a run (a runtime service): queries by button name, as game code asks
// them each frame. Only buttons that are active and enabled answer; a name that no button
// carries answers false, with one warning per name so a per-frame query does not flood the log.
class TouchControls {
  public:
    explicit TouchControls(engine::Runtime& runtime);
    ~TouchControls();
    TouchControls(const TouchControls&) = delete;
    TouchControls& operator=(const TouchControls&) = delete;

    // The controls of Runtime::Current().
    static TouchControls& Get();

    TouchButton* FindButton(std::string_view name);
    bool GetButton(std::string_view name);
    // Went down in this frame.
    bool GetButtonDown(std::string_view name);
    bool GetButtonUp(std::string_view name);
    bool IsControlVisible(std::string_view name);
    void SetControlVisible(std::string_view name, bool visible);

  private:
    friend class TouchButton;
    void Add(TouchButton& button);
    void Remove(const TouchButton& button);
    void Sample();
    TouchButton* Answering(std::string_view name);

    engine::Runtime& runtime_;
    int system_ = 0;
    std::vector<engine::Ref<TouchButton>> buttons_;
    std::set<std::string, std::less<>> warned_;
};

}  // namespace mirewind::touch
