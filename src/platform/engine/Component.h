#pragma once

#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/HookEntry.h"
#include "platform/engine/ObjectId.h"
#include "platform/engine/Reflected.h"
#include "platform/engine/RoutineScheduler.h"
#include "platform/engine/Value.h"

namespace mirewind::engine {

class Collider;
struct OperationInfo;
class GameObject;
class Runtime;
class Transform;

// A behaviour on an object. Hooks are named for when the engine calls them; a component
// overrides only what it uses. The order of a frame is documented in Runtime.h.
class Component : public Reflected, public std::enable_shared_from_this<Component> {
    MW_REFLECTED(Component, Reflected)
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    // Unique within the runtime, in the same space as objects' ids; given when the component
    // enters the world, kept after it is destroyed.
    ObjectId Id() const { return id_; }
    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const { return *transform_; }
    Runtime& runtime() const;
    bool HasRuntime() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, in the world.
    bool IsActiveAndEnabled() const { return live_; }
    bool IsDestroyed() const { return destroyed_; }

    template <typename T>
    T* GetComponent() const;

    // Routines run while the component is active and enabled, and stop when it is disabled
    // or destroyed. Starting one on an inactive component logs a warning and does nothing.
    RoutineHandle StartRoutine(Routine routine, const char* name = nullptr);
    RoutineHandle StartRoutine(std::string_view name, const Value& argument = {});
    void StopRoutine(RoutineHandle handle);
    void StopRoutine(std::string_view name);
    void StopAllRoutines();

    // Calls one of this component's registered operations: an argument of a kind the operation
    // cannot take is a warning and no call. An error it throws goes to the caller (inside a
    // frame, the hook or delayed call that sent it). Answers whether the call was made.
    bool Call(const OperationInfo& operation, const Value& argument);

    // Calls a registered operation of this component by name after a delay in game seconds.
    void Invoke(std::string_view operation, float delay);
    void CancelInvoke(std::string_view operation = {});
    bool IsInvoking(std::string_view operation = {}) const;

  protected:
    // When the object first becomes active in the world (also when it is instantiated).
    virtual void OnCreated() {}
    // Each time the component becomes enabled on an active object.
    virtual void OnEnabled() {}
    // Once, before the component's first frame.
    virtual void OnFirstEnabled() {}
    // Once per frame; a type that does not override it costs nothing per frame (its registry
    // entry knows, see HookOverrides).
    virtual void OnFrame() {}
    // At the fixed rate of the physics step.
    virtual void OnFixedStep() {}
    // The interface drawing pass, after the frame.
    virtual void OnInterface() {}

  public:
    // The animator's inverse-kinematics pass, per animator layer.
    virtual void OnAnimatorPass(int layer) { (void)layer; }
    // A collider entered a trigger on this object, or this object entered a trigger.
    virtual void OnTriggerEntered(Collider& other) { (void)other; }

  protected:
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}

  private:
    friend class World;
    friend class GameObject;

    template <typename Derived, typename State>
    friend class PackedComponent;

    // An error thrown from `hook` (being handled): logged, and the component is disabled.
    void HookFailed(const char* hook);
    // The same from a packed type's hook; `c` is nullptr when the hook took its component out
    // of the pass before it threw, and the error is logged without it.
    static void PackedHookFailed(Component* c, const TypeInfo& type, const char* hook);

    GameObject* owner_ = nullptr;
    // The owner's, kept here so that a hook reaches its pose without a call.
    Transform* transform_ = nullptr;
    ObjectId id_;
    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    // A packed type's state in its pool, and the cell beside it for the owner's transform.
    void* packedState_ = nullptr;
    Transform** packedTransform_ = nullptr;
    int frameSlot_ = -1;
    int fixedSlot_ = -1;
    int interfaceSlot_ = -1;
};

template <typename T, typename Side>
class SlotPool;

namespace detail {
// A type that keeps its per-frame state packed (PackedComponent).
template <typename T>
concept PackedHooks = requires {
    typename T::PackedState;
};
}  // namespace detail

// Which per-frame hooks a component type overrides, itself or in a base below Component. Read
// from the types, not from calls, so that an override calling the base version stays called.
// A packed type's hooks are its static OnPackedFrame, OnPackedFixedStep and OnPackedInterface
// (see PackedComponent).
//
// The runners walk a pass's entries of one type and call its hooks by a qualified call, which
// the compiler makes directly (and inlines where the hook is in sight). They serve components
// whose class is exactly T; HookOverrides<Component>'s runners call through the vtable, for
// classes the registry does not know apart from a base.
template <typename T>
struct HookOverrides {
    // A packed type's hooks over its state, given the object's transform where they take it;
    // used by the runners and by PackedComponent's virtual hooks.
    template <typename U = T>
    struct Packed {
        using State = typename U::PackedState;
        using Pool = SlotPool<State, Transform*>;

