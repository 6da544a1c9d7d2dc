#pragma once

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace mirewind {

// Scatters copies of an item over a disc around the player, at a fixed height, as children
// of one object. The kinds of item differ only in how each copy is turned.
class ItemGenerator : public engine::Component {
    MW_REFLECTED(ItemGenerator, engine::Component)
  public:
    // A fixed world height: the scatter follows the player across the floor, not up or down.
    static constexpr float kItemHeight = 4.0f;

    float radius = 30.0f;
    int generateCount = 10;
    engine::Ref<engine::GameObject> itemObject;
    engine::Ref<engine::GameObject> parentObject;

    // Adds a full set on each call.
    void onInitializeItems();

  protected:
    ItemGenerator() = default;
    // The turn of one copy; drawn after its place.
    virtual glm::quat Turn();
};

}  // namespace mirewind
