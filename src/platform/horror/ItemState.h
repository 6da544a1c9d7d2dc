#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace mirewind::horror {

// Sits on an item the player can hold and names the item's visible model: the object that
// is shown while the item is in hand and hidden once it has been put away.
class ItemState : public engine::Component {
    MW_REFLECTED(ItemState, engine::Component)
  public:
    engine::Ref<engine::GameObject> itemObject;

    // The model is showing. An item without a model is never out.
    bool IsActive() const;
};

}  // namespace mirewind::horror
