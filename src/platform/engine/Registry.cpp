/*
 * Holds the process-wide tables of types and static operations, filled by registration and then
 * searched by name. Entries are not removed or moved once added, so the pointers handed out stay
 * valid while more are registered. A name registered twice throws.
 */
#include "platform/engine/Registry.h"

#include <stdexcept>

namespace mirewind::engine {

// Built on the first call, so registrations run by static initializers find it ready in whatever
// order their files start.
Registry& Registry::Instance() {
    static Registry registry;
    return registry;
}

TypeInfo& Registry::Add(std::string name, const TypeInfo* base) {
    if (types_.count(name))
        throw std::logic_error("type registered twice: " + name);
    auto info = std::make_unique<TypeInfo>(name);
    // The lists below are copies taken now: what the base gains later does not reach this type, so
    // the base has to be described first. DeclareType gets the base through its StaticType(),
    // which describes it.
    info->base_ = base;
    if (base) {
        // A derived type has every field, operation and routine of its base.
        info->fields_ = base->fields_;
        info->operations_ = base->operations_;
        info->routines_ = base->routines_;
        info->category_ = base->category_;
    }
    TypeInfo& ref = *info;
    types_.emplace(std::move(name), std::move(info));
    return ref;
}

const TypeInfo* Registry::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> Registry::All() const {
    std::vector<const TypeInfo*> out;
    for (const auto& [name, info] : types_)
        out.push_back(info.get());
    return out;
}

std::vector<const TypeInfo*> Registry::DerivedFrom(const TypeInfo& base) const {
    std::vector<const TypeInfo*> out;
    for (const auto& [name, info] : types_)
        if (info->IsA(base))
            out.push_back(info.get());
    return out;
}

void Registry::AddStatic(StaticOperationInfo info) {
    // Built before info is moved into the map.
    std::string key = info.owner + "." + info.name;
    if (statics_.count(key))
        throw std::logic_error("static operation registered twice: " + key);
    statics_.emplace(std::move(key), std::move(info));
}

const StaticOperationInfo* Registry::FindStatic(std::string_view owner,
                                                std::string_view name) const {
    std::string key;
    key.reserve(owner.size() + name.size() + 1);
    key.append(owner).append(".").append(name);
    auto it = statics_.find(key);
    return it == statics_.end() ? nullptr : &it->second;
}

bool Registry::HasStatics(std::string_view owner) const {
    // Compares the owner field over the whole table, so an owner whose name merely begins with
    // this one does not match.
    for (const auto& [key, info] : statics_)
        if (info.owner == owner)
            return true;
    return false;
}

// In order of the "Owner.Name" key, not of registration.
std::vector<const StaticOperationInfo*> Registry::Statics() const {
    std::vector<const StaticOperationInfo*> out;
    for (const auto& [key, info] : statics_)
        out.push_back(&info);
    return out;
}

}  // namespace mirewind::engine
