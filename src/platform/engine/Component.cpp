/*
 * Connects a component to the world and runtime it lives in. Enabling, delayed calls and hook
 * errors are passed to World, and routines to the runtime's scheduler; what is decided here is
 * whether a request may go through. Starting a routine depends on the component being live, while
 * stopping one or using delayed calls needs only an owner that is in a world.
 */
#include "platform/engine/Component.h"

#include <exception>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/World.h"

namespace mirewind::engine {

MW_REGISTER(Component) {}

bool Component::HasRuntime() const {
    return owner_ && owner_->GetWorld();
}

// Outside a world this falls back to the current runtime, which is why the methods below test
// HasRuntime first: a stop request must not reach the scheduler of a runtime the component isn't
// in.
Runtime& Component::runtime() const {
    if (HasRuntime())
        return owner_->GetWorld()->runtime();
    return Runtime::Current();
}

void Component::HookFailed(const char* hook) {
    // std::current_exception is null outside a handler, so this must be called from within the
    // catch block.
    World::Fault(*this, hook, std::current_exception());
}

void Component::PackedHookFailed(Component* c, const TypeInfo& type, const char* hook) {
    World::Fault(c, type, hook, std::current_exception());
}

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    // Stored before the world is told, so the world sees the new value. A component outside a
    // world, or a destroyed one, only keeps the flag.
    enabled_ = enabled;
    if (owner_ && owner_->GetWorld() && !destroyed_)
        owner_->GetWorld()->ComponentEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine, const char* name) {
    if (!live_) {
        Log::Warning("routine {} not started: {} on {} is not active", name ? name : "",
                     Type().Name(), owner_ ? owner_->Label() : "?");
        return {};
    }
    return runtime().Routines().Start(this, std::move(routine), name);
}

RoutineHandle Component::StartRoutine(std::string_view name, const Value& argument) {
    const RoutineInfo* info = Type().FindRoutine(name);
    if (!info) {
        Log::Warning("{} has no routine named {}", Type().Name(), name);
        return {};
    }
    // Tested before info->start, so an inactive component doesn't even create the routine.
    if (!live_) {
        Log::Warning("routine {} not started: {} on {} is not active", name, Type().Name(),
                     owner_ ? owner_->Label() : "?");
        return {};
    }
    return runtime().Routines().Start(this, info->start(*this, argument), info->name.c_str());
}

void Component::StopRoutine(RoutineHandle handle) {
    if (HasRuntime())
        runtime().Routines().Stop(handle);
}

void Component::StopRoutine(std::string_view name) {
    if (HasRuntime())
        runtime().Routines().Stop(this, name);
}

void Component::StopAllRoutines() {
    if (HasRuntime())
        runtime().Routines().StopAll(this);
}

bool Component::Call(const OperationInfo& operation, const Value& argument) {
    const ValueKind given = KindOf(argument);
    // The check goes by kind alone; ArgumentFits also lets some differing kinds through, such as
    // an int for a float.
    if (!ArgumentFits(operation.argument, given)) {
        Log::Warning("{} on {} ({}) takes {}, given {}; not called", operation.name,
                     owner_ ? owner_->Path() : "?", Type().Name(),
                     ValueKindName(operation.argument), ValueKindName(given));
        return false;
    }
    operation.call(*this, argument);
    return true;
}

void Component::Invoke(std::string_view operation, float delay) {
    if (!HasRuntime())
        return;
    owner_->GetWorld()->Invoke(*this, operation, delay);
}

void Component::CancelInvoke(std::string_view operation) {
    if (HasRuntime())
        owner_->GetWorld()->CancelInvoke(*this, operation);
}

bool Component::IsInvoking(std::string_view operation) const {
    return HasRuntime() && owner_->GetWorld()->IsInvoking(*this, operation);
}

}  // namespace mirewind::engine
