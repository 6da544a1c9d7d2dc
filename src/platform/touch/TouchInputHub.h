#pragma once

#include <map>
#include <string>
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

    // Button names the keyboard holds down.
    std::map<std::string, bool, std::less<>> held_;
    // The frame's reading of the keys, by the key table's buttons and axes; kept to be reused.
    std::vector<bool> buttonsDown_;
    std::vector<float> axisValues_;
};

}  // namespace mirewind::touch
