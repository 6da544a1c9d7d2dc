#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace mirewind::engine {
class Button;
class Text;
}  // namespace mirewind::engine

namespace mirewind::framework {

class Hotspot;

// The interface button that offers the nearest hotspot in the player's reach. On an interface
// object with a Button: the button's object is shown while a hotspot is in reach in free play,
// its label says what the hotspot does, and a click (its onClick calling "Use") uses it.
class HotspotPrompt : public engine::Component {
    MW_REFLECTED(HotspotPrompt, engine::Component)
  public:
    // The button; hidden (its object made inactive) while nothing is in reach.
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Text> labelText;

    // Uses the hotspot offered now; false when none is.
    bool Use();
    Hotspot* Offered() const { return offered_.Get(); }

  protected:
    void OnFrame() override;

  private:
    void Offer(Hotspot* hotspot);

    engine::Ref<Hotspot> offered_;
};

}  // namespace mirewind::framework
