/*
 * Reads whether an item is out from its model at each call, with no separate flag to keep in step.
 */
#include "platform/horror/ItemState.h"

#include "platform/engine/Registry.h"

namespace mirewind::horror {

MW_REGISTER(ItemState) {
    type.Field("itemObject", &ItemState::itemObject);
}

bool ItemState::IsActive() const {
    engine::GameObject* model = itemObject.Get();
    return model && model->ActiveInHierarchy();
}

}  // namespace mirewind::horror
