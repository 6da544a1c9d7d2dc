/*
 * Answers what the registry recorded about a type: its members by name, how it shows, and which
 * runner may call its hooks. Questions about views and state climb the base_ chain, while the name
 * lookups read this type's own tables. The runners and trigger tags hold for one exact C++ class,
 * so those answers first compare the component's dynamic type.
 */
#include "platform/engine/TypeInfo.h"

#include "platform/engine/Component.h"

namespace mirewind::engine {

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const auto& f : fields_)
        if (f.name == name)
            return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
    auto it = operations_.find(name);
    return it == operations_.end() ? nullptr : &it->second;
}

// A typed runner is used only on an exact class match; a class derived further could override the
// hook again, so it gets the runner for Component.
HookRunner TypeInfo::FrameRunner(const Reflected& component) const {
    if (frameRunner_ && cppType_ && typeid(component) == *cppType_)
        return frameRunner_;
    return &HookOverrides<Component>::Frame;
}

HookRunner TypeInfo::FixedStepRunner(const Reflected& component) const {
    if (fixedStepRunner_ && cppType_ && typeid(component) == *cppType_)
        return fixedStepRunner_;
    return &HookOverrides<Component>::FixedStep;
}

HookRunner TypeInfo::InterfaceRunner(const Reflected& component) const {
    if (interfaceRunner_ && cppType_ && typeid(component) == *cppType_)
        return interfaceRunner_;
    return &HookOverrides<Component>::Interface;
}

TypeInfo::TriggerHearing TypeInfo::TriggerHeard(const Reflected& component,
                                                const std::string*& tag) const {
    if (!cppType_ || typeid(component) != *cppType_)
        return TriggerHearing::Any;
    if (!triggerHook_)
        return TriggerHearing::None;
    // Climbs only while the bases run the same override, so a tag declared beside that override
    // reaches the types that inherit it. A type with its own override stops the walk at the first
    // base with another owner.
    for (const TypeInfo* t = this; t && t->triggerHookOwner_ == triggerHookOwner_; t = t->base_)
        if (t->triggerTag_) {
            tag = t->triggerTag_(component);
            return TriggerHearing::Tagged;
        }
    return TriggerHearing::Any;
}

const ShowInfo* TypeInfo::Show() const {
    for (const TypeInfo* t = this; t; t = t->base_)
        if (!t->show_.kind.empty())
            return &t->show_;
    return nullptr;
}

bool TypeInfo::TellsState() const {
    // A type that declares no state is passed over, so its unset flag does not spoil the answer.
    for (const TypeInfo* t = this; t; t = t->base_)
        if (!t->states_.empty() && !t->tellsState_)
            return false;
    return true;
}

bool TypeInfo::InView() const {
    if (Show())
        return true;
    for (const TypeInfo* t = this; t; t = t->base_)
        if (!t->states_.empty())
            return true;
    return false;
}

const RoutineInfo* TypeInfo::FindRoutine(std::string_view name) const {
    auto it = routines_.find(name);
    return it == routines_.end() ? nullptr : &it->second;
}

}  // namespace mirewind::engine
