#pragma once

#include <vector>

#include "platform/engine/Component.h"

namespace mirewind::touch {

class TouchControls;

// The touch controls' state for the run, on the "InputManager" object the kit makes by itself
// when its first control appears (kept across scene changes). It carries the keyboard's stand-in
// for fingers: at the start of each frame the keys of KeyboardBindings move the sticks and press
// the buttons. When the object goes, whatever the keyboard held is let go; the next control that
// appears makes a new one.
class TouchInputHub : public engine::Component {
    MW_REFLECTED(TouchInputHub, engine::Component)
  public:
    // Whether the keyboard drives the controls.
    bool keyboard = true;

  protected:
    void OnCreated() override;
    void OnDisabled() override;

  private:
    friend class TouchControls;
    void ApplyKeyboard(TouchControls& controls);
    void LetGoOfKeys(TouchControls& controls);

    // Whether the keyboard holds each of the key table's buttons down (empty until the first
    // frame the keyboard is read).
    std::vector<bool> held_;
    // Set once the keyboard has been read with no key held: then every stick's key input is 0
    // and no button is held by a key, so a frame that holds no key either changes nothing.
    bool keysIdle_ = false;
    // The frame's reading of the keys, by the key table's buttons and axes; kept to be reused.
    std::vector<bool> buttonsDown_;
    std::vector<float> axisValues_;
};

}  // namespace mirewind::touch
