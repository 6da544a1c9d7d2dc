#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace mirewind::touch {

// An on-screen button of the touch controls, known to TouchControls by its name. A touch is
// sampled at the start of the frame after it happened, so every component of that frame sees
// the same "went down" and "went up", as with any input device.
class TouchButton : public engine::Component {
    MW_REFLECTED(TouchButton, engine::Component)
  public:
    // Empty: the object's name.
    std::string buttonName;
    bool visible = true;

    const std::string& Name() const;

    // A hidden button cannot be touched; hiding a held button lets it go.
    void Press();
    void Release();
    void SetVisible(bool shown);
    bool IsVisible() const { return visible; }

    bool IsHeld() const { return held_; }
    bool WentDown() const { return wentDown_; }
    bool WentUp() const { return wentUp_; }

  protected:
    void OnCreated() override;
    void OnDisabled() override;
    void OnDestroyed() override;

  private:
    friend class TouchControls;
    // Start of a frame: what happened since the last sample becomes this frame's input.
    void Sample();

    bool touched_ = false;
    bool pressedSinceSample_ = false;
    bool releasedSinceSample_ = false;
    bool held_ = false;
    bool wentDown_ = false;
    bool wentUp_ = false;
};

}  // namespace mirewind::touch
