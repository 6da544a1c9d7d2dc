/*
 * Places generateCount copies of one item at random points of a disc around the player.
 * onInitializeItems checks its item, player and parent before the loop, so a missing one is logged
 * and no copy is made. Each pass then draws a place, asks the virtual Turn for a rotation and
 * instantiates the copy.
 */
#include "rewards/ItemGenerator.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Player.h"
#include "platform/framework/PlayerSlot.h"

namespace mirewind {

MW_REGISTER(ItemGenerator) {
    type.Field("radius", &ItemGenerator::radius)
        .Field("generateCount", &ItemGenerator::generateCount)
        .Field("itemObject", &ItemGenerator::itemObject)
        .Field("parentObject", &ItemGenerator::parentObject)
        .Operation("onInitializeItems", &ItemGenerator::onInitializeItems);
}

// The identity rotation (glm takes w first), for kinds that do not override it.
glm::quat ItemGenerator::Turn() {
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void ItemGenerator::onInitializeItems() {
    if (generateCount <= 0)
        return;
    engine::GameObject* item = itemObject.Get();
    if (!item) {
        engine::Log::Warning("{} {}: no item object to scatter", Type().Name(),
                             gameObject().Path());
        return;
    }
    framework::Player* player = runtime().Service<framework::PlayerSlot>().Player();
    if (!player) {
        engine::Log::Warning("{} {}: no player to scatter items around", Type().Name(),
                             gameObject().Path());
        return;
    }
    engine::GameObject* parent = parentObject.Get();
    if (!parent) {
        engine::Log::Warning("{} {}: no parent object for the items", Type().Name(),
                             gameObject().Path());
        return;
    }
    engine::Runtime& rt = runtime();
    for (int i = 0; i < generateCount; ++i) {
        // The flat offset's y goes onto world z. With the player at (100, 2, 50) and an offset of
        // (12, -9), the copy lands at (112, 4, 41).
        const glm::vec2 offset = rt.GetRandom().InsideUnitCircle() * radius;
        const glm::quat turn = Turn();
        const glm::vec3 around = player->Position();
        rt.GetWorld().Instantiate(
            *item, glm::vec3(around.x + offset.x, kItemHeight, around.z + offset.y), turn, parent);
    }
}

}  // namespace mirewind
