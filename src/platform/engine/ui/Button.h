#pragma once

#include <functional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/ButtonBinding.h"
#include "platform/engine/ui/Image.h"

namespace mirewind::engine {

// A pressable interface element. A click runs the listeners code added, then the bindings
// scene data wrote, in their order.
class Button : public Component {
    MW_REFLECTED(Button, Component)
  public:
    // The picture the button is drawn with.
    Ref<Image> image;
    std::vector<ButtonBinding> onClick;

    void AddListener(std::function<void()> listener);
    void RemoveAllListeners();

    // Answers whether the click was taken: a button that is not interactable, disabled or on
    // an inactive object ignores it. A binding whose target has no component with its
    // operation logs a warning and the other bindings still run.
    bool Click();

    bool Interactable() const { return interactable_; }
    // Ticks the interface's change clock when the flag changes.
    void SetInteractable(bool value);

  private:
    void Run(const ButtonBinding& binding, size_t index) const;

    bool interactable_ = true;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace mirewind::engine
