#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Canvas.h"

namespace mirewind::framework {

// A piece of interface the framework shows and hides by name (Menus). Turning it off
// disables its canvas and every component under the canvas's object that was enabled;
// turning it on enables those again, so what was off before stays off. Showing and hiding
// is at once: there are no transitions.
class Menu : public engine::Component {
    MW_REFLECTED(Menu, engine::Component)
  public:
    std::string menuName;
    // Unset: the canvas on the menu's own object, or the object itself without one.
    engine::Ref<engine::Canvas> canvas;
    // Off: the menu is turned off as it comes into the world, before anything under it
    // is enabled.
    bool startsOn = true;

    void TurnOn();
    void TurnOff();
    bool IsOn() const { return on_; }
    engine::Canvas* GetCanvas() const;

  protected:
    void OnCreated() override;

  private:
    engine::GameObject& Root() const;

    bool on_ = true;
    bool switched_ = false;
    std::vector<std::weak_ptr<engine::Component>> turnedOff_;
};

}  // namespace mirewind::framework
