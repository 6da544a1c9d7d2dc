/*
 * Implements the scenario verbs that drive and inspect the framework: game state, language,
 * skipping, save slots, restart, trigger contacts, and the logs of started lists and delivered
 * messages. Each verb pairs a Check function, which answers "" or what is wrong with the step's
 * JSON, with a Run function that reads the same JSON without testing it again, so Run relies on
 * Check having passed. Verbs that act answer Done, or Broken when they cannot be carried out; the
 * expect verbs answer Passed or Failed. FrameworkVerbs gathers the pairs into one table.
 */
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ScenarioContext.h"
#include "app/ScenarioVerb.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/Collider.h"
#include "platform/framework/ActionListAsset.h"
#include "platform/framework/ActionParameter.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/Languages.h"
#include "platform/framework/SaveSystem.h"
#include "platform/framework/StateHandler.h"

namespace mirewind::scenario {

using Outcome = ScenarioStep::Outcome;

namespace {

// ---- state, expectState

std::string CheckState(const json& step) {
    const json& a = step["state"];
    if (auto e = CheckMembers(a, "state", {"paused", "dialogueChoice"}, {}); !e.empty())
        return e;
    // Neither member is required on its own, so an empty object gets past CheckMembers and has to
    // be refused here; otherwise the step would do nothing.
    if (a.empty())
        return "\"state\" needs \"paused\" or \"dialogueChoice\"";
    for (const char* flag : {"paused", "dialogueChoice"})
        if (a.contains(flag) && !a[flag].is_boolean())
            return Expected(flag, "true or false", a[flag]);
    return {};
}

Outcome RunState(const json& step, ScenarioContext& context) {
    const json& a = step["state"];
    auto& state = context.runtime().Service<framework::StateHandler>();
    // A member that is left out leaves its flag as it was, so {"paused": true} does not touch the
    // dialogue choice.
    if (a.contains("paused"))
        state.SetPaused(a["paused"].get<bool>());
    if (a.contains("dialogueChoice"))
        state.SetDialogueChoice(a["dialogueChoice"].get<bool>());
    return Done();
}

// Compares against the names StateHandler itself gives, so spelling and case must match exactly
// and a value that is not a string matches nothing. CheckExpectState uses the same function, which
// is why RunExpectState can dereference the result straight away.
std::optional<framework::GameState> ParseGameState(const json& j) {
    for (auto s : {framework::GameState::Normal, framework::GameState::Cutscene,
                   framework::GameState::DialogOptions, framework::GameState::Paused})
        if (j == framework::StateHandler::Name(s))
            return s;
    return std::nullopt;
}

std::string CheckExpectState(const json& step) {
    return ParseGameState(step["expectState"])
               ? std::string()
               : Expected("expectState",
                          "\"Normal\", \"Cutscene\", \"DialogOptions\" or \"Paused\"",
                          step["expectState"]);
}

Outcome RunExpectState(const json& step, ScenarioContext& context) {
    auto wanted = *ParseGameState(step["expectState"]);
    auto found = context.runtime().Service<framework::StateHandler>().State();
    if (found == wanted)
        return Passed();
    return Failed(fmt::format("expected the game state {}, found {}",
                              Quote(framework::StateHandler::Name(wanted)),
                              Quote(framework::StateHandler::Name(found))));
}

// ---- language

std::optional<int> ParseLanguage(const json& j) {
    // IsInt is tested first because get<int> is only meant for numbers. A number that is no valid
    // language goes on to the names, matches none of them and ends as nullopt.
    if (IsInt(j) && framework::Languages::IsValid(j.get<int>()))
        return j.get<int>();
    for (int i = 0; i < framework::Languages::kCount; ++i)
        if (j == framework::Languages::Name(i))
            return i;
    return std::nullopt;
}

std::string CheckLanguage(const json& step) {
    return ParseLanguage(step["language"])
               ? std::string()
               : Expected("language", "\"Japanese\", \"English\" or a language number",
                          step["language"]);
}

Outcome RunLanguage(const json& step, ScenarioContext& context) {
    context.runtime().Service<framework::Languages>().SetLanguage(*ParseLanguage(step["language"]));
    return Done();
}

// ---- skip

std::string CheckSkip(const json& step) {
    // Three forms are taken: a text for an object's cutscene, {"asset": name} for a list, or
    // {"blocking": true}. The text form must leave before CheckMembers, which deals with objects.
    const json& a = step["skip"];
    if (a.is_string())
        return CheckName(step, "skip", "the path or name of an object with a Cutscene");
    if (auto e = CheckMembers(a, "skip", {"asset", "blocking"}, {}); !e.empty())
        return e;
    // Refuses both the empty object and one with the two members together, so RunSkip never has to
    // choose between them.
    if (a.size() != 1)
        return "\"skip\" takes an object path, {\"asset\": name} or {\"blocking\": true}";
    if (a.contains("asset"))
        return CheckName(a, "asset", "an action-list asset name");
    // With exactly one member that is not "asset", "blocking" must be present, so this lookup in a
    // const object cannot miss.
    return a["blocking"] == true ? std::string() : Expected("blocking", "true", a["blocking"]);
}

Outcome RunSkip(const json& step, ScenarioContext& context) {
    const json& a = step["skip"];
    auto& runner = context.runtime().Service<framework::ActionRunner>();
    if (a.is_string()) {
        engine::GameObject* object = Find(context, step, "skip");
        if (!object)
            return Broken(NoObject(step, "skip"));
        auto* cutscene = object->GetComponent<framework::Cutscene>();
        if (!cutscene)
            return Broken(Quote(Str(step, "skip")) + " has no Cutscene");
        // Asking first turns a skip of something that is not running into a broken step, so a
        // scenario that skips too early or too late is noticed instead of going on without effect.
        if (!runner.IsRunning(*cutscene))
            return Broken("the cutscene of " + Quote(Str(step, "skip")) + " is not running");
        runner.Skip(*cutscene);
        return Done();
    }
    if (a.contains("asset")) {
        auto asset = context.runtime().Assets().Find<framework::ActionListAsset>(Str(a, "asset"));
        if (!asset)
            return Broken("no action-list asset " + Quote(Str(a, "asset")));
        if (!runner.IsRunning(*asset))
            return Broken("the list " + Quote(Str(a, "asset")) + " is not running");
        runner.Skip(*asset);
        return Done();
    }
    // There is no test here as there is for a named cutscene or asset: the step ends Done whether
    // or not anything was blocking.
    runner.SkipBlocking();
    return Done();
}

// ---- saveGame, loadGame, restart

std::string CheckSlot(const json& step, std::string_view verb) {
    // `verb` serves both as the key to read and as the name in the error text, so saveGame and
    // loadGame share one rule for slots.
    return IsCount(step[std::string(verb)])
               ? std::string()
               : Expected(verb, "a save slot, 0 or more", step[std::string(verb)]);
}

std::string CheckSaveGame(const json& step) {
    return CheckSlot(step, "saveGame");
}

std::string CheckLoadGame(const json& step) {
    return CheckSlot(step, "loadGame");
}

Outcome RunSaveGame(const json& step, ScenarioContext& context) {
    int slot = step["saveGame"].get<int>();
    if (!context.runtime().Service<framework::SaveSystem>().SaveGame(slot))
        return Broken(fmt::format("slot {} could not be saved", slot));
    return Done();
}

Outcome RunLoadGame(const json& step, ScenarioContext& context) {
    int slot = step["loadGame"].get<int>();
    if (!context.runtime().Service<framework::SaveSystem>().LoadGame(slot))
        return Broken(fmt::format("slot {} could not be loaded", slot));
    return Done();
}

std::string CheckRestart(const json& step) {
    return step["restart"] == true ? std::string() : Expected("restart", "true", step["restart"]);
}

Outcome RunRestart(const json&, ScenarioContext& context) {
    // Restart hands the context's runtime pointer to the restart function by reference, so it can
    // point at another engine afterwards. A reference to the runtime, one of its services or an
    // object taken before this call must not be used after it.
    if (auto error = context.Restart(); !error.empty())
        return Broken("after the restart: " + error);
    return Done();
}

// ---- contact

std::string CheckContact(const json& step) {
    // "leave" is looked for before CheckMembers, so the author of a step gets this explanation and
    // not a general complaint about a member outside the list.
    const json& a = step["contact"];
    if (a.is_object() && a.contains("leave"))
        return "\"contact\" cannot \"leave\": the physics step reports a collider entering a "
               "trigger, never leaving it, so no game code could hear it";
    if (auto e = CheckMembers(a, "contact", {"object", "trigger"}, {"object", "trigger"});
        !e.empty())
        return e;
    if (auto e = CheckName(a, "object", "an object path or name"); !e.empty())
        return e;
    return CheckName(a, "trigger", "the path or name of an object with a trigger collider");
}

// Both sides hear it, the trigger's object first, as the physics step reports a new overlap.
Outcome RunContact(const json& step, ScenarioContext& context) {
    const json& a = step["contact"];
    engine::GameObject* object = Find(context, a, "object");
    if (!object)
        return Broken(NoObject(a, "object"));
    engine::GameObject* trigger = Find(context, a, "trigger");
    if (!trigger)
        return Broken(NoObject(a, "trigger"));
    // The loop does not stop at the first match, so with several enabled trigger colliders the
    // last one in component order is used.
    engine::Collider* zone = nullptr;
    for (auto* c : trigger->GetComponents<engine::Collider>())
        if (c->IsTrigger() && c->IsActiveAndEnabled())
            zone = c;
    if (!zone)
        return Broken(Quote(Str(a, "trigger")) + " has no enabled trigger collider");
    // Any enabled collider will do for the entering side, a trigger included, and again the last
    // one wins.
    engine::Collider* body = nullptr;
    for (auto* c : object->GetComponents<engine::Collider>())
        if (c->IsActiveAndEnabled())
            body = c;
    if (!body)
        return Broken(Quote(Str(a, "object")) + " has no enabled collider");
    // Tells every active component on the object of `to` that `other` entered. The local list of
    // shared pointers keeps the receivers alive and the loop steady while handlers add or remove
    // components.
    auto deliver = [](engine::Collider& to, engine::Collider& other) {
        const std::vector<std::shared_ptr<engine::Component>> receivers =
            to.gameObject().Components();
        for (const auto& receiver : receivers) {
            // Asked again before each receiver, because a handler may switch off or destroy either
            // collider. From then on the remaining components hear nothing, whereas a disabled
            // receiver is merely passed over.
            if (!to.IsActiveAndEnabled() || !other.IsActiveAndEnabled())
                return;
            if (receiver->IsActiveAndEnabled())
                engine::World::Guard(*receiver, "trigger-entered",
                                     [&] { receiver->OnTriggerEntered(other); });
        }
    };
    // The order matters: if a handler on the trigger's side disables one of the colliders, as a
    // pickup that vanishes on touch might, the second delivery stops at its first test and the
    // entering object hears nothing.
    deliver(*zone, *body);
    deliver(*body, *zone);
    return Done();
}

// ---- expectRuns

std::string CheckExpectRuns(const json& step) {
    const json& a = step["expectRuns"];
    if (auto e = CheckMembers(a, "expectRuns",
                              {"cutscene", "asset", "count", "since", "parameters"}, {});
        !e.empty())
        return e;
    // Equal answers mean that both members are there or neither is; either way the step is
    // refused. The lines below and RunExpectRuns can therefore take "no cutscene" to mean "asset".
    if (a.contains("cutscene") == a.contains("asset"))
        return "\"expectRuns\" names either \"cutscene\" (an object path) or \"asset\"";
    if (auto e = CheckName(a, a.contains("cutscene") ? "cutscene" : "asset", "a name"); !e.empty())
        return e;
    if (a.contains("count") && !IsCount(a["count"]))
        return Expected("count", "a whole number, 0 or more", a["count"]);
    if (a.contains("parameters")) {
        if (!a["parameters"].is_array())
            return Expected("parameters", "a list of values", a["parameters"]);
        // Only the shape is checked: [[1, 2]] is refused because a nested list must have three
        // elements, but what those elements are is left to the comparison at run time.
        for (const auto& p : a["parameters"])
            if (p.is_object() || (p.is_array() && p.size() != 3))
                return Expected("parameters",
                                "a list of values: numbers, flags, texts, object paths, null or "
                                "[x, y, z]",
                                a["parameters"]);
    }
    if (a.contains("since"))
        return CheckName(a, "since", "the label of an earlier step");
    return {};
}

// Writes a recorded parameter in the form a step file uses, so that Matches can compare the two. A
// game object becomes its path, or null when none is set. Types without a case of their own are
// written as their vector value.
json ParameterJson(const framework::ActionParameter& p) {
    switch (p.parameterType) {
        case framework::ParameterType::Integer:
            return p.intValue;
        case framework::ParameterType::Float:
            return p.floatValue;
        case framework::ParameterType::String:
            return p.stringValue;
        case framework::ParameterType::Boolean:
            return p.boolValue;
        case framework::ParameterType::GameObject:
            return p.gameObject ? json(p.gameObject->Path()) : json();
        default:
            return engine::FieldTraits<glm::vec3>::Write(p.vector3Value);
    }
}

Outcome RunExpectRuns(const json& step, ScenarioContext& context) {
    const json& a = step["expectRuns"];
    const auto& runner = context.runtime().Service<framework::ActionRunner>();
    const auto& starts = runner.Starts();
    // The log may hold fewer starts than were ever made, so a mark is a running total and not an
    // index. With 250 starts ever, a mark of 240 and 100 entries kept, `after` is 10 and the
    // search begins at index 90. When more starts followed the mark than are kept, it begins at 0
    // and covers all that is left.
    size_t from = 0;
    if (a.contains("since")) {
        std::uint64_t after = runner.StartsEver() - context.RunMark(Str(a, "since"));
        from = after >= starts.size() ? 0 : starts.size() - static_cast<size_t>(after);
    }
    bool cutscene = a.contains("cutscene");
    // When no object is found for a cutscene, the text stays as written and is compared with the
    // recorded path, so runs of an object that is gone can still be matched by its full path.
    std::string name = Str(a, cutscene ? "cutscene" : "asset");
    // A cutscene is named as other steps name objects: by path, or by the name of an object.
    if (cutscene)
        if (engine::GameObject* object = Find(context, a, "cutscene"))
            name = object->Path();
    std::vector<json> runs;
    for (size_t i = from; i < starts.size(); ++i) {
        const auto& s = starts[i];
        // An entry is compared by the field of the kind asked for, so a cutscene and an asset with
        // the same name are not mixed up.
        if ((cutscene ? s.cutscene : s.asset) != name)
            continue;
        json parameters = json::array();
        for (const auto& p : s.parameters)
            parameters.push_back(ParameterJson(p));
        runs.push_back(std::move(parameters));
    }
    std::string what = fmt::format("{} {}", cutscene ? "the cutscene of" : "the list", Quote(name));
    std::string since = a.contains("since") ? " since step " + Quote(Str(a, "since")) : "";
    // A "count" must be met exactly, so "count": 0 states that nothing ran. Without it, one run or
    // more is enough.
    if (a.contains("count") && runs.size() != a["count"].get<size_t>())
        return Failed(fmt::format("expected {} to run {} time{}{}, it ran {}", what,
                                  a["count"].get<size_t>(), a["count"] == 1 ? "" : "s", since,
                                  runs.size()));
    if (!a.contains("count") && runs.empty())
        return Failed(fmt::format("expected {} to run{}, it did not", what, since));
    // Only the latest matching run is compared; earlier ones may have had other parameters. `runs`
    // can be empty here only with "count": 0, and then there is nothing to compare.
    if (a.contains("parameters") && !runs.empty() && !Matches(a["parameters"], runs.back()))
        return Failed(fmt::format("expected the last run of {} with {}, it ran with {}", what,
                                  ScenarioStep::Brief(a["parameters"]),
                                  ScenarioStep::Brief(runs.back())));
    return Passed();
}

// ---- expectMessage

std::string CheckExpectMessage(const json& step) {
    const json& a = step["expectMessage"];
    if (auto e = CheckMembers(a, "expectMessage", {"object", "name", "count", "since", "argument"},
                              {"object", "name"});
        !e.empty())
        return e;
    if (auto e = CheckName(a, "object", "an object path or name"); !e.empty())
        return e;
    if (auto e = CheckName(a, "name", "a message name"); !e.empty())
        return e;
    if (a.contains("count") && !IsCount(a["count"]))
        return Expected("count", "a whole number, 0 or more", a["count"]);
    // Unlike the parameters of expectRuns, a message argument has no list form, so [x, y, z] is
    // refused here as well.
    if (a.contains("argument") && (a["argument"].is_object() || a["argument"].is_array()))
        return Expected("argument", "a number, a flag, a text, an object path or null",
                        a["argument"]);
    if (a.contains("since"))
        return CheckName(a, "since", "the label of an earlier step");
    return {};
}

Outcome RunExpectMessage(const json& step, ScenarioContext& context) {
    const json& a = step["expectMessage"];
    engine::GameObject* object = Find(context, a, "object");
    if (!object)
        return Failed(NoObject(a, "object"));
    const engine::World& world = context.runtime().GetWorld();
    const auto& messages = world.Messages();
    // The same reckoning as in RunExpectRuns: with 8 messages kept, 30 ever delivered and a mark
    // of 27, `after` is 3 and the search begins at index 5.
    size_t from = 0;
    if (a.contains("since")) {
        std::uint64_t after = world.MessagesEver() - context.MessageMark(Str(a, "since"));
        from = after >= messages.size() ? 0 : messages.size() - static_cast<size_t>(after);
    }
    size_t count = 0;
    std::optional<json> last;
    for (size_t i = from; i < messages.size(); ++i) {
        const auto& m = messages[i];
        // Messages are tied to the object by id and not by path, so those sent to another object
        // of the same name do not count.
        if (m.object != object->Id() || m.name != Str(a, "name"))
            continue;
        json argument = FromValue(m.argument);
        // Set before the argument is compared, so `last` also remembers messages that came with
        // the wrong argument and the failure text can show one.
        last = argument;
        if (!a.contains("argument") || Matches(a["argument"], argument))
            ++count;
    }
    std::string what =
        fmt::format("{} to receive {}{}", Quote(Str(a, "object")), Quote(Str(a, "name")),
                    a.contains("argument") ? " with " + a["argument"].dump() : "");
    std::string since = a.contains("since") ? " since step " + Quote(Str(a, "since")) : "";
    // As with expectRuns, a "count" is exact and 0 states that no such message came; without it, a
    // single one will do. Only messages with a matching argument were counted.
    bool held = a.contains("count") ? count == a["count"].get<size_t>() : count > 0;
    if (held)
        return Passed();
    std::string found = fmt::format("it received it {} time{}", count, count == 1 ? "" : "s");
    // A count of 0 with `last` set means that the message did arrive, but each time with another
    // argument. Showing the latest one tells this apart from a message that never came.
    if (count == 0 && last)
        found += ", last with " + last->dump();
    if (a.contains("count"))
        return Failed(fmt::format("expected {} {} time{}{}, {}", what, a["count"].get<size_t>(),
                                  a["count"] == 1 ? "" : "s", since, found));
    return Failed(fmt::format("expected {}{}, {}", what, since, found));
}

}  // namespace

const std::vector<ScenarioVerb>& FrameworkVerbs() {
    // Built on the first call and shared from then on, so callers may keep the reference. The flag
    // is true for the verbs that only check and false for those that act on the game. A new verb
    // needs its row here besides its two functions.
    static const std::vector<ScenarioVerb> verbs = {
        {"state", false, {}, CheckState, RunState},
        {"language", false, {}, CheckLanguage, RunLanguage},
        {"skip", false, {}, CheckSkip, RunSkip},
        {"saveGame", false, {}, CheckSaveGame, RunSaveGame},
        {"loadGame", false, {}, CheckLoadGame, RunLoadGame},
        {"restart", false, {}, CheckRestart, RunRestart},
        {"contact", false, {}, CheckContact, RunContact},
        {"expectState", true, {}, CheckExpectState, RunExpectState},
        {"expectRuns", true, {}, CheckExpectRuns, RunExpectRuns},
        {"expectMessage", true, {}, CheckExpectMessage, RunExpectMessage},
    };
    return verbs;
}

}  // namespace mirewind::scenario
