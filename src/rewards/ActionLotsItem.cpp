/*
 * Starts a door's item drawing from an action list: AssignValues settles the object, and Run calls
 * LotsItem on the door found there.
 */
#include "rewards/ActionLotsItem.h"

#include "platform/engine/Registry.h"
#include "rewards/MoveableDoor.h"

namespace mirewind {

MW_REGISTER(ActionLotsItem) {
    type.Field("target", &ActionLotsItem::target)
        .Field("parameterID", &ActionLotsItem::parameterID)
        .Field("constantID", &ActionLotsItem::constantID)
        .Step(framework::Action::kCustomCategory, "Lot Item.",
              "Item drawing when opening the door.");
}

void ActionLotsItem::AssignValues(const std::vector<framework::ActionParameter>& parameters) {
    resolved_ = engine::Ref<engine::GameObject>(
        AssignObject(parameters, parameterID, constantID, target.Get()));
}

float ActionLotsItem::Run() {
    // An object without a door is passed over quietly, and the answer is 0 in both cases.
    if (MoveableDoor* door = MoveableDoor::On(resolved_.Get()))
        door->LotsItem();
    return 0.0f;
}

}  // namespace mirewind
