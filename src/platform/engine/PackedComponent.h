#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/SlotPool.h"

namespace mirewind::engine {

// A component whose per-frame state lives apart from it, beside that of the other components of
// its type in the type's pool (SlotPool, which keeps beside each state the transform of its
// component's object), so that a pass walks those states in order, in a tight loop that
// knows the type, and never reads the components themselves. The type's per-frame hooks are
// static and take the state, and the object's transform where they name it:
//
//   class Spinner : public engine::PackedComponent<Spinner, SpinState> {
//       MW_REFLECTED(Spinner, engine::Component)
//     protected:
//       static void OnPackedFrame(SpinState& state, engine::Transform& transform);
//   };
//
// (OnPackedFixedStep and OnPackedInterface likewise; a packed type has no other per-frame
// hooks.) Everything else about the component is as for any other: its lifecycle, fields,
// operations and routines, the order in which its hooks run among those of other types, and
// its handles. Its other code reaches the state through state(); fields kept in the state are
// registered with TypeBuilder::PackedField.
template <typename Derived, typename State>
class PackedComponent : public Component {
  public:
    using PackedState = State;

    PackedComponent() {
        auto* state = Pool::Instance().Take();
        packedState_ = state;
        packedTransform_ = &Pool::SideOf(state);
    }
    ~PackedComponent() override { Pool::Instance().Give(&state()); }

    State& state() { return *static_cast<State*>(packedState_); }
    const State& state() const { return *static_cast<const State*>(packedState_); }

  protected:
    using Pool = SlotPool<State, Transform*>;

    // For a class that the registry knows only by a packed base: the passes call it through
    // the vtable, and it runs the type's packed hook.
    void OnFrame() final { HookOverrides<Derived>::template Packed<>::Frame(state()); }
    void OnFixedStep() final { HookOverrides<Derived>::template Packed<>::FixedStep(state()); }
    void OnInterface() final { HookOverrides<Derived>::template Packed<>::Interface(state()); }
};

}  // namespace mirewind::engine
