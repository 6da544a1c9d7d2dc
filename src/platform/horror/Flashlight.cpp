/*
 * Requests and display are kept apart. SwitchOn only sends the torch's index to ItemSelection and
 * touches no model; Select, Deselect and LoaderSetItemEnabled change the model through Show.
 */
#include "platform/horror/Flashlight.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/horror/ItemSelection.h"
#include "platform/horror/ItemState.h"

namespace mirewind::horror {

MW_REGISTER(Flashlight) {
    type.Field("itemIndex", &Flashlight::itemIndex)
        .Operation("SwitchOn", &Flashlight::SwitchOn)
        .Operation("Select", &Flashlight::Select)
        .Operation("Deselect", &Flashlight::Deselect)
        .Operation("LoaderSetItemEnabled", &Flashlight::LoaderSetItemEnabled);
}

bool Flashlight::SwitchOn() {
    return runtime().Service<ItemSelection>().Select(itemIndex);
}

void Flashlight::Show(bool shown) {
    const auto* state = GetComponent<ItemState>();
    // Without an ItemState on the same object, or without a model in it, nothing happens.
    if (engine::GameObject* model = state ? state->itemObject.Get() : nullptr)
        model->SetActive(shown);
}

}  // namespace mirewind::horror
