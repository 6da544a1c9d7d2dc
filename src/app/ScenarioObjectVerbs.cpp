/*
 * Steps that change the objects and components of a running game, read them back, step frames
 * until an expectation holds, or repeat a block and measure it. A check resolves type and field
 * names before the run, which looks them up again and dereferences the results untested, so a run
 * must not be called on a step its check refused. The names "GameObject" and "Transform" go to a
 * table of accessors, other component names to the type registry. Steps that act answer Broken
 * when they cannot be done, while expectField and expectCount answer Failed. advanceUntil and
 * repeat parse the steps nested in them and run these in the same context.
 */
#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ScenarioContext.h"
#include "app/ScenarioVerb.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ReadContext.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/GameVariable.h"
#include "platform/framework/Variables.h"

namespace mirewind::scenario {

using Outcome = ScenarioStep::Outcome;

namespace {

// Beside the component types, two names stand for what every object has: "GameObject" (its
// active flag, name, tag and layer) and "Transform" (its pose, local and in the world).
constexpr std::string_view kObjectPart = "GameObject";
constexpr std::string_view kTransformPart = "Transform";
// Scene files switch a component on or off with this member.
constexpr std::string_view kEnabledField = "enabled";

// A member of an object's own parts: how it reads, and how it is set (null for those only read).
struct PartField {
    // `part` and `name` together are the key that FindPartField looks for.
    std::string_view part;
    std::string_view name;
    json (*read)(engine::GameObject& object);
    // "" when set, else why the value does not fit.
    std::string (*write)(engine::GameObject& object, const json& value);
};

// Reads a vector3 or a rotation as scene files write it.
class ObjectVerbsReadContext : public engine::ReadContext {
  public:
    // Used by setField for registered fields. Object references and asset names are resolved in
    // the running game here, unlike in ReadAs, whose context refuses objects and finds no assets.
    ObjectVerbsReadContext(ScenarioContext& context) : context_(context) {}
    // Only the first message is kept, with the path of the value it is about. Callers take an
    // empty `error` after a read as success.
    void Error(const std::string& path, const std::string& message) override {
        if (error.empty())
            error = (path.empty() ? "" : path + ": ") + message;
    }
    // Takes three forms of reference: null or "" for no object, {"template": name} for a loaded
    // template, and any other string as the path or name of an object. What is found goes to
    // `assign`, which may still refuse it by returning a message.
    void ResolveObject(const json& ref, const std::string& path,
                       std::function<std::string(engine::GameObject*)> assign) override {
        if (ref.is_null() || (ref.is_string() && ref.get_ref<const std::string&>().empty())) {
            assign(nullptr);
            return;
        }
        engine::GameObject* found = nullptr;
        // `found` is only a plain pointer, so `held` has to own the template until `assign` has
        // returned.
        std::shared_ptr<engine::GameObject> held;
        // The size test makes sure that "template" stands alone. An object with a second member
        // falls through to the error at the end.
        if (ref.is_object() && ref.size() == 1 && ref.contains("template") &&
            ref["template"].is_string()) {
            held = context_.runtime().Loader().Template(ref["template"].get<std::string>());
            if (!held) {
                Error(path, "template " + Quote(ref["template"].get<std::string>()) +
                                " could not be loaded");
                return;
            }
            found = held.get();
        } else if (ref.is_string()) {
            found = context_.FindObject(ref.get_ref<const std::string&>());
            if (!found) {
                Error(path, "no object " + Quote(ref.get_ref<const std::string&>()));
                return;
            }
        } else {
            Error(path, "an object path or {\"template\": name} is needed, not " +
                            ScenarioStep::Brief(ref));
            return;
        }
        // A message from `assign` means that the object was found but does not fit, so it is
        // reported like any other read error.
        if (auto message = assign(found); !message.empty())
            Error(path, message);
    }
    std::shared_ptr<engine::Asset> FindAsset(const engine::TypeInfo& kind,
                                             std::string_view name) override {
        return context_.runtime().Assets().Find(kind, name);
    }
    std::string error;

