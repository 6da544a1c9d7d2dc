#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/HookEntry.h"
#include "platform/engine/Reflected.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Value.h"

namespace mirewind::engine {

class ReadContext;
class CopyContext;

enum class FieldKind {
    Int,
    Float,
    Bool,
    String,
    Vector,
    Quaternion,
    Color,
    Enum,
    Object,
    Component,
    Asset,
    Record,
    Owned,
    List
};

// One editor-set field: how scene data fills it, how it is shown, and how Instantiate copies it.
struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    std::string typeName;
    std::function<void(Reflected&, const nlohmann::json&, ReadContext&, const std::string&)> read;
    std::function<nlohmann::json(const Reflected&)> write;
    // The const object is the source. The context turns a reference to an object inside a cloned
    // tree into its copy.
    std::function<void(const Reflected&, Reflected&, CopyContext&)> copy;
};

// A public operation callable by name (messages, interface events, delayed calls, scene data).
struct OperationInfo {
    std::string name;
    ValueKind argument = ValueKind::None;
    std::function<void(Reflected&, const Value&)> call;
    // Operations that answer a value: what, and the call that answers it (else None, empty).
    ValueKind result = ValueKind::None;
    std::function<Value(Reflected&, const Value&)> evaluate;
};

// A routine that can be started by name.
struct RoutineInfo {
    std::string name;
    ValueKind argument = ValueKind::None;
    std::function<Routine(Reflected&, const Value&)> start;
};

// What a viewer or a test may read of a component, beside its fields: a zombie's death, a
// gun's reloading, a door's openness. Read as a number (a flag is 0 or 1).
enum class StateKind { Bool, Int, Float };

struct StateInfo {
    std::string name;
    StateKind kind = StateKind::Float;
    std::function<float(const Reflected&)> read;
};

// Working state a test may read that is no flag, count or number (a destination, the camera
// attached), written as scene files write values. Views do not read these.
struct ReadableInfo {
    std::string name;
    std::function<nlohmann::json(const Reflected&)> read;
};

// How a component shows in a view: what it is ("zombie", "door") and its outline ("capsule",
// "box"). A view reads these and knows no game class.
struct ShowInfo {
    std::string kind;
    std::string shape;
};

class TypeInfo {
  public:
    explicit TypeInfo(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    const TypeInfo* Base() const { return base_; }
    // Asked for every component a search passes (several searches a frame): walked inline.
    bool IsA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->base_)
            if (t == &other)
                return true;
        return false;
    }
    bool IsAbstract() const { return !factory_; }
    std::shared_ptr<Reflected> Create() const { return factory_ ? factory_() : nullptr; }

    const std::vector<FieldInfo>& Fields() const { return fields_; }
    const FieldInfo* FindField(std::string_view name) const;
    const OperationInfo* FindOperation(std::string_view name) const;
    const RoutineInfo* FindRoutine(std::string_view name) const;
    const std::map<std::string, OperationInfo, std::less<>>& Operations() const {
        return operations_;
    }
    // The state this type declares itself; a base type's come first in a view (Base()).
    const std::vector<StateInfo>& States() const { return states_; }
    // The readable working state this type declares itself.
    const std::vector<ReadableInfo>& Readables() const { return readables_; }
    // How the type shows, or its nearest base's; nullptr for a type that does not show.
    const ShowInfo* Show() const;
    // Whether a view holds components of this type: it shows, or it or a base declares state.
    bool InView() const;
    // Whether every state this type and its bases declare is told of as it changes
    // (TypeBuilder::TellsState), so that a viewer need not read it again until told.
    bool TellsState() const;

    // Components: whether the type overrides the each-frame, fixed-step and interface hooks.
    bool HasFrameHook() const { return frameHook_; }
    bool HasFixedStepHook() const { return fixedStepHook_; }
    bool HasInterfaceHook() const { return interfaceHook_; }
    // The runners of those passes for a component whose class is exactly this type; another
    // class (one the registry knows only by a base) gets the runners that call through the
    // vtable.
    HookRunner FrameRunner(const Reflected& component) const;
    HookRunner FixedStepRunner(const Reflected& component) const;
    HookRunner InterfaceRunner(const Reflected& component) const;
    // Components: which colliders the trigger-entered hook of `component` reacts to. A type
    // whose hook does nothing unless the other collider's object carries the tag in one of its
    // fields says so at registration (TypeBuilder::TriggerTag); `tag` then points at that field.
    // A class the registry knows only by a base may react to anything.
    enum class TriggerHearing { None, Tagged, Any };
    TriggerHearing TriggerHeard(const Reflected& component, const std::string*& tag) const;

    // Action steps: the editor's category, title and description.
    const std::string& Category() const { return category_; }
    const std::string& Title() const { return title_; }
    const std::string& Description() const { return description_; }

  private:
    template <typename T>
    friend class TypeBuilder;
    friend class Registry;

    std::string name_;
    const TypeInfo* base_ = nullptr;
    std::function<std::shared_ptr<Reflected>()> factory_;
    std::vector<FieldInfo> fields_;
    std::map<std::string, OperationInfo, std::less<>> operations_;
    std::map<std::string, RoutineInfo, std::less<>> routines_;
    std::vector<StateInfo> states_;
    std::vector<ReadableInfo> readables_;
    ShowInfo show_;
    bool tellsState_ = false;
    std::string category_;
    std::string title_;
    std::string description_;
    bool frameHook_ = false;
    bool fixedStepHook_ = false;
    bool interfaceHook_ = false;
    const std::type_info* cppType_ = nullptr;
    HookRunner frameRunner_ = nullptr;
    HookRunner fixedStepRunner_ = nullptr;
    HookRunner interfaceRunner_ = nullptr;
    // Whether the type overrides the trigger hook, the class whose override it runs (a tag
    // declared for that override holds for the types below it that keep it), and the tag field.
    bool triggerHook_ = false;
    const std::type_info* triggerHookOwner_ = nullptr;
    std::function<const std::string*(const Reflected&)> triggerTag_;
};

}  // namespace mirewind::engine
