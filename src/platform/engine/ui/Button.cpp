/*
 * Runs a button's click: listeners added by code first, then the bindings from scene data, each
 * sent as a message to its target object. Click decides whether the press counts and works on
 * copies of both lists, and Run handles one binding, so a broken one costs only a warning.
 */
#include "platform/engine/ui/Button.h"

#include <memory>
#include <utility>

#include "platform/engine/ChangeClock.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(Button) {
    type.Field("interactable", &Button::Interactable, &Button::SetInteractable)
        .Field("image", &Button::image)
        .Field("onClick", &Button::onClick)
        .Operation("Click", &Button::Click)
        .Operation("SetInteractable", &Button::SetInteractable);
}

void Button::AddListener(std::function<void()> listener) {
    // Calling an empty std::function throws, so none gets onto the list.
    if (listener)
        listeners_.push_back(std::move(listener));
}

void Button::RemoveAllListeners() {
    listeners_.clear();
}

void Button::SetInteractable(bool value) {
    if (value == interactable_)
        return;
    interactable_ = value;
    InterfaceClock::Tick(Id());
}

bool Button::Click() {
    if (!interactable_ || !Enabled() || IsDestroyed() || !gameObject().ActiveInHierarchy())
        return false;
    // A handler may destroy the button or rewire it; the click finishes with what it began.
    auto keepAlive = shared_from_this();
    // Looping over the member itself would break when a handler adds a listener, as push_back may
    // move the elements. A listener added during a click first runs on the next one.
    const auto listeners = listeners_;
    const auto bindings = onClick;
    for (const auto& listener : listeners)
        listener();
    for (size_t i = 0; i < bindings.size(); ++i)
        Run(bindings[i], i);
    return true;
}

void Button::Run(const ButtonBinding& binding, size_t index) const {
    GameObject* target = binding.target.Get();
    if (!target) {
        Log::Warning("Button \"{}\": click binding {} has no target object", gameObject().Path(),
                     index);
        return;
    }
    bool found = false;
    // The search only decides whether to warn, so the first live component with the operation ends
    // it.
    for (const auto& component : target->Components()) {
        if (!component->IsDestroyed() && component->Type().FindOperation(binding.operation)) {
            found = true;
            break;
        }
    }
    if (!found) {
        Log::Warning("Button \"{}\": no component on \"{}\" has the operation \"{}\"",
                     gameObject().Path(), target->Path(), binding.operation);
        return;
    }
    target->SendMessage(binding.operation, binding.Argument(), SendOptions::DontRequireReceiver);
}

}  // namespace mirewind::engine