  private:
    ScenarioContext& context_;
};

// Reads a plain value such as a vector by its field traits and returns "" or the first error. The
// context has no objects or assets to offer, which suits values that refer to nothing. Callers
// must use `out` only when the result is empty.
template <typename T>
std::string ReadAs(const json& value, T& out) {
    struct Plain : engine::ReadContext {
        void Error(const std::string&, const std::string& message) override {
            if (error.empty())
                error = message;
        }
        void ResolveObject(const json&, const std::string& path,
                           std::function<std::string(engine::GameObject*)>) override {
            Error(path, "no object fits here");
        }
        std::shared_ptr<engine::Asset> FindAsset(const engine::TypeInfo&,
                                                 std::string_view) override {
            return nullptr;
        }
        std::string error;
    } ctx;
    engine::FieldTraits<T>::Read(out, value, ctx, "");
    return ctx.error;
}

// The counterpart of ReadAs, going through the same traits. T is deduced, so the getters in the
// table need not name their types.
template <typename T>
json WriteAs(const T& value) {
    return engine::FieldTraits<T>::Write(value);
}

const std::vector<PartField>& PartFields() {
    using engine::GameObject;
    // A null `write` marks a member that can only be read. The text a `write` returns is the
    // middle of RunSetField's message, so it has to read on from the member's name, as in
    // "GameObject.active needs true or false, not 3".
    static const std::vector<PartField> fields = {
        {kObjectPart, "active", [](GameObject& o) { return json(o.ActiveSelf()); },
         [](GameObject& o, const json& v) -> std::string {
             if (!v.is_boolean())
                 return "needs true or false";
             o.SetActive(v.get<bool>());
             return {};
         }},
        {kObjectPart, "activeInHierarchy",
         [](GameObject& o) { return json(o.ActiveInHierarchy()); }, nullptr},
        {kObjectPart, "name", [](GameObject& o) { return json(o.Name()); },
         [](GameObject& o, const json& v) -> std::string {
             if (!v.is_string())
                 return "needs a string";
             o.SetName(v.get<std::string>());
             return {};
         }},
        {kObjectPart, "tag", [](GameObject& o) { return json(o.Tag()); },
         [](GameObject& o, const json& v) -> std::string {
             if (!v.is_string())
                 return "needs a string";
             o.SetTag(v.get<std::string>());
             return {};
         }},
        {kObjectPart, "layer", [](GameObject& o) { return json(o.Layer()); },
         [](GameObject& o, const json& v) -> std::string {
             if (!IsInt(v))
                 return "needs a whole number";
             o.SetLayer(v.get<int>());
             return {};
         }},
        {kTransformPart, "position",
         [](GameObject& o) { return WriteAs(o.transform().LocalPosition()); },
         [](GameObject& o, const json& v) {
             // The value is read into a local first and set only when there was no error, so a
             // malformed one leaves the transform as it was. The other transform members do the
             // same.
             glm::vec3 p(0.0f);
             auto e = ReadAs(v, p);
             if (e.empty())
                 o.transform().SetLocalPosition(p);
             return e;
         }},
        {kTransformPart, "rotation",
         [](GameObject& o) { return WriteAs(o.transform().LocalRotation()); },
         [](GameObject& o, const json& v) {
             // glm's constructor takes w first, so this is the identity rotation.
             glm::quat q(1, 0, 0, 0);
             auto e = ReadAs(v, q);
             if (e.empty())
                 o.transform().SetLocalRotation(q);
             return e;
         }},
        {kTransformPart, "scale", [](GameObject& o) { return WriteAs(o.transform().LocalScale()); },
         [](GameObject& o, const json& v) {
             glm::vec3 s(1.0f);
             auto e = ReadAs(v, s);
             if (e.empty())
                 o.transform().SetLocalScale(s);
             return e;
         }},
        {kTransformPart, "worldPosition",
         [](GameObject& o) { return WriteAs(o.transform().Position()); },
         [](GameObject& o, const json& v) {
             // Set in world space, where the plain "position" above is relative to the parent.
             glm::vec3 p(0.0f);
             auto e = ReadAs(v, p);
             if (e.empty())
                 o.transform().SetPosition(p);
             return e;
         }},
        {kTransformPart, "worldRotation",
         [](GameObject& o) { return WriteAs(o.transform().Rotation()); },
         [](GameObject& o, const json& v) {
             glm::quat q(1, 0, 0, 0);
             auto e = ReadAs(v, q);
             if (e.empty())
                 o.transform().SetRotation(q);
             return e;
         }},
        {kTransformPart, "lossyScale",
         [](GameObject& o) { return WriteAs(o.transform().LossyScale()); }, nullptr},
        {kTransformPart, "forward", [](GameObject& o) { return WriteAs(o.transform().Forward()); },
         nullptr},
    };
    return fields;
}

// Null when the part has no such member. CheckComponentField turns that into an error, and the
// runs then use the pointer without a test.
const PartField* FindPartField(std::string_view part, std::string_view name) {
    for (const auto& f : PartFields())
        if (f.part == part && f.name == name)
            return &f;
    return nullptr;
}

// Callers that know the parts ask this before they turn to the registry, so these two names lead
// to the table above.
bool IsPart(std::string_view name) {
    return name == kObjectPart || name == kTransformPart;
}

// The search starts at the type itself and goes up through its bases, so the nearest type wins
// when two of them use the same name.
const engine::StateInfo* FindState(const engine::TypeInfo& type, std::string_view name) {
    for (const engine::TypeInfo* t = &type; t; t = t->Base())
        for (const auto& state : t->States())
            if (state.name == name)
                return &state;
    return nullptr;
}

// Walks up the bases as FindState does, over the readables instead.
const engine::ReadableInfo* FindReadable(const engine::TypeInfo& type, std::string_view name) {
    for (const engine::TypeInfo* t = &type; t; t = t->Base())
        for (const auto& readable : t->Readables())
            if (readable.name == name)
                return &readable;
    return nullptr;
}

// "" when the component and field name something a step can reach; `settable` asks for a field
// that a step may set (a registered field, "enabled", or a part's settable member).
std::string CheckComponentField(const json& a, bool settable) {
    if (auto e = CheckName(a, "object", "an object path or name"); !e.empty())
        return e;
    if (auto e = CheckName(a, "component", "a component type"); !e.empty())
        return e;
    if (auto e = CheckName(a, "field", "a field name"); !e.empty())
        return e;
    const std::string& component = Str(a, "component");
    const std::string& field = Str(a, "field");
    if (IsPart(component)) {
        const PartField* f = FindPartField(component, field);
        if (!f)
            return fmt::format("{} has no field {}", component, Quote(field));
        // The member exists but has no setter, so a step that sets it is told so instead of
        // hearing that the field is unknown.
        if (settable && !f->write)
            return fmt::format("{}.{} is read, not set", component, field);
        return {};
    }
    const engine::TypeInfo* type = engine::Registry::Instance().Find(component);
    // Being registered is not enough: the type has to derive from Component, as the runs ask an
    // object for a component of it.
    if (!type || !type->IsA(engine::Component::StaticType()))
        return "unknown component type " + Quote(component);
    // Registered fields and "enabled" can be both read and set, so `settable` makes no difference
    // to them.
    if (type->FindField(field) || field == kEnabledField)
        return {};
    // States and readables can only be read. The same name therefore passes for expectField and is
    // refused for setField, with a message that tells it apart from a misspelt one.
    if (FindState(*type, field) || FindReadable(*type, field))
        return settable
                   ? fmt::format("{}.{} is working state: it is read, not set", type->Name(), field)
                   : std::string();
    return fmt::format("{} has no field {}", type->Name(), Quote(field));
}

// ---- setField

std::string CheckSetField(const json& step) {
    const json& a = step["setField"];
    if (auto e = CheckMembers(a, "setField", {"object", "component", "field", "value"},
                              {"object", "component", "field", "value"});
        !e.empty())
        return e;
    // Whether the value fits the field is not tested here. That comes out when RunSetField reads
    // it, and is then answered with Broken.
    return CheckComponentField(a, true);
}

Outcome RunSetField(const json& step, ScenarioContext& context) {
    const json& a = step["setField"];
    engine::GameObject* object = Find(context, a, "object");
    if (!object)
        return Broken(NoObject(a, "object"));
    const std::string& part = Str(a, "component");
    const std::string& name = Str(a, "field");
    const json& value = a["value"];
    if (IsPart(part)) {
        // `write` is not null here, because the check asked for a settable member.
        if (auto e = FindPartField(part, name)->write(*object, value); !e.empty())
            return Broken(
                fmt::format("{}.{} {}, not {}", part, name, e, ScenarioStep::Brief(value)));
        return Done();
    }
    // The check has found this type in the registry, so the pointer is dereferenced at once.
    const engine::TypeInfo& type = *engine::Registry::Instance().Find(part);
    engine::Component* component = object->GetComponent(type);
    if (!component)
        return Broken(fmt::format("{} has no {}", Quote(Str(a, "object")), type.Name()));
    // This has to come before the FindField call below, whose result is dereferenced untested:
    // "enabled" passes the check even when the type registers no field of that name.
    if (name == kEnabledField) {
        if (!value.is_boolean())
            return Broken(Expected("value", "true or false", value));
        component->SetEnabled(value.get<bool>());
        return Done();
    }
    ObjectVerbsReadContext ctx(context);
    // The field's name is passed on as the path, so an error can say where in the value it arose.
    // Errors do not come back as a result but gather in `ctx`, which has to be looked at
    // afterwards.
    type.FindField(name)->read(*component, value, ctx, name);
    if (!ctx.error.empty())
        return Broken(fmt::format("{}.{} does not take {}: {}", type.Name(), name,
                                  ScenarioStep::Brief(value), ctx.error));
    return Done();
}

// ---- expectField

std::string CheckExpectField(const json& step) {
    const json& a = step["expectField"];
    if (auto e =
            CheckMembers(a, "expectField", {"object", "component", "field", "value", "tolerance"},
                         {"object", "component", "field", "value"});
        !e.empty())
        return e;
    if (a.contains("tolerance"))
        if (auto e = CheckTolerance(a["tolerance"]); !e.empty())
            return e;
    // False, since reading is enough here. States, readables and members without a setter are
    // allowed too.
    return CheckComponentField(a, false);
}

// A state is read as a float whatever its kind, and the kind decides which JSON type it becomes. A
// read of 1.0 gives true for Bool, 1 for Int and 1.0 for Float, so a step can compare it with a
// value written in the natural way.
json ReadState(const engine::StateInfo& state, const engine::Component& component) {
    float v = state.read(component);
    switch (state.kind) {
        case engine::StateKind::Bool:
            return v != 0.0f;
        case engine::StateKind::Int:
            return static_cast<long long>(v);
        case engine::StateKind::Float:
            break;
    }
    return v;
}

// The value a step names with "object", "component" and "field"; false with `error` (a missing
// object or component).
bool ReadComponentValue(ScenarioContext& context, const json& a, json& found, std::string& id,
                        std::string& error) {
    // Both expectField and the "mean" of a repeat read through here. The names must have passed
    // CheckComponentField, since neither the part member nor the type is tested for null below.
    engine::GameObject* object = Find(context, a, "object");
    if (!object) {
        error = NoObject(a, "object");
        return false;
    }
    const std::string& part = Str(a, "component");
    const std::string& name = Str(a, "field");
    if (IsPart(part)) {
        found = FindPartField(part, name)->read(*object);
        // `id` is the object's for a part and the component's otherwise. It ends up in
        // expectField's failure message.
        id = object->Id().ToString();
        return true;
    }
    const engine::TypeInfo& type = *engine::Registry::Instance().Find(part);
    engine::Component* component = object->GetComponent(type);
    if (!component) {
        error = fmt::format("{} has no {}", Quote(Str(a, "object")), type.Name());
        return false;
    }
    id = component->Id().ToString();
    // These four sources are the ones CheckComponentField accepts, so when the first three do not
    // have the name, FindReadable must. A new source has to be added in both places. Mind the
    // direction of the names: a FieldInfo's `write` yields JSON, whereas a PartField's `write`
    // changes the object.
    if (const engine::FieldInfo* field = type.FindField(name))
        found = field->write(*component);
    else if (name == kEnabledField)
        found = component->Enabled();
    else if (const engine::StateInfo* state = FindState(type, name))
        found = ReadState(*state, *component);
    else
        found = FindReadable(type, name)->read(*component);
    return true;
}

Outcome RunExpectField(const json& step, ScenarioContext& context) {
    const json& a = step["expectField"];
    json found;
    std::string id;
    std::string error;
    // A missing object or component is a failed expectation here, while setField answers Broken to
    // the same.
    if (!ReadComponentValue(context, a, found, id, error))
        return Failed(error);
    // Without "tolerance" the allowed difference is 0.
    if (Matches(a["value"], found, a.value("tolerance", 0.0)))
        return Passed();
    return Failed(fmt::format("expected {} {}.{} = {}, found {} (id {})", Quote(Str(a, "object")),
                              Str(a, "component"), Str(a, "field"), ScenarioStep::Brief(a["value"]),
                              ScenarioStep::Brief(found), id));
}

// ---- activate, enable, destroy, load

std::string CheckActivate(const json& step) {
    return CheckObjectActive(step, "activate");
}

Outcome RunActivate(const json& step, ScenarioContext& context) {
    const json& a = step["activate"];
    engine::GameObject* object = Find(context, a, "object");
    if (!object)
        return Broken(NoObject(a, "object"));
    object->SetActive(a["active"].get<bool>());
    return Done();
}

// Shared by "enable" and "destroy", which pass their own lists of members. The component may be
// missing as far as this check goes, because "destroy" can do without it; "enable" asks for it in
// `required`. Names go straight to the registry, so the part table plays no role in these two
// steps.
std::string CheckComponentOf(const json& a, std::string_view verb,
                             std::initializer_list<std::string_view> allowed,
                             std::initializer_list<std::string_view> required) {
    if (auto e = CheckMembers(a, verb, allowed, required); !e.empty())
        return e;
    if (auto e = CheckName(a, "object", "an object path or name"); !e.empty())
        return e;
    if (!a.contains("component"))
        return {};
    if (auto e = CheckName(a, "component", "a component type"); !e.empty())
        return e;
    const engine::TypeInfo* type = engine::Registry::Instance().Find(Str(a, "component"));
    if (!type || !type->IsA(engine::Component::StaticType()))
        return "unknown component type " + Quote(Str(a, "component"));
    return {};
}

// The object's component of the step's type, or a message saying why there is none.
engine::Component* StepComponent(ScenarioContext& context, const json& a, std::string& error) {
    // Needs a "component" that CheckComponentOf has accepted, since the registry's answer is
    // dereferenced. `error` is filled whenever the result is null.
    engine::GameObject* object = Find(context, a, "object");
    if (!object) {
        error = NoObject(a, "object");
        return nullptr;
    }
    const engine::TypeInfo& type = *engine::Registry::Instance().Find(Str(a, "component"));
    engine::Component* component = object->GetComponent(type);
    if (!component)
        error = fmt::format("{} has no {}", Quote(Str(a, "object")), type.Name());
    return component;
}

std::string CheckEnable(const json& step) {
    const json& a = step["enable"];
    if (auto e = CheckComponentOf(a, "enable", {"object", "component", "enabled"},
                                  {"object", "component", "enabled"});
        !e.empty())
        return e;
    // "enabled" is in the required list above, so it is there when it is read. That matters
    // because operator[] on a const json must not be given a missing key.
    return a["enabled"].is_boolean() ? std::string()
                                     : Expected("enabled", "true or false", a["enabled"]);
}

Outcome RunEnable(const json& step, ScenarioContext& context) {
    const json& a = step["enable"];
    std::string error;
    engine::Component* component = StepComponent(context, a, error);
    if (!component)
        return Broken(error);
    component->SetEnabled(a["enabled"].get<bool>());
    return Done();
}

std::string CheckDestroy(const json& step) {
    const json& d = step["destroy"];
    // The short form gives just the name. CheckName is then handed the step itself, with "destroy"
    // as the member that holds it.
    if (d.is_string())
        return CheckName(step, "destroy", "an object path or name");
    return CheckComponentOf(d, "destroy", {"object", "component"}, {"object"});
}

Outcome RunDestroy(const json& step, ScenarioContext& context) {
    const json& d = step["destroy"];
    engine::World& world = context.runtime().GetWorld();
    if (d.is_string()) {
        // In the short form the step takes the place of the inner object, so Find looks under
        // "destroy" instead of "object".
        engine::GameObject* object = Find(context, step, "destroy");
        if (!object)
            return Broken(NoObject(step, "destroy"));
        world.DestroyImmediate(*object);
        return Done();
    }
    // Without "component" the whole object is destroyed, with it only that component, and the
    // object stays.
    if (!d.contains("component")) {
        engine::GameObject* object = Find(context, d, "object");
        if (!object)
            return Broken(NoObject(d, "object"));
        world.DestroyImmediate(*object);
        return Done();
    }
    std::string error;
    engine::Component* component = StepComponent(context, d, error);
    if (!component)
        return Broken(error);
    world.DestroyImmediate(*component);
    return Done();
}

std::string CheckLoad(const json& step) {
    // Only the name's form is checked. Whether the scene can be loaded shows when the step runs.
    return CheckName(step, "load", "a scene name");
}

Outcome RunLoad(const json& step, ScenarioContext& context) {
    const std::string& name = Str(step, "load");
    engine::Runtime& runtime = context.runtime();
    if (runtime.Scenes().LoadNow(name))
        return Done();
    // Only the first of the loader's errors is quoted. The list may be empty, and the message then
    // ends without a colon.
    const auto& errors = runtime.Loader().LastErrors();
    return Broken(fmt::format("scene {} could not be loaded{}{}", Quote(name),
                              errors.empty() ? "" : ": ", errors.empty() ? "" : errors.front()));
}

// ---- expectCount

void CollectObjects(engine::GameObject& object, std::vector<engine::GameObject*>& out) {
    // A destroyed object ends its branch, so its children are not collected either. Otherwise a
    // parent comes before its children, and inactive objects are kept for the caller to sort out.
    if (object.IsDestroyed())
        return;
    out.push_back(&object);
    for (const auto& child : object.Children())
        CollectObjects(*child, out);
}

std::string CheckExpectCount(const json& step) {
    const json& a = step["expectCount"];
    if (auto e = CheckMembers(a, "expectCount",
                              {"name", "tag", "component", "childrenOf", "count", "inactive"},
                              {"count"});
        !e.empty())
        return e;
    // Selectors may be combined, but there has to be at least one, as "count" alone would not say
    // what to count.
    int selectors = 0;
    for (const char* k : {"name", "tag", "component", "childrenOf"})
        if (a.contains(k)) {
            ++selectors;
            if (auto e = CheckName(a, k, "a name"); !e.empty())
                return e;
        }
    if (selectors == 0)
        return "\"expectCount\" needs \"name\", \"tag\", \"component\" or \"childrenOf\"";
    if (a.contains("component")) {
        const engine::TypeInfo* type = engine::Registry::Instance().Find(Str(a, "component"));
        if (!type || !type->IsA(engine::Component::StaticType()))
            return "unknown component type " + Quote(Str(a, "component"));
    }
    if (!IsCount(a["count"]))
        return Expected("count", "a whole number, 0 or more", a["count"]);
    if (a.contains("inactive") && !a["inactive"].is_boolean())
        return Expected("inactive", "true or false", a["inactive"]);
    return {};
}

Outcome RunExpectCount(const json& step, ScenarioContext& context) {
    const json& a = step["expectCount"];
    // Plain pointers that own nothing. They are used within this call only, during which no frame
    // is stepped.
    std::vector<engine::GameObject*> objects;
    if (a.contains("childrenOf")) {
        engine::GameObject* parent = Find(context, a, "childrenOf");
        if (!parent)
            return Failed(NoObject(a, "childrenOf"));
        // Only direct children are taken, where the branch below goes down the whole tree. A
        // parent with 2 children that have 3 children each gives 2 objects here, not 8.
        for (const auto& child : parent->Children())
            if (!child->IsDestroyed())
                objects.push_back(child.get());
    } else {
        engine::World& world = context.runtime().GetWorld();
        for (const auto& scene : world.Scenes())
            for (const auto& root : scene->Roots())
                CollectObjects(*root, objects);
        for (const auto& root : world.KeptScene().Roots())
            CollectObjects(*root, objects);
    }
    // Inactive objects are left out unless the step asks for them. True adds them to the active
    // ones and does not select them alone. An object under an inactive parent counts as inactive
    // too.
    bool inactive = a.value("inactive", false);
    const engine::TypeInfo* type =
        a.contains("component") ? engine::Registry::Instance().Find(Str(a, "component")) : nullptr;
    // The selectors narrow each other down: with both "name" and "tag", an object has to match the
    // two of them to be counted.
    long long count = std::count_if(objects.begin(), objects.end(), [&](engine::GameObject* o) {
        if (!inactive && !o->ActiveInHierarchy())
            return false;
        if (a.contains("name") && o->Name() != Str(a, "name"))
            return false;
        if (a.contains("tag") && o->Tag() != Str(a, "tag"))
            return false;
        // Without "component" the type is null, and what has come this far is counted.
        return !type || o->GetComponent(*type) != nullptr;
    });
    long long wanted = a["count"].get<long long>();
    if (count == wanted)
        return Passed();
    return Failed(
        fmt::format("expected {} object{}, found {}", wanted, wanted == 1 ? "" : "s", count));
}

// ---- advanceUntil

std::string CheckAdvanceUntil(const json& step) {
    const json& a = step["advanceUntil"];
    if (auto e = CheckMembers(a, "advanceUntil", {"until", "frames", "seconds"}, {"until"});
        !e.empty())
        return e;
    // Equal when both or neither are there, so the step has exactly one maximum.
    if (a.contains("frames") == a.contains("seconds"))
        return "\"advanceUntil\" takes a maximum of either \"frames\" or \"seconds\"";
    // IsCount is tested first, so the value is read as an int only when it is a whole number.
    if (a.contains("frames") && (!IsCount(a["frames"]) || a["frames"].get<int>() == 0))
        return Expected("frames", "a whole number, 1 or more", a["frames"]);
    if (a.contains("seconds") && !(a["seconds"].is_number() && a["seconds"].get<double>() > 0))
        return Expected("seconds", "a number above 0", a["seconds"]);
    std::string error;
    // Parsed here only to find errors early. The result is dropped, and RunAdvanceUntil parses the
    // step again.
    auto until = ScenarioStep::Parse(a["until"], error);
    if (!until)
        return "\"until\": " + error;
    // The nested step runs once at the start and again after each frame, so a step that acts would
    // be carried out many times over.
    if (!until->IsExpectation())
        return "\"until\" must be an expectation step, not " + ScenarioStep::Brief(a["until"]);
    return {};
}

Outcome RunAdvanceUntil(const json& step, ScenarioContext& context) {
    const json& a = step["advanceUntil"];
    std::string error;
    auto until = ScenarioStep::Parse(a["until"], error);
    engine::Runtime& runtime = context.runtime();
    // Seconds are turned into frames and rounded up, so that the run covers at least the time
    // asked for. With a frame time of 0.04, 0.1 seconds make 2.5 and so 3 frames.
    long long limit = a.contains("frames")
                          ? a["frames"].get<long long>()
                          : static_cast<long long>(std::ceil(a["seconds"].get<double>() /
                                                             runtime.GetTime().FrameTime()));
    if (limit > INT_MAX)
        return Broken(fmt::format("{} frames are more than a run can step", limit));
    // Tested before any frame is stepped, so a condition that already holds passes without moving
    // the game on.
    Outcome last = until->Run(context);
    // One frame at a time, so the game stops at the first frame where the expectation holds. Any
    // result but Passed keeps the loop going, and a limit of 3 allows up to 4 tests: one at the
    // start and one after each frame.
    for (long long frame = 0; frame < limit && last.result != ScenarioStep::Result::Passed;
         ++frame) {
        runtime.Run(1);
        last = until->Run(context);
    }
    if (last.result == ScenarioStep::Result::Passed)
        return Passed();
    // Running out of frames is Broken, not Failed, and the message of the last try says what was
    // still missing.
    return Broken(fmt::format("still not so after {} frames: {}", limit, last.message));
}

// ---- repeat

constexpr int kMaxRepeatSteps = 1000000;

// A "share" or "mean" of a repeat: an object or a list of them.
template <typename Check>
std::string CheckEach(const json& a, const char* key, Check check) {
    // A missing member is no error here. CheckRepeat itself asks for at least one of "share" and
    // "mean".
    if (!a.contains(key))
        return {};
    const json& v = a[key];
    if (v.is_array()) {
        for (const auto& each : v)
            if (auto e = check(each); !e.empty())
                return e;
        return {};
    }
    return check(v);
}

std::string CheckShare(const json& s) {
    // "tolerance" is required and not 0 by default, unlike in the expectation steps.
    if (auto e = CheckMembers(s, "share", {"of", "is", "tolerance"}, {"of", "is", "tolerance"});
        !e.empty())
        return e;
    std::string error;
    auto of = ScenarioStep::Parse(s["of"], error);
    if (!of)
        return "\"of\": " + error;
    // A share counts the rounds in which its step passed, so the step has to be one that expects
    // something.
    if (!of->IsExpectation())
        return "\"of\" must be an expectation step, not " + ScenarioStep::Brief(s["of"]);
    // A share is a fraction of the rounds and not a percentage: 0.25 stands for a quarter of them.
    if (!s["is"].is_number() || s["is"].get<double>() < 0 || s["is"].get<double>() > 1)
        return Expected("is", "a share from 0 to 1", s["is"]);
    return CheckTolerance(s["tolerance"]);
}

std::string CheckMean(const json& m) {
    if (auto e = CheckMembers(m, "mean", {"of", "is", "tolerance"}, {"of", "is", "tolerance"});
        !e.empty())
        return e;
    const json& of = m["of"];
    // A mean reads either a variable by its number or a component's field. One of the keys
    // "global" and "local" is enough to choose the first form.
    if (of.is_object() && (of.contains("global") || of.contains("local"))) {
        if (auto e = CheckMembers(of, "of", {"global", "local"}, {}); !e.empty())
            return e;
        // The size test refuses a step with both keys. ReadMeasure depends on that, as it takes
        // the first member's value for the ID.
        if (of.size() != 1 || !IsCount(of.begin().value()))
            return Expected("of", "{\"global\": ID} or {\"local\": ID}", of);
    } else {
        if (auto e = CheckMembers(of, "of", {"object", "component", "field"},
                                  {"object", "component", "field"});
            !e.empty())
            return e;
        // Working state can be averaged too, so the field need not be settable. Whether it holds a
        // number is known only once ReadMeasure has read it.
        if (auto e = CheckComponentField(of, false); !e.empty())
            return e;
    }
    if (!m["is"].is_number())
        return Expected("is", "a number", m["is"]);
    return CheckTolerance(m["tolerance"]);
}

// Gives a single object and a list of them the same form, so RunRepeat can loop over either. A
// missing member gives an empty list, and those loops then do nothing.
std::vector<json> EachOf(const json& a, const char* key) {
    if (!a.contains(key))
        return {};
    if (a[key].is_array())
        return std::vector<json>(a[key].begin(), a[key].end());
    return {a[key]};
}

std::string CheckRepeat(const json& step) {
    const json& a = step["repeat"];
    if (auto e = CheckMembers(a, "repeat", {"times", "seed", "steps", "share", "mean"},
                              {"times", "steps"});
        !e.empty())
        return e;
    if (!IsCount(a["times"]) || a["times"].get<int>() == 0)
        return Expected("times", "a whole number, 1 or more", a["times"]);
    if (a.contains("seed") && !IsCount(a["seed"]))
        return Expected("seed", "a whole number, 0 or more", a["seed"]);
    if (!a["steps"].is_array() || a["steps"].empty())
        return Expected("steps", "a list of steps", a["steps"]);
    // Multiplied as long long because the product may not fit an int: 100000 times 50000 steps is
    // 5000000000. Exactly 1000000 is still allowed, as with 1000 times 1000 steps. Only the listed
    // steps enter the product, not the shares and means evaluated after each round.
    if (static_cast<long long>(a["times"].get<int>()) * static_cast<long long>(a["steps"].size()) >
        kMaxRepeatSteps)
        return fmt::format("a repeat runs at most {} steps in all", kMaxRepeatSteps);
    // Each step is parsed here because RunRepeat dereferences the parsed steps untested. The
    // message counts them from 1.
    for (size_t i = 0; i < a["steps"].size(); ++i) {
        std::string error;
        if (!ScenarioStep::Parse(a["steps"][i], error))
            return fmt::format("\"steps\" {}: {}", i + 1, error);
    }
    if (!a.contains("share") && !a.contains("mean"))
        return "\"repeat\" needs a \"share\" or a \"mean\" to expect";
    if (auto e = CheckEach(a, "share", CheckShare); !e.empty())
        return e;
    return CheckEach(a, "mean", CheckMean);
}

// The number a "mean" reads after a round; false with `error`.
bool ReadMeasure(ScenarioContext& context, const json& of, double& value, std::string& error) {
    if (of.contains("global") || of.contains("local")) {
        bool global = of.contains("global");
        // The check let only one member through, so the first one holds the ID.
        int id = of.begin().value().get<int>();
        auto& variables = context.runtime().Service<framework::Variables>();
        framework::GameVariable* slot = global ? variables.FindGlobal(id) : variables.Local(id);
        if (!slot) {
            error = fmt::format("no {} {} variable", global ? "global" : "local", id);
            return false;
        }
        if (global)
            slot->Refresh();
        // Booleans are read as 1 and 0, so their mean is the part of the rounds in which they were
        // true: 3 of 4 gives 0.75. String variables have no such value and are an error.
        if (slot->type == framework::VariableType::Integer)
            value = slot->GetInteger();
        else if (slot->type == framework::VariableType::Float)
            value = slot->GetFloat();
        else if (slot->type == framework::VariableType::Boolean)
            value = slot->GetBool() ? 1.0 : 0.0;
        else {
            error = fmt::format("{} {} is a string variable, not a number",
                                global ? "global" : "local", id);
            return false;
        }
        return true;
    }
    json found;
    std::string id;
    if (!ReadComponentValue(context, of, found, id, error))
        return false;
    // Treated like a boolean variable, as 1 or 0.
    if (found.is_boolean()) {
        value = found.get<bool>() ? 1.0 : 0.0;
        return true;
    }
    // Vectors and strings get this far, since the check knows the field's name but not the type of
    // its value.
    if (!found.is_number()) {
        error = fmt::format("{}.{} is {}, not a number", Str(of, "component"), Str(of, "field"),
                            ScenarioStep::Brief(found));
        return false;
    }
    value = found.get<double>();
    return true;
}

Outcome RunRepeat(const json& step, ScenarioContext& context) {
    const json& a = step["repeat"];
    int times = a["times"].get<int>();
    // Without "seed" the rounds start from 1, so a repeat draws from the same seeds at each run.
    std::uint64_t seed = a.value("seed", 1ull);
    std::vector<ScenarioStep> steps;
    // Parsed once before the first round and used again in each of them. CheckRepeat has parsed
    // the same JSON without error.
    for (const auto& s : a["steps"]) {
        std::string error;
        steps.push_back(*ScenarioStep::Parse(s, error));
    }
    std::vector<json> shares = EachOf(a, "share");
    std::vector<json> means = EachOf(a, "mean");
    // Goes by the same index as `shares` and `held`, as `sums` does with `means`.
    std::vector<ScenarioStep> shareSteps;
    for (const auto& s : shares) {
        std::string error;
        shareSteps.push_back(*ScenarioStep::Parse(s["of"], error));
    }
    std::vector<int> held(shares.size(), 0);
    std::vector<double> sums(means.size(), 0.0);
    // Round r is seeded with the seed plus r, so a seed of 7 and three rounds use 7, 8 and 9.
    // Nothing but the random numbers is set anew between rounds: what one round changes in the
    // game is still there in the next unless the block's steps put it back.
    for (int round = 0; round < times; ++round) {
        // A fresh seed each round; the steps set up what the round needs.
        context.runtime().GetRandom().Seed(seed + static_cast<std::uint64_t>(round));
        for (size_t i = 0; i < steps.size(); ++i) {
            // A step that breaks or fails ends the whole repeat as Broken, because the rounds
            // measured after it would not be alike.
            Outcome outcome = steps[i].Run(context);
            if (outcome.result == ScenarioStep::Result::Broken ||
                outcome.result == ScenarioStep::Result::Failed)
                return Broken(fmt::format("round {}, step {} of the block: {}", round + 1, i + 1,
                                          outcome.message));
        }
        // Read after the block, in the state it left. Here a result other than Passed only means
        // that the share did not hold in this round, and the repeat goes on.
        for (size_t i = 0; i < shareSteps.size(); ++i)
            held[i] += shareSteps[i].Run(context).result == ScenarioStep::Result::Passed ? 1 : 0;
        for (size_t i = 0; i < means.size(); ++i) {
            double value = 0.0;
            std::string error;
            // A value that cannot be read ends the repeat, since leaving the round out would shift
            // the mean.
            if (!ReadMeasure(context, means[i]["of"], value, error))
                return Broken(fmt::format("round {}: {}", round + 1, error));
            sums[i] += value;
        }
    }
    std::vector<std::string> wrong;
    for (size_t i = 0; i < shares.size(); ++i) {
        // The cast avoids whole-number division, which would make 3 of 4 rounds 0 instead of 0.75.
        // `times` is at least 1 by the check, so it can be divided by.
        double share = static_cast<double>(held[i]) / times;
        double wanted = shares[i]["is"].get<double>();
        // The tolerance is an absolute distance from the wanted share. With "is" 0.5 and a
        // tolerance of 0.05, 53 of 100 rounds pass and 56 do not.
        if (std::fabs(share - wanted) > shares[i]["tolerance"].get<double>())
            wrong.push_back(fmt::format("{} held in {} of {} rounds ({:.3f}), not {} ± {}",
                                        ScenarioStep::Brief(shares[i]["of"], 60), held[i], times,
                                        share, wanted, shares[i]["tolerance"].get<double>()));
    }
    for (size_t i = 0; i < means.size(); ++i) {
        double mean = sums[i] / times;
        double wanted = means[i]["is"].get<double>();
        // Absolute as well, in the units of the value itself and not as a part of it.
        if (std::fabs(mean - wanted) > means[i]["tolerance"].get<double>())
            wrong.push_back(fmt::format("the mean of {} over {} rounds is {:.4f}, not {} ± {}",
                                        ScenarioStep::Brief(means[i]["of"], 60), times, mean,
                                        wanted, means[i]["tolerance"].get<double>()));
    }
    // Shares and means have all been compared by now, so a failure lists each one that is off.
    if (wrong.empty())
        return Passed();
    return Failed(fmt::format("{}", fmt::join(wrong, "; ")));
}

}  // namespace

const std::vector<ScenarioVerb>& ObjectVerbs() {
    // Each check stands beside the run that depends on it. Pairing a run with a looser check would
    // let it dereference names that nobody has looked up.
    static const std::vector<ScenarioVerb> verbs = {
        {"setField", false, {}, CheckSetField, RunSetField},
        {"activate", false, {}, CheckActivate, RunActivate},
        {"enable", false, {}, CheckEnable, RunEnable},
        {"destroy", false, {}, CheckDestroy, RunDestroy},
        {"load", false, {}, CheckLoad, RunLoad},
        {"advanceUntil", false, {}, CheckAdvanceUntil, RunAdvanceUntil},
        {"repeat", false, {}, CheckRepeat, RunRepeat},
        {"expectField", true, {}, CheckExpectField, RunExpectField},
        {"expectCount", true, {}, CheckExpectCount, RunExpectCount},
    };
    return verbs;
}

}  // namespace mirewind::scenario