        static constexpr bool frame = requires(State & s, Transform& t) { U::OnPackedFrame(s, t); }
        || requires(State& s) { U::OnPackedFrame(s); };
        static constexpr bool fixedStep = requires(State & s, Transform& t) {
            U::OnPackedFixedStep(s, t);
        }
        || requires(State& s) { U::OnPackedFixedStep(s); };
        static constexpr bool interface = requires(State & s, Transform& t) {
            U::OnPackedInterface(s, t);
        }
        || requires(State& s) { U::OnPackedInterface(s); };

        static void Frame(State& s) {
            if constexpr (requires(Transform & t) { U::OnPackedFrame(s, t); })
                U::OnPackedFrame(s, *Pool::SideOf(&s));
            else if constexpr (frame)
                U::OnPackedFrame(s);
        }
        static void FixedStep(State& s) {
            if constexpr (requires(Transform & t) { U::OnPackedFixedStep(s, t); })
                U::OnPackedFixedStep(s, *Pool::SideOf(&s));
            else if constexpr (fixedStep)
                U::OnPackedFixedStep(s);
        }
        static void Interface(State& s) {
            if constexpr (requires(Transform & t) { U::OnPackedInterface(s, t); })
                U::OnPackedInterface(s, *Pool::SideOf(&s));
            else if constexpr (interface)
                U::OnPackedInterface(s);
        }

        // The entries point at the states; one that reads empty has left the pass or has not
        // had its first-enabled hook yet. An error ends one component's hook, not the walk.
        template <typename Call>
        static size_t Walk(const HookList& list, size_t begin, size_t end, HookRunner self,
                           const char* hook, Call call) {
            for (size_t i = begin; i < end; ++i) {
                const HookEntry& entry = list.entries[i];
                if (entry.run != self)
                    return i;
                if (!entry.target)
                    continue;
                try {
                    call(*entry.PackedTarget<State>());
                } catch (...) {
                    Component::PackedHookFailed(list.owners[i], U::StaticType(), hook);
                }
            }
            return end;
        }
    };

    static constexpr bool packed = detail::PackedHooks<T>;
    static constexpr bool frame = [] {
        if constexpr (packed)
            return Packed<>::frame;
        else
            return !std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>;
    }();
    static constexpr bool fixedStep = [] {
        if constexpr (packed)
            return Packed<>::fixedStep;
        else
            return !std::is_same_v<decltype(&T::OnFixedStep), void (Component::*)()>;
    }();
    static constexpr bool interface = [] {
        if constexpr (packed)
            return Packed<>::interface;
        else
            return !std::is_same_v<decltype(&T::OnInterface), void (Component::*)()>;
    }();

    static size_t Frame(const HookList& list, size_t begin, size_t end) {
        if constexpr (packed)
            return Packed<>::Walk(list, begin, end, &Frame, "frame",
                                  [](auto& state) { Packed<>::Frame(state); });
        else
            return Walk(list, begin, end, &Frame, "frame", [](T& c) {
                if constexpr (Direct())
                    c.T::OnFrame();
                else
                    static_cast<Component&>(c).OnFrame();
            });
    }
    static size_t FixedStep(const HookList& list, size_t begin, size_t end) {
        if constexpr (packed)
            return Packed<>::Walk(list, begin, end, &FixedStep, "fixed-step",
                                  [](auto& state) { Packed<>::FixedStep(state); });
        else
            return Walk(list, begin, end, &FixedStep, "fixed-step", [](T& c) {
                if constexpr (Direct())
                    c.T::OnFixedStep();
                else
                    static_cast<Component&>(c).OnFixedStep();
            });
    }
    static size_t Interface(const HookList& list, size_t begin, size_t end) {
        if constexpr (packed)
            return Packed<>::Walk(list, begin, end, &Interface, "interface",
                                  [](auto& state) { Packed<>::Interface(state); });
        else
            return Walk(list, begin, end, &Interface, "interface", [](T& c) {
                if constexpr (Direct())
                    c.T::OnInterface();
                else
                    static_cast<Component&>(c).OnInterface();
            });
    }

  private:
    // Component itself and abstract types call through the vtable: no instance is exactly one.
    static constexpr bool Direct() {
        return !std::is_same_v<T, Component> && !std::is_abstract_v<T>;
    }

    // An entry reads empty while its component waits for its first-enabled hook and once it
    // has left the pass; an error ends one component's hook, not the walk.
    template <typename Call>
    static size_t Walk(const HookList& list, size_t begin, size_t end, HookRunner self,
                       const char* hook, Call call) {
        for (size_t i = begin; i < end; ++i) {
            const HookEntry& entry = list.entries[i];
            if (entry.run != self)
                return i;
            auto* c = static_cast<Component*>(entry.target);
            if (!c)
                continue;
            try {
                call(*static_cast<T*>(c));
            } catch (...) {
                c->HookFailed(hook);
            }
        }
        return end;
    }
};

}  // namespace mirewind::engine

#include "platform/engine/GameObject.h"
