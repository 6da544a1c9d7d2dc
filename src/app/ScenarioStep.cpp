/*
 * Turns one JSON object of a scenario into a step and carries it out against a running game. Parse
 * finds the step's single verb in tables of name, argument list, check function and run function,
 * refuses stray members, and runs the check; Run later hands the same JSON to the verb's run
 * function. Because the check has already passed, the run functions read members without testing
 * their shape again. Actions end in Done, or in Broken when they cannot be carried out, while the
 * expectations here end in Passed or Failed. Some actions only queue input and need frames stepped
 * by a later step, while others step frames themselves.
 */
#include "app/ScenarioStep.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ScenarioContext.h"
#include "app/ScenarioVerb.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputQueue.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/ActionListAsset.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/GameVariable.h"
#include "platform/framework/InputFunctions.h"
#include "platform/framework/Languages.h"
#include "platform/framework/Variables.h"
#include "platform/touch/TouchButton.h"
#include "platform/touch/TouchControls.h"

namespace mirewind {

using nlohmann::json;
using Outcome = ScenarioStep::Outcome;
using Result = ScenarioStep::Result;

namespace scenario {
namespace {

// ---- advance

std::string CheckAdvance(const json& step) {
    // Indexing a const JSON object with a missing key is undefined behaviour. It is allowed here
    // because Parse reaches a check only after finding the verb's own key in the step.
    const json& a = step["advance"];
    if (auto e = CheckMembers(a, "advance", {"frames", "seconds"}, {}); !e.empty())
        return e;
    // One size test covers both mistakes: {} has size 0, and {"frames": 2, "seconds": 1} has size
    // 2.
    if (a.size() != 1)
        return "\"advance\" takes either \"frames\" or \"seconds\"";
    if (a.contains("frames") && !IsCount(a["frames"]))
        return Expected("frames", "a whole number, 0 or more", a["frames"]);
    if (a.contains("seconds") && !(a["seconds"].is_number() && a["seconds"].get<double>() >= 0))
        return Expected("seconds", "a number, 0 or more", a["seconds"]);
    return {};
}

Outcome RunAdvance(const json& step, ScenarioContext& context) {
    const json& a = step["advance"];
    engine::Runtime& runtime = context.runtime();
    if (a.contains("frames")) {
        runtime.Run(a["frames"].get<int>());
        return Done();
    }
    double seconds = a["seconds"].get<double>();
    // The frame count is worked out and compared as a double, so a huge value is caught before it
    // becomes an int. With a frame time of 0.02, 10 seconds come to 500 frames and pass, while
    // 50000000 seconds come to 2500000000 frames, above INT_MAX, and break the step.
    if (seconds / runtime.GetTime().FrameTime() >= static_cast<double>(INT_MAX))
        return Broken(fmt::format("{} seconds are more frames than a run can step", seconds));
    runtime.RunSeconds(static_cast<float>(seconds));
    return Done();
}

// ---- press

std::string CheckPress(const json& step) {
    return CheckName(step, "press", "an object path or name");
}

// Done here means only that the click was queued. No frame is stepped, so a scenario has to
// advance before it can expect anything the button's handlers do.
Outcome RunPress(const json& step, ScenarioContext& context) {
    engine::GameObject* object = Find(context, step, "press");
    if (!object)
        return Broken(NoObject(step, "press"));
    auto* button = object->GetComponent<engine::Button>();
    if (!button)
        return Broken(Quote(Str(step, "press")) + " has no Button");
    // The id goes into the messages so that a reader can tell which object the lookup settled on,
    // which the path or name in the step may not make clear.
    const std::string id = " (id " + button->Id().ToString() + ")";
    // Both conditions are judged now, at the time of the step, and each has its own message, so a
    // button that is switched off can be told from one that merely refuses clicks.
    if (!button->Interactable())
        return Broken("button " + Quote(Str(step, "press")) + " is not interactable" + id);
    if (!button->IsActiveAndEnabled())
        return Broken("button " + Quote(Str(step, "press")) + " is disabled or not active" + id);
    // Its handlers run at the input point of the next frame.
    context.runtime().Service<engine::InputQueue>().Click(button->Id());
    return Done();
}

// ---- call

// Mirrors the conversions messages make, without the lossy ones: a scenario that passes 2.5 to
// an operation taking an int has a mistake in it.
bool Accepts(engine::ValueKind wanted, engine::ValueKind given) {
    using K = engine::ValueKind;
    // An Int operation takes true or 3 but refuses 2.5, and a Float one takes 3 or 2.5 but refuses
    // true. Other kinds must match exactly, and that includes the kind of a default Value, which
    // is what RunCall passes when the step gives no argument.
    switch (wanted) {
        case K::Int:
            return given == K::Int || given == K::Bool;
        case K::Float:
            return given == K::Int || given == K::Float;
        case K::Bool:
            return given == K::Bool || given == K::Int;
        default:
            return given == wanted;
    }
}

// The "expect" member is deliberately left unchecked, since an operation may answer with different
// kinds of value; RunCall compares it with whatever comes back.
std::string CheckCall(const json& step) {
    if (auto e = CheckName(step, "call", "an object path or name"); !e.empty())
        return e;
    if (!step.contains("operation"))
        return "a \"call\" step needs \"operation\"";
    if (auto e = CheckName(step, "operation", "an operation name"); !e.empty())
        return e;
    if (step.contains("argument") && step.contains("arguments"))
        return "a \"call\" step takes \"argument\" or \"arguments\", not both";
    if (auto it = step.find("argument"); it != step.end())
        return CheckValue(*it, "argument");
    if (auto it = step.find("arguments"); it != step.end()) {
        // The array test comes first because size() of an object counts its members. An empty list
        // is accepted and means the same as giving no argument, and the loop below therefore runs
        // at most once.
        if (!it->is_array() || it->size() > 1)
            return Expected("arguments", "a list of at most one value (an operation takes one)",
                            *it);
        for (const auto& a : *it)
            if (auto e = CheckValue(a, "arguments"); !e.empty())
                return e;
    }
    return {};
}

// Works in three stages: resolve the object and the argument, check the operation on the object's
// components, then either send a message or ask one component for its answer. Nothing in the game
// is called until all the checks have passed, so a Broken result leaves the operation unrun.
Outcome RunCall(const json& step, ScenarioContext& context) {
    engine::GameObject* object = Find(context, step, "call");
    if (!object)
        return Broken(NoObject(step, "call"));
    const std::string& operation = Str(step, "operation");
    // Stays default-constructed when the step gives no argument. Its kind is still compared with
    // what the operation wants, so leaving out a needed argument breaks the step.
    engine::Value argument;
    const json* given = nullptr;
    if (auto it = step.find("argument"); it != step.end())
        given = &*it;
    else if (auto list = step.find("arguments"); list != step.end() && !list->empty())
        given = &list->front();
    // ToValue reports failure through the error string, not through its result, so the string has
    // to be tested before the value is used.
    if (given) {
        std::string error;
        argument = ToValue(context, *given, error);
        if (!error.empty())
            return Broken(error);
    }
    engine::Component* answering = nullptr;
    const engine::OperationInfo* answer = nullptr;
    bool found = false;
    // The loop does not stop at the first match, because the argument has to suit each component
    // that has the operation. If one takes an Int and a later one a String, an argument of 3
    // breaks the step although the first would accept it.
    for (const auto& component : object->Components()) {
        const engine::OperationInfo* op = component->Type().FindOperation(operation);
        if (!op)
            continue;
        found = true;
        if (!Accepts(op->argument, engine::KindOf(argument)))
            return Broken(fmt::format("{}.{} takes {}, the step gives {}", component->Type().Name(),
                                      operation, engine::ValueKindName(op->argument),
                                      engine::ValueKindName(engine::KindOf(argument))));
        // The first component whose operation has an evaluate function is the one asked. Later
        // ones are still checked for the argument but do not replace it.
        if (!answering && op->evaluate) {
            answering = component.get();
            answer = op;
        }
    }
    if (!found)
        return Broken(fmt::format("no component of {} has an operation {}",
                                  Quote(Str(step, "call")), Quote(operation)));
    // Tested after the component search, so a misspelt operation on an inactive object is reported
    // as the misspelling, not as inactivity.
    if (!object->ActiveInHierarchy())
        return Broken(Quote(Str(step, "call")) + " is not active");
    // "expect" decides how the operation is invoked, not just whether its result is looked at.
    // Without it the whole object gets a message; with it no message is sent and a single
    // component is evaluated.
    auto expected = step.find("expect");
    if (expected == step.end()) {
        object->SendMessage(operation, argument);
        return Done();
    }
    // The value is asked of the one component that answers, as code calling it would.
    if (!answering)
        return Broken(fmt::format("{} answers nothing, so a step cannot expect a value of it",
                                  Quote(operation)));
    // The answer is turned into JSON first, so that Matches and the failure message both work on
    // the same form as the step's own "expect" value.
    json found_value = FromValue(answer->evaluate(*answering, argument));
    if (Matches(*expected, found_value))
        return Passed();
    return Failed(fmt::format("expected {}.{} to answer {}, it answered {}",
                              answering->Type().Name(), operation, ScenarioStep::Brief(*expected),
                              ScenarioStep::Brief(found_value)));
}

// ---- run, runAsset

std::string CheckRun(const json& step) {
    return CheckName(step, "run", "the path or name of an object with a Cutscene");
}

// Interact is called directly and no frame is stepped afterwards, so whatever the cutscene does
// over time needs a later step that advances.
Outcome RunRun(const json& step, ScenarioContext& context) {
    engine::GameObject* object = Find(context, step, "run");
    if (!object)
        return Broken(NoObject(step, "run"));
    auto* cutscene = object->GetComponent<framework::Cutscene>();
    if (!cutscene)
        return Broken(Quote(Str(step, "run")) + " has no Cutscene");
    cutscene->Interact();
    return Done();
}

std::string CheckRunAsset(const json& step) {
    if (auto e = CheckName(step, "runAsset", "an action-list asset name"); !e.empty())
        return e;
    if (step.contains("object"))
        return CheckName(step, "object", "an object path or name");
    return {};
}

// The "object" member is optional, and the runner gets a null object when it is absent. An object
// that is named but cannot be found breaks the step instead of falling back to null, so a typing
// mistake does not run the list without its object.
Outcome RunRunAsset(const json& step, ScenarioContext& context) {
    const std::string& name = Str(step, "runAsset");
    auto asset = context.runtime().Assets().Find<framework::ActionListAsset>(name);
    if (!asset)
        return Broken("no action-list asset " + Quote(name));
    engine::GameObject* object = nullptr;
    if (step.contains("object")) {
        object = Find(context, step, "object");
        if (!object)
            return Broken(NoObject(step, "object"));
    }
    context.runtime().Service<framework::ActionRunner>().RunAsset(asset.get(), object);
    return Done();
}

// ---- spawn

std::string CheckSpawn(const json& step) {
    if (auto e = CheckName(step, "spawn", "a template name"); !e.empty())
        return e;
    if (!step.contains("position"))
        return {};
    // The array and size tests come before all_of, so that an object holding three numbers is not
    // mistaken for a position.
    const json& p = step["position"];
    if (!p.is_array() || p.size() != 3 ||
        !std::all_of(p.begin(), p.end(), [](const json& n) { return n.is_number(); }))
        return Expected("position", "[x, y, z]", p);
    return {};
}

// Without "position" the copy is placed at the origin. The rotation passed is the identity, since
// the glm::quat constructor takes w first.
Outcome RunSpawn(const json& step, ScenarioContext& context) {
    const std::string& name = Str(step, "spawn");
    std::shared_ptr<engine::GameObject> source = context.runtime().Loader().Template(name);
    if (!source)
        return Broken("template " + Quote(name) + " could not be loaded");
    glm::vec3 at(0.0f);
    if (step.contains("position"))
        for (glm::length_t i = 0; i < 3; ++i)
            at[i] = step["position"][static_cast<size_t>(i)].get<float>();
    context.runtime().GetWorld().Instantiate(*source, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    return Done();
}

// ---- set, expect

struct VariableKind {
    // Ties a member name of the step to a variable type. The article is the wording for messages,
    // such as "an integer", kept whole so that no code has to choose between "a" and "an".
    std::string_view key;
    framework::VariableType type;
    std::string_view article;
};
constexpr std::array<VariableKind, 4> kVariableKinds = {{
    {"int", framework::VariableType::Integer, "an integer"},
    {"bool", framework::VariableType::Boolean, "a boolean"},
    {"string", framework::VariableType::String, "a string"},
    {"float", framework::VariableType::Float, "a float"},
}};

// The fallback is worded to fit the sentence in Mismatch, where it reads "is an unknown kind of
// variable". It is reached when a game variable has a type the table does not list.
std::string_view Article(framework::VariableType type) {
    for (const auto& k : kVariableKinds)
        if (k.type == type)
            return k.article;
    return "an unknown kind of";
}

// A "set" or "expect" argument: {"global"|"local": ID, "int"|"bool"|"string"|"float": value,
// "language": N (strings only)}.
struct VariableStep {
    // Chooses between the two ID spaces: global 5 and local 5 are different variables, found
    // through different lookups.
    bool global = true;
    int id = 0;
    // Points into kVariableKinds, which lives as long as the program. It is null until
    // ReadVariable meets a value member.
    const VariableKind* kind = nullptr;
    // Points into the step's JSON and does not own it, so a VariableStep must not outlive the step
    // it was read from.
    const json* value = nullptr;
    // -1 means that the step names no language; LanguageOf then uses the game's current one.
    int language = -1;

    std::string Name() const { return fmt::format("{} {}", global ? "global" : "local", id); }
};

// Serves both the checks and the run functions. It returns an empty string on success and an error
// text otherwise, in which case `out` may be half filled. RunSet and RunExpect ignore the result
// because the same JSON already passed in the check.
std::string ReadVariable(const json& j, std::string_view verb, VariableStep& out) {
    if (auto e = CheckMembers(
            j, verb, {"global", "local", "int", "bool", "string", "float", "language"}, {});
        !e.empty())
        return e;
    bool global = j.contains("global");
    // The two flags are equal when both members are present or both are missing, so one comparison
    // refuses either case.
    if (global == j.contains("local"))
        return fmt::format("\"{}\" names either \"global\" or \"local\"", verb);
    out.global = global;
    const json& id = j[global ? "global" : "local"];
    if (!IsCount(id))
        return Expected(global ? "global" : "local", "a variable ID, 0 or more", id);
    out.id = id.get<int>();
    // Counting goes on through all the kinds instead of stopping at the first, so that {"int": 1,
    // "bool": true} is refused. Once the count is known to be 1, `kind` and `value` are certain to
    // be set and the code below can dereference them.
    int kinds = 0;
    for (const auto& k : kVariableKinds) {
        if (auto it = j.find(k.key); it != j.end()) {
            ++kinds;
            out.kind = &k;
            out.value = &*it;
        }
    }
    if (kinds != 1)
        return fmt::format("\"{}\" takes one value: \"int\", \"bool\", \"string\" or \"float\"",
                           verb);
    const json& v = *out.value;
    bool fits = false;
    // The value has to fit the named kind without conversion: "bool" refuses 1, and "string"
    // refuses 5. "float" takes any JSON number, so 3 is as good as 3.0.
    switch (out.kind->type) {
        case framework::VariableType::Integer:
            fits = IsInt(v);
            break;
        case framework::VariableType::Boolean:
            fits = v.is_boolean();
            break;
        case framework::VariableType::String:
            fits = v.is_string();
            break;
        case framework::VariableType::Float:
            fits = v.is_number();
            break;
    }
    if (!fits)
        return Expected(out.kind->key, out.kind->article, v);
    // Handled last because it depends on the kind already found: a language makes sense only for
    // strings, which are read and written per language.
    if (auto it = j.find("language"); it != j.end()) {
        if (out.kind->type != framework::VariableType::String)
            return "\"language\" goes with \"string\" only";
        if (!IsInt(*it) || !framework::Languages::IsValid(it->get<int>()))
            return Expected("language", "a language number (0 Japanese, 1 English)", *it);
        out.language = it->get<int>();
    }
    return {};
}

// Only the error text matters here. The filled VariableStep is thrown away, and RunSet reads the
// JSON again, so no pointers into the step have to be kept.
std::string CheckSet(const json& step) {
    VariableStep v;
    return ReadVariable(step["set"], "set", v);
}

std::string CheckExpect(const json& step) {
    VariableStep v;
    return ReadVariable(step["expect"], "expect", v);
}

// The current language is looked up when the step runs, not when it is parsed, so a language
// change made earlier in the scenario takes effect.
int LanguageOf(engine::Runtime& runtime, const VariableStep& v) {
    return v.language >= 0 ? v.language : runtime.Service<framework::Languages>().CurrentLanguage();
}

// Formats by the slot's own type. For strings it uses the same language as the comparison in
// RunExpect, so the value shown in a failure is the one that was compared.
std::string Show(engine::Runtime& runtime, const framework::GameVariable& slot,
                 const VariableStep& v) {
    switch (slot.type) {
        case framework::VariableType::Integer:
            return std::to_string(slot.GetInteger());
        case framework::VariableType::Boolean:
            return slot.GetBool() ? "true" : "false";
        case framework::VariableType::String:
            return Quote(slot.GetString(LanguageOf(runtime, v)));
        case framework::VariableType::Float:
            return fmt::format("{}", slot.GetFloat());
    }
    return "?";
}

// Gives messages such as: global 3 ("Door") is an integer variable, not a string. Both RunSet and
// RunExpect use it, the first for a Broken outcome and the second for a Failed one.
std::string Mismatch(const framework::GameVariable& slot, const VariableStep& v) {
    return fmt::format("{} (\"{}\") is {} variable, not {}", v.Name(), slot.label,
                       Article(slot.type), v.kind->article);
}

// A missing variable or a wrong type is Broken here, whereas RunExpect reports the same conditions
// as Failed.
Outcome RunSet(const json& step, ScenarioContext& context) {
    engine::Runtime& runtime = context.runtime();
    VariableStep v;
    ReadVariable(step["set"], "set", v);
    auto& variables = runtime.Service<framework::Variables>();
    framework::GameVariable* slot = v.global ? variables.FindGlobal(v.id) : variables.Local(v.id);
    if (!slot)
        return Broken("no " + v.Name() + " variable");
    // The types must be equal, with no widening: giving "int" for a float variable breaks the
    // step. The switch below relies on this, because it picks the JSON getter by the slot's type
    // while ReadVariable checked the value against the step's kind.
    if (slot->type != v.kind->type)
        return Broken(Mismatch(*slot, v));
    const json& value = *v.value;
    switch (slot->type) {
        case framework::VariableType::Integer:
            slot->SetInteger(value.get<int>());
            break;
        case framework::VariableType::Boolean:
            slot->SetBool(value.get<bool>());
            break;
        case framework::VariableType::String:
            slot->SetString(value.get<std::string>(), LanguageOf(runtime, v));
            break;
        case framework::VariableType::Float:
            slot->SetFloat(value.get<float>());
            break;
    }
    // RunExpect refreshes a global from its linked store before reading it, so a value that was
    // set but not pushed could be replaced by the old one at the next refresh. Locals are not
    // refreshed there and need no push.
    if (v.global)
        slot->Push();
    return Done();
}

// The order matters: find the slot, refresh it if global, check its type, then compare. The
// failure message reads the slot again through Show, so it reports the refreshed value.
Outcome RunExpect(const json& step, ScenarioContext& context) {
    engine::Runtime& runtime = context.runtime();
    VariableStep v;
    ReadVariable(step["expect"], "expect", v);
    auto& variables = runtime.Service<framework::Variables>();
    framework::GameVariable* slot = v.global ? variables.FindGlobal(v.id) : variables.Local(v.id);
    if (!slot)
        return Failed("no " + v.Name() + " variable");
    // As the game's reads do, a global takes its linked store's value first.
    if (v.global)
        slot->Refresh();
    if (slot->type != v.kind->type)
        return Failed(Mismatch(*slot, v));
    const json& value = *v.value;
    bool held = false;
    switch (slot->type) {
        case framework::VariableType::Integer:
            held = slot->GetInteger() == value.get<int>();
            break;
        case framework::VariableType::Boolean:
            held = slot->GetBool() == value.get<bool>();
            break;
        case framework::VariableType::String:
            held = slot->GetString(LanguageOf(runtime, v)) == value.get_ref<const std::string&>();
            break;
        case framework::VariableType::Float:
            // A float of 0.1 widens to about 0.1000000015 as a JSON double and so is not equal to
            // the step's 0.1. The comparison is therefore left to Matches, which also judges the
            // answers of a "call" step.
            held = Matches(value, json(slot->GetFloat()));
            break;
    }
    if (held)
        return Passed();
    return Failed(
        fmt::format("expected {} = {}, found {}", v.Name(), value.dump(), Show(runtime, *slot, v)));
}

// ---- queue

// A queued draw: a value, or {"value": v, "between": [a, b]} for a draw that must ask for
// those bounds.
bool IsQueuedDraw(const json& d, bool whole) {
    // `whole` selects the rule for the value and for both bounds, so one function serves the
    // integer and the float list.
    auto isValue = [whole](const json& v) { return whole ? IsInt(v) : v.is_number(); };
    if (isValue(d))
        return true;
    // Two members in all, with both names present, means that there is nothing else in the object.
    // A third member, perhaps a misspelt one, is refused and not ignored.
    if (!d.is_object() || !d.contains("value") || !d.contains("between") || d.size() != 2)
        return false;
    // Only the shape is checked: {"value": 4, "between": [1, 6]} passes as a whole draw. The array
    // and size tests must come before the indexing, which relies on both elements being there.
    const json& between = d["between"];
    return isValue(d["value"]) && between.is_array() && between.size() == 2 &&
           isValue(between[0]) && isValue(between[1]);
}

std::string CheckQueue(const json& step) {
    const json& q = step["queue"];
    if (auto e = CheckMembers(q, "queue", {"ints", "floats", "points"}, {}); !e.empty())
        return e;
    // An object without any list is refused, yet an empty list such as {"ints": []} passes,
    // because all_of is true for no elements; it simply queues nothing.
    if (q.empty())
        return "\"queue\" needs \"ints\", \"floats\" or \"points\"";
    if (auto it = q.find("ints"); it != q.end())
        if (!it->is_array() || !std::all_of(it->begin(), it->end(),
                                            [](const json& d) { return IsQueuedDraw(d, true); }))
            return Expected("ints",
                            "a list of whole numbers or {\"value\": n, \"between\": [a, b]}", *it);
    if (auto it = q.find("floats"); it != q.end())
        if (!it->is_array() || !std::all_of(it->begin(), it->end(),
                                            [](const json& d) { return IsQueuedDraw(d, false); }))
            return Expected("floats", "a list of numbers or {\"value\": x, \"between\": [a, b]}",
                            *it);
    if (auto it = q.find("points"); it != q.end()) {
        auto isPoint = [](const json& p) {
            return p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number();
        };
        if (!it->is_array() || !std::all_of(it->begin(), it->end(), isPoint))
            return Expected("points", "a list of [x, y] pairs", *it);
    }
    return {};
}

// Each list is queued in the order written, so the first entry is handed over first. Ints, floats
// and points go through separate calls, and the order of the three members in the JSON has no
// influence.
Outcome RunQueue(const json& step, ScenarioContext& context) {
    const json& q = step["queue"];
    engine::Random& random = context.runtime().GetRandom();
    if (auto it = q.find("ints"); it != q.end())
        for (const auto& i : *it) {
            // The object form passes the value together with the bounds the draw must ask for; the
            // plain form passes the value alone and puts no condition on the draw.
            if (i.is_object())
                random.QueueInt(i["value"].get<int>(), i["between"][0].get<int>(),
                                i["between"][1].get<int>());
            else
                random.QueueInt(i.get<int>());
        }
    if (auto it = q.find("floats"); it != q.end())
        for (const auto& f : *it) {
            if (f.is_object())
                random.QueueFloat(f["value"].get<float>(), f["between"][0].get<float>(),
                                  f["between"][1].get<float>());
            else
                random.QueueFloat(f.get<float>());
        }
    if (auto it = q.find("points"); it != q.end())
        for (const auto& p : *it)
            random.QueuePoint({p[0].get<float>(), p[1].get<float>()});
    return Done();
}

// ---- expectText, expectActive

std::string CheckExpectText(const json& step) {
    const json& a = step["expectText"];
    if (auto e = CheckMembers(a, "expectText", {"object", "text"}, {"object", "text"}); !e.empty())
        return e;
    if (auto e = CheckName(a, "object", "an object path or name"); !e.empty())
        return e;
    return a["text"].is_string() ? std::string() : Expected("text", "a string", a["text"]);
}

// A missing object or a missing Text is Failed, not Broken, because it counts as the expectation
// not being met. The text must be equal as a whole, including case and spaces.
Outcome RunExpectText(const json& step, ScenarioContext& context) {
    const json& a = step["expectText"];
    engine::GameObject* object = Find(context, a, "object");
    if (!object)
        return Failed(NoObject(a, "object"));
    auto* text = object->GetComponent<engine::Text>();
    if (!text)
        return Failed(Quote(Str(a, "object")) + " has no Text");
    const std::string& wanted = Str(a, "text");
    if (text->GetText() == wanted)
        return Passed();
    return Failed(fmt::format("expected the text of {} to be {}, found {}", Quote(Str(a, "object")),
                              Quote(wanted), Quote(text->GetText())));
}

std::string CheckExpectActive(const json& step) {
    return CheckObjectActive(step, "expectActive");
}

Outcome RunExpectActive(const json& step, ScenarioContext& context) {
    const json& a = step["expectActive"];
    engine::GameObject* object = Find(context, a, "object");
    // A missing object counts as not active. So {"active": false} passes both for an inactive
    // object and for one that does not exist, and the "missing" wording below can appear only when
    // the step wanted it active.
    bool wanted = a["active"].get<bool>();
    bool active = object && object->ActiveInHierarchy();
    if (active == wanted)
        return Passed();
    return Failed(fmt::format(
        "expected {} to be {}, it is {}", Quote(Str(a, "object")), wanted ? "active" : "not active",
        object ? (active ? "active" : "not active") + (" (id " + object->Id().ToString() + ")")
               : "missing"));
}

// ---- expectLog, expectNoLog

std::optional<engine::LogLevel> ParseLevel(const json& j) {
    // Compares the JSON value itself with each level's name. A value that is not a string equals
    // none of them, so a level of 2 gives nullopt and CheckLog needs no separate type test.
    for (auto level : {engine::LogLevel::Info, engine::LogLevel::Warning, engine::LogLevel::Error})
        if (j == engine::LogLevelName(level))
            return level;
    return std::nullopt;
}

// Shared by both log verbs; `verb` is used in messages and to forbid "count" for "expectNoLog",
// whose count is by its nature zero.
std::string CheckLog(const json& a, std::string_view verb) {
    if (auto e = CheckMembers(a, verb, {"level", "text", "count", "exact", "since"}, {"text"});
        !e.empty())
        return e;
    if (!a["text"].is_string())
        return Expected("text", "a string", a["text"]);
    if (a.contains("level") && !ParseLevel(a["level"]))
        return Expected("level", "\"info\", \"warning\" or \"error\"", a["level"]);
    if (a.contains("count") && (verb == "expectNoLog" || !IsCount(a["count"])))
        return verb == "expectNoLog" ? "\"expectNoLog\" takes no \"count\""
                                     : Expected("count", "a whole number, 0 or more", a["count"]);
    if (a.contains("exact") && !a["exact"].is_boolean())
        return Expected("exact", "true or false", a["exact"]);
    // Only the form of the label is checked here, since a single step knows nothing of the others.
    // It is looked up when the step runs, in MatchingLines.
    if (a.contains("since"))
        return CheckName(a, "since", "the label of an earlier step");
    return {};
}

std::string CheckExpectLog(const json& step) {
    return CheckLog(step["expectLog"], "expectLog");
}

std::string CheckExpectNoLog(const json& step) {
    return CheckLog(step["expectNoLog"], "expectNoLog");
}

// The lines since the scenario started (or since the labelled step began) that match the
// level (any, if none given) and contain the text, or are the text when "exact".
std::vector<engine::LogLine> MatchingLines(const json& a, ScenarioContext& context) {
    // Left empty when the step names no level, which the filter below takes as a match for any
    // level.
    std::optional<engine::LogLevel> level;
    if (a.contains("level"))
        level = ParseLevel(a["level"]);
    const std::string& text = Str(a, "text");
    bool exact = a.value("exact", false);
    // An index into the log lines, not a time. If nothing has been logged since the labelled step
    // began, the index equals the number of lines and the loop does not run.
    size_t from = a.contains("since") ? context.LogMark(Str(a, "since")) : 0;
    std::vector<engine::LogLine> lines = context.LogLines();
    std::vector<engine::LogLine> found;
    for (size_t i = from; i < lines.size(); ++i) {
        const auto& line = lines[i];
        // Text matching is case-sensitive. Without "exact", "door" is found in "the door opened";
        // with it, only a line that reads "door" and nothing more matches.
        if ((!level || line.level == *level) &&
            (exact ? line.text == text : line.text.find(text) != std::string::npos))
            found.push_back(line);
    }
    return found;
}

// "warning line containing \"x\" since \"open\"", with the article when `article` is set.
std::string LineDescription(const json& a, bool article) {
    // The article follows the first letter of the level: "error" and "info" take "an", while
    // "warning" takes "a", as does the bare word "line" when no level is given.
    std::string level = a.contains("level") ? Str(a, "level") + " " : std::string();
    std::string lead = !article                                             ? ""
                       : (level.starts_with('e') || level.starts_with('i')) ? "an "
                                                                            : "a ";
    std::string since = a.contains("since") ? " since step " + Quote(Str(a, "since")) : "";
    return fmt::format("{}{}line {} {}{}", lead, level,
                       a.value("exact", false) ? "reading" : "containing", Quote(Str(a, "text")),
                       since);
}

// With "count" the number of matches must be exact, so too many fail just as too few do, and a
// count of 0 demands that there be none. Without it one match or more is enough. The log is judged
// as it stands, with no frames stepped to wait for a line.
Outcome RunExpectLog(const json& step, ScenarioContext& context) {
    const json& a = step["expectLog"];
    auto lines = MatchingLines(a, context);
    if (a.contains("count")) {
        size_t wanted = a["count"].get<size_t>();
        if (lines.size() == wanted)
            return Passed();
        std::string what = LineDescription(a, false);
        // Makes the plural by inserting after the first "line". In "warning line containing" it is
        // found at 8, so the "s" goes in at 12. The level words in front do not contain "line", so
        // the first hit is the right one even when the searched text has that word too.
        if (wanted != 1)
            what.insert(what.find("line") + 4, "s");
        return Failed(fmt::format("expected {} {}, found {}", wanted, what, lines.size()));
    }
    if (!lines.empty())
        return Passed();
    return Failed("expected " + LineDescription(a, true) + ", none was logged");
}

Outcome RunExpectNoLog(const json& step, ScenarioContext& context) {
    const json& a = step["expectNoLog"];
    auto lines = MatchingLines(a, context);
    if (lines.empty())
        return Passed();
    // Quotes only the first, and so earliest listed, match. front() is allowed here because the
    // empty case has already returned.
    return Failed(fmt::format("expected no {}, found [{}] {}", LineDescription(a, false),
                              engine::LogLevelName(lines.front().level), lines.front().text));
}

// ---- expectScene

std::string CheckExpectScene(const json& step) {
    return CheckName(step, "expectScene", "a scene name");
}

Outcome RunExpectScene(const json& step, ScenarioContext& context) {
    std::string active = context.runtime().Scenes().ActiveSceneName();
    if (active == Str(step, "expectScene"))
        return Passed();
    return Failed(
        fmt::format("expected scene {}, found {}", Quote(Str(step, "expectScene")), Quote(active)));
}

// ---- device

constexpr std::array<std::pair<std::string_view, engine::NetworkReachability>, 3> kNetworks = {{
    {"none", engine::NetworkReachability::NotReachable},
    {"carrier", engine::NetworkReachability::ReachableViaCarrier},
    {"wifi", engine::NetworkReachability::ReachableViaLocalArea},
}};

std::string CheckDevice(const json& step) {
    const json& d = step["device"];
    if (auto e =
            CheckMembers(d, "device", {"language", "culture", "network", "screen", "safeArea"}, {});
        !e.empty())
        return e;
    if (d.empty())
        return "\"device\" needs \"language\", \"culture\", \"network\", \"screen\" or "
               "\"safeArea\"";
    // Checks for a list of exactly n numbers. With `whole` each must be a count above 0, and
    // IsCount runs before get<int> so that a string or a fraction is never converted. The screen
    // size uses that strict form, while the safe area may hold fractions and zeros.
    auto numbers = [](const json& j, size_t n, bool whole) {
        return j.is_array() && j.size() == n && std::all_of(j.begin(), j.end(), [&](const json& v) {
                   return whole ? IsCount(v) && v.get<int>() > 0 : v.is_number();
               });
    };
    if (d.contains("screen") && !numbers(d["screen"], 2, true))
        return Expected("screen", "[width, height] in pixels, above 0", d["screen"]);
    if (d.contains("safeArea") && !numbers(d["safeArea"], 4, false))
        return Expected("safeArea", "[x, y, width, height] in pixels", d["safeArea"]);
    if (d.contains("language")) {
        if (!d["language"].is_string())
            return Expected("language", "a language name", d["language"]);
        const std::string& name = Str(d, "language");
        // Unknown is what ParseLanguage gives for a name it does not recognise, but "Unknown" is
        // also a value a scenario may set on purpose. Comparing the name itself tells the two
        // apart.
        if (engine::Device::ParseLanguage(name) == engine::SystemLanguage::Unknown &&
            name != "Unknown")
            return "unknown device language " + Quote(name);
    }
    if (d.contains("culture") && !IsName(d["culture"]))
        return Expected("culture", "a culture such as \"en-US\"", d["culture"]);
    if (d.contains("network") &&
        std::none_of(kNetworks.begin(), kNetworks.end(),
                     [&](const auto& n) { return d["network"] == n.first; }))
        return Expected("network", "\"none\", \"carrier\" or \"wifi\"", d["network"]);
    return {};
}

// Members that are absent leave the device's setting as it was, so steps can change one thing at a
// time. The order of the calls is fixed by the code and does not follow the order in the JSON.
Outcome RunDevice(const json& step, ScenarioContext& context) {
    const json& d = step["device"];
    engine::Device& device = context.runtime().GetDevice();
    if (d.contains("language"))
        device.SetLanguage(engine::Device::ParseLanguage(Str(d, "language")));
    if (d.contains("culture"))
        device.SetCulture(Str(d, "culture"));
    if (d.contains("network"))
        for (const auto& [name, reach] : kNetworks)
            if (d["network"] == name)
                device.SetReachability(reach);
    if (d.contains("screen"))
        device.SetScreenSize(d["screen"][0].get<int>(), d["screen"][1].get<int>());
    if (d.contains("safeArea")) {
        const json& a = d["safeArea"];
        device.SetSafeArea(
            {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()});
    }
    return Done();
}

// ---- key, touch, hold

// Input is sampled at the start of a frame, so a press that no frame sees never happened:
// these steps step the frames the input is down for and let go after them, and the frame
// after that sees it go up.
std::string CheckKey(const json& step) {
    return CheckName(step, "key", "a key name");
}

std::string CheckTouch(const json& step) {
    return CheckName(step, "touch", "a touch button name");
}

std::string CheckHold(const json& step) {
    const json& h = step["hold"];
    if (auto e = CheckMembers(h, "hold", {"key", "touch", "frames"}, {"frames"}); !e.empty())
        return e;
    // Equal flags mean both or neither were given; after this test, "touch" can be assumed
    // wherever "key" is absent, as RunHold does.
    if (h.contains("key") == h.contains("touch"))
        return "\"hold\" names either \"key\" or \"touch\"";
    if (auto e = CheckName(h, h.contains("key") ? "key" : "touch", "a key or button name");
        !e.empty())
        return e;
    // 0 is refused because the press and the release would be queued with no frame between them,
    // so no frame would see the input held.
    if (!IsCount(h["frames"]) || h["frames"].get<int>() == 0)
        return Expected("frames", "a whole number, 1 or more", h["frames"]);
    return {};
}

// The press must be queued before Run and the release after it. With 3 frames, all three are
// stepped with the key down, and the release then waits in the queue until a later step runs a
// frame.
Outcome HoldKey(ScenarioContext& context, const std::string& key, int frames) {
    auto& input = context.runtime().Service<engine::InputQueue>();
    input.Key(key, true);
    context.runtime().Run(frames);
    input.Key(key, false);
    return Done();
}

Outcome HoldTouch(ScenarioContext& context, const std::string& name, int frames) {
    auto& controls = context.runtime().Service<touch::TouchControls>();
    touch::TouchButton* button = controls.FindButton(name);
    if (!button)
        return Broken("no touch button " + Quote(name));
    // Tested only before the press. A button that cannot be touched at this point breaks the step
    // at once, before any input is queued or any frame is stepped.
    if (!button->IsActiveAndEnabled() || !button->IsVisible())
        return Broken("touch button " + Quote(name) + " is hidden, disabled or not active");
    auto& input = context.runtime().Service<engine::InputQueue>();
    // `button` must not be used after the Run that follows, since the frames may remove it. That
    // is why the release looks the button up by name again and is skipped when there is none.
    input.Touch(button->Id(), engine::TouchPhase::Down);
    context.runtime().Run(frames);
    // The frames may have hidden or removed the button, which lets it go by itself.
    if (touch::TouchButton* still = controls.FindButton(name))
        input.Touch(still->Id(), engine::TouchPhase::Up);
    return Done();
}

// Same as a "hold" of one frame: the shortest press that a frame still sees.
Outcome RunKey(const json& step, ScenarioContext& context) {
    return HoldKey(context, Str(step, "key"), 1);
}

Outcome RunTouch(const json& step, ScenarioContext& context) {
    return HoldTouch(context, Str(step, "touch"), 1);
}

Outcome RunHold(const json& step, ScenarioContext& context) {
    const json& h = step["hold"];
    int frames = h["frames"].get<int>();
    return h.contains("key") ? HoldKey(context, Str(h, "key"), frames)
                             : HoldTouch(context, Str(h, "touch"), frames);
}

// ---- axis

std::string CheckAxis(const json& step) {
    const json& a = step["axis"];
    if (auto e = CheckMembers(a, "axis", {"name", "value"}, {"name", "value"}); !e.empty())
        return e;
    if (auto e = CheckName(a, "name", "an axis name"); !e.empty())
        return e;
    // Both ends are allowed, so -1 and 1 pass and 1.01 does not. The type test comes first,
    // because get<double> throws on something that is not a number.
    if (!a["value"].is_number() || std::fabs(a["value"].get<double>()) > 1.0)
        return Expected("value", "a number from -1 to 1", a["value"]);
    return {};
}

// The axis stays at the value, for every frame after, until another step sets it; other axes
// still answer as before.
Outcome RunAxis(const json& step, ScenarioContext& context) {
    // Unlike "key" and "hold", this steps no frames and queues no release. To let the axis go, a
    // scenario has to set it to 0 in a later step.
    const json& a = step["axis"];
    // The input functions read the held axes from the records.
    context.runtime().Service<framework::InputFunctions>();
    context.runtime().Service<engine::InputQueue>().Axis(Str(a, "name"), a["value"].get<float>());
    return Done();
}

// Each row gives the name, whether the verb is an expectation, the further members it takes, its
// check and its run function. A member not listed in a row is refused by Parse, so a new optional
// member has to be added here as well as in the check. The vector is built on first use and never
// changed, so pointers to its rows stay valid.
const std::vector<ScenarioVerb>& Verbs() {
    static const std::vector<ScenarioVerb> verbs = {
        {"advance", false, {}, CheckAdvance, RunAdvance},
        {"press", false, {}, CheckPress, RunPress},
        {"call", false, {"operation", "argument", "arguments", "expect"}, CheckCall, RunCall},
        {"run", false, {}, CheckRun, RunRun},
        {"runAsset", false, {"object"}, CheckRunAsset, RunRunAsset},
        {"spawn", false, {"position"}, CheckSpawn, RunSpawn},
        {"set", false, {}, CheckSet, RunSet},
        {"queue", false, {}, CheckQueue, RunQueue},
        {"device", false, {}, CheckDevice, RunDevice},
        {"key", false, {}, CheckKey, RunKey},
        {"touch", false, {}, CheckTouch, RunTouch},
        {"hold", false, {}, CheckHold, RunHold},
        {"axis", false, {}, CheckAxis, RunAxis},
        {"expect", true, {}, CheckExpect, RunExpect},
        {"expectText", true, {}, CheckExpectText, RunExpectText},
        {"expectActive", true, {}, CheckExpectActive, RunExpectActive},
        {"expectLog", true, {}, CheckExpectLog, RunExpectLog},
        {"expectNoLog", true, {}, CheckExpectNoLog, RunExpectNoLog},
        {"expectScene", true, {}, CheckExpectScene, RunExpectScene},
    };
    return verbs;
}

// Searches the groups in the order listed and returns the first hit, so if two groups had a verb
// of the same name, the earlier group would win. A name that is no verb gives null, which Parse
// relies on to skip arguments and labels.
const ScenarioVerb* FindVerb(std::string_view name) {
    for (const auto* group : {&Verbs(), &ObjectVerbs(), &RecordVerbs(), &WorldVerbs(),
                              &FrameworkVerbs(), &MediaVerbs(), &HostVerbs()})
        for (const auto& verb : *group)
            if (verb.name == name)
                return &verb;
    return nullptr;
}

}  // namespace
}  // namespace scenario

using scenario::FindVerb;

// On failure returns nullopt with the reason in `error`; on success `error` is left empty. The
// stages build on each other: settle on one verb, refuse members it does not take, then let its
// check look at the values.
std::optional<ScenarioStep> ScenarioStep::Parse(const json& step, std::string& error) {
    if (!step.is_object()) {
        error = "a step is an object with a verb, not " + Brief(step);
        return std::nullopt;
    }
    // A member that one verb of the step takes is that verb's, even when it also names a
    // verb: {"call": ..., "expect": 3} is a call.
    std::vector<const ScenarioVerb*> named;
    for (const auto& [key, value] : step.items())
        if (const ScenarioVerb* found = FindVerb(key))
            named.push_back(found);
    // For {"call": "Door", "operation": "IsOpen", "expect": true}, both "call" and "expect" are
    // found as verbs. "expect" is among the arguments of "call", so it is dropped and "call"
    // remains. The `other != v` test keeps a verb from being dropped on account of its own
    // argument list.
    auto takenByAnother = [&](const ScenarioVerb* v) {
        return std::any_of(named.begin(), named.end(), [&](const ScenarioVerb* other) {
            return other != v && std::find(other->arguments.begin(), other->arguments.end(),
                                           v->name) != other->arguments.end();
        });
    };
    if (named.size() > 1)
        named.erase(std::remove_if(named.begin(), named.end(), takenByAnother), named.end());
    // More than one left means that neither claims the other, as with "press" next to "run". Only
    // the first two are named in the message, even if there are more.
    if (named.size() > 1) {
        error = fmt::format("a step has one verb, this one has \"{}\" and \"{}\"", named[0]->name,
                            named[1]->name);
        return std::nullopt;
    }
    const ScenarioVerb* verb = named.empty() ? nullptr : named.front();
    // The message depends on what else the step holds: {"pres": "Start"} gives an unknown verb, a
    // step with nothing but a comment is told it needs one, and several unfamiliar members are all
    // listed.
    if (!verb) {
        std::vector<std::string> members;
        for (const auto& [key, value] : step.items())
            if (key != "comment")
                members.push_back(scenario::Quote(key));
        if (members.size() == 1)
            error = "unknown verb " + members.front();
        else if (members.empty())
            error = "a step needs a verb";
        else
            error = fmt::format("no known verb among {}", fmt::join(members, ", "));
        return std::nullopt;
    }
    // "label" and "comment" go with any verb. Everything else must be in the verb's argument list,
    // so a misspelt optional member such as "positon" is reported and does not silently leave the
    // default in force.
    for (const auto& [key, value] : step.items()) {
        if (key == verb->name || key == "comment")
            continue;
        if (key == "label") {
            if (!scenario::IsName(value)) {
                error = scenario::Expected("label", "a name for later steps to refer to", value);
                return std::nullopt;
            }
            continue;
        }
        if (std::find(verb->arguments.begin(), verb->arguments.end(), key) ==
            verb->arguments.end()) {
            error = fmt::format("unknown member \"{}\" of a \"{}\" step", key, verb->name);
            return std::nullopt;
        }
    }
    // Runs last, so a check can count on an object that has its verb and no unexpected members at
    // the top level. The members of a nested object are for the check itself to verify.
    error = verb->check(step);
    if (!error.empty())
        return std::nullopt;
    return ScenarioStep(*verb, step);
}

// Returns null when the step has no label. The pointer refers to the string inside this step's
// JSON, so it is valid only as long as the step is.
const std::string* ScenarioStep::Label() const {
    auto it = json_.find("label");
    return it == json_.end() ? nullptr : &it->get_ref<const std::string&>();
}

// Reflects the verb's row in the table, not the step's content: a "call" with "expect" can pass or
// fail, yet this is false for it.
bool ScenarioStep::IsExpectation() const {
    return verb_->expectation;
}

ScenarioStep::Outcome ScenarioStep::Run(ScenarioContext& context) const {
    return verb_->run(json_, context);
}

// Dumps on one line for use in messages. The replace handler matters because a plain dump throws
// on text that is not valid UTF-8, and building an error message should not fail for that.
std::string ScenarioStep::Brief(const json& j, size_t limit) {
    std::string text = j.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() <= limit)
        return text;
    // Leaves room for the dots: with a limit of 10, at most 7 bytes are kept and the result is at
    // most 10 long. If byte 7 is the last of a three-byte character that starts at 5, the loop
    // steps back to 5 and the whole character is dropped. A limit of 3 or less gives just the
    // dots.
    size_t cut = limit > 3 ? limit - 3 : 0;
    // Never split a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

}  // namespace mirewind
