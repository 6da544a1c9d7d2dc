/*
 * Expectations about what the game has played, animated and drawn on the screen. Each one has a
 * check that settles the shape of the step's JSON and a run that relies on it and reads members
 * without testing their types again. The sound and draw steps count the entries that match and
 * compare that one number, while the animator step compares values one by one and gathers the
 * mismatches into a single message. Nothing here steps the game, so a run sees the state that
 * earlier steps left.
 */
#include <fmt/format.h>

#include <string>
#include <vector>

#include "app/ScenarioContext.h"
#include "app/ScenarioVerb.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/AnimatorIK.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/render/ScreenDraws.h"

namespace mirewind::scenario {

using Outcome = ScenarioStep::Outcome;

namespace {

// ---- expectSound

std::string CheckExpectSound(const json& step) {
    const json& a = step["expectSound"];
    if (auto e = CheckMembers(a, "expectSound",
                              {"object", "atPoint", "clip", "count", "since", "oneShot"}, {"clip"});
        !e.empty())
        return e;
    // The two tests are equal when both members are there and when neither is, so exactly one of
    // them gets through.
    if (a.contains("object") == a.contains("atPoint"))
        return "\"expectSound\" names either \"object\" (its audio sources) or \"atPoint\": true";
    if (a.contains("object"))
        if (auto e = CheckName(a, "object", "an object path or name"); !e.empty())
            return e;
    // RunExpectSound looks only at whether "atPoint" is there, so false has to be refused here or
    // it would be taken as true.
    if (a.contains("atPoint") && a["atPoint"] != true)
        return Expected("atPoint", "true", a["atPoint"]);
    if (!a["clip"].is_string())
        return Expected("clip", "a clip name", a["clip"]);
    if (a.contains("count") && !IsCount(a["count"]))
        return Expected("count", "a whole number, 0 or more", a["count"]);
    if (a.contains("oneShot") && !a["oneShot"].is_boolean())
        return Expected("oneShot", "true or false", a["oneShot"]);
    if (a.contains("since"))
        return CheckName(a, "since", "the label of an earlier step");
    return {};
}

Outcome RunExpectSound(const json& step, ScenarioContext& context) {
    const json& a = step["expectSound"];
    const std::string& clip = Str(a, "clip");
    // Without "oneShot" a play of either kind matches, as long as the clip's name is the same.
    auto matches = [&](const engine::AudioPlay& play) {
        return play.clip == clip && (!a.contains("oneShot") || play.oneShot == a["oneShot"]);
    };
    size_t count = 0;
    // The mark is an index into the list of plays, and counting starts there. With 5 plays and a
    // mark of 3, the plays at 3 and 4 are looked at. The std::min keeps the start inside a list
    // that is shorter than the mark, so that nothing is counted then.
    auto tally = [&](const std::vector<engine::AudioPlay>& plays, std::uint64_t id) {
        size_t from = a.contains("since") ? context.SoundMark(Str(a, "since"), id) : 0;
        for (size_t i = std::min(from, plays.size()); i < plays.size(); ++i)
            count += matches(plays[i]) ? 1 : 0;
    };
    std::string where = "at a point";
    if (a.contains("atPoint")) {
        // Point plays have no source whose id could be used, so their mark is looked up under 0.
        tally(engine::AudioSource::PointPlays(), 0);
    } else {
        engine::GameObject* object = Find(context, a, "object");
        if (!object)
            return Failed(NoObject(a, "object"));
        auto sources = object->GetComponents<engine::AudioSource>();
        // An object without a source fails even when the step expects a count of 0, so a wrong
        // object name or a lost component does not pass as silence.
        if (sources.empty())
            return Failed(Quote(Str(a, "object")) + " has no AudioSource");
        // The sources of the object add up to one count, each from its own mark, since marks are
        // kept by source id.
        for (auto* source : sources)
            tally(source->Plays(), source->Id().Packed());
        where = "on " + Quote(Str(a, "object"));
    }
    std::string since = a.contains("since") ? " since step " + Quote(Str(a, "since")) : "";
    // An exact "count" has to be met to the number, so too many plays fail as well. Without it one
    // play is enough.
    if (a.contains("count")) {
        size_t wanted = a["count"].get<size_t>();
        if (count == wanted)
            return Passed();
        return Failed(fmt::format("expected {} play{} of {} {}{}, found {}", wanted,
                                  wanted == 1 ? "" : "s", Quote(clip), where, since, count));
    }
    if (count > 0)
        return Passed();
    return Failed(
        fmt::format("expected a play of {} {}{}, none was started", Quote(clip), where, since));
}

// ---- expectAnimator

std::optional<engine::IKGoal> ParseGoal(const json& j) {
    constexpr std::array<std::pair<std::string_view, engine::IKGoal>, 4> goals = {{
        {"LeftFoot", engine::IKGoal::LeftFoot},
        {"RightFoot", engine::IKGoal::RightFoot},
        {"LeftHand", engine::IKGoal::LeftHand},
        {"RightHand", engine::IKGoal::RightHand},
    }};
    // A value that is not a string equals none of the names, so it ends as nullopt like an unknown
    // name does.
    for (const auto& [name, goal] : goals)
        if (j == name)
            return goal;
    return std::nullopt;
}

std::string CheckExpectAnimator(const json& step) {
    const json& a = step["expectAnimator"];
    if (auto e = CheckMembers(
            a, "expectAnimator",
            {"object", "float", "int", "bool", "triggerSet", "triggerCount", "ik", "tolerance"},
            {"object"});
        !e.empty())
        return e;
    if (auto e = CheckName(a, "object", "an object path or name"); !e.empty())
        return e;
    // "object" is there by now, so a size of 1 means that nothing is expected of it. A size of 2
    // with "tolerance" comes to the same, as a tolerance alone compares nothing.
    if (a.size() < 2 || (a.size() == 2 && a.contains("tolerance")))
        return "\"expectAnimator\" needs \"float\", \"int\", \"bool\", \"triggerSet\", "
               "\"triggerCount\" or \"ik\"";
    if (a.contains("tolerance"))
        if (auto e = CheckTolerance(a["tolerance"]); !e.empty())
            return e;
    // One row for each member that maps parameter names to values: its key, the test each value
    // must pass and the words the error uses for them.
    struct Kind {
        const char* key;
        bool (*fits)(const json&);
        const char* what;
    };
    const Kind kinds[] = {
        {"float", [](const json& v) { return v.is_number(); }, "numbers"},
        {"int", [](const json& v) { return IsInt(v); }, "whole numbers"},
        {"bool", [](const json& v) { return v.is_boolean(); }, "true or false"},
        {"triggerSet", [](const json& v) { return v.is_boolean(); }, "true or false"},
        {"triggerCount", [](const json& v) { return IsCount(v); }, "whole numbers, 0 or more"},
    };
    for (const auto& k : kinds) {
        if (!a.contains(k.key))
            continue;
        const json& m = a[k.key];
        // An empty object is refused because it would expect nothing. The is_object test has to
        // come first, so that any_of goes over parameter values and not over the items of a list.
        if (!m.is_object() || m.empty() ||
            std::any_of(m.begin(), m.end(), [&](const json& v) { return !k.fits(v); }))
            return Expected(k.key, fmt::format("an object of parameter names and {}", k.what), m);
    }
    if (a.contains("ik")) {
        const json& ik = a["ik"];
        if (auto e = CheckMembers(ik, "ik",
                                  {"layer", "ran", "goal", "positionWeight", "rotationWeight",
                                   "position", "lookAtWeight"},
                                  {"layer"});
            !e.empty())
            return e;
        if (!IsCount(ik["layer"]))
            return Expected("layer", "a layer number, 0 or more", ik["layer"]);
        if (ik.contains("ran") && !ik["ran"].is_boolean())
            return Expected("ran", "true or false", ik["ran"]);
        bool goalValues = ik.contains("positionWeight") || ik.contains("rotationWeight") ||
                          ik.contains("position");
        // The weights and the position belong to one goal, so they need "goal", and "goal" without
        // any of them would compare nothing. "ran" and "lookAtWeight" stand apart from this rule.
        if (goalValues != ik.contains("goal"))
            return "\"ik\" names a \"goal\" together with what it expects of it";
        if (ik.contains("goal") && !ParseGoal(ik["goal"]))
            return Expected("goal", "\"LeftFoot\", \"RightFoot\", \"LeftHand\" or \"RightHand\"",
                            ik["goal"]);
    }
    return {};
}

Outcome RunExpectAnimator(const json& step, ScenarioContext& context) {
    const json& a = step["expectAnimator"];
    engine::GameObject* object = Find(context, a, "object");
    if (!object)
        return Failed(NoObject(a, "object"));
    auto* animator = object->GetComponent<engine::Animator>();
    if (!animator)
        return Failed(Quote(Str(a, "object")) + " has no Animator");
    double tolerance = a.value("tolerance", 0.0);
    // Mismatches are collected instead of ending the step at the first, so one failure shows
    // everything that differs.
    std::vector<std::string> wrong;
    auto check = [&](const std::string& what, const json& wanted, const json& found) {
        if (!Matches(wanted, found, tolerance))
            wrong.push_back(fmt::format("{} = {}, found {}", what, ScenarioStep::Brief(wanted),
                                        ScenarioStep::Brief(found)));
    };
    // `read` is called only for a parameter the animator has. A missing one gets its own message,
    // and the remaining names are still compared.
    auto parameters = [&](const char* key, auto read) {
        if (!a.contains(key))
            return;
        for (const auto& [name, value] : a[key].items()) {
            if (!animator->HasParameter(name))
                wrong.push_back("no parameter " + Quote(name));
            else
                check(name, value, read(name));
        }
    };
    parameters("float", [&](const std::string& n) { return json(animator->GetFloat(n)); });
    parameters("int", [&](const std::string& n) { return json(animator->GetInteger(n)); });
    parameters("bool", [&](const std::string& n) { return json(animator->GetBool(n)); });
    parameters("triggerSet", [&](const std::string& n) { return json(animator->IsTriggerSet(n)); });
    parameters("triggerCount",
               [&](const std::string& n) { return json(animator->TriggerCount(n)); });
    if (a.contains("ik")) {
        const json& ik = a["ik"];
        int layer = ik["layer"].get<int>();
        // A null pass counts as one that did not run. "ran" is true when left out, so a step that
        // names only a layer expects a pass there.
        const engine::AnimatorIK* pass = animator->IKPass(layer);
        bool wantRan = ik.value("ran", true);
        // When "ran" is false and there is no pass, neither branch is taken and no weight or
        // position is compared.
        if ((pass != nullptr) != wantRan) {
            wrong.push_back(fmt::format("an inverse-kinematics pass on layer {} {}", layer,
                                        pass ? "ran" : "never ran"));
        } else if (pass) {
            if (ik.contains("lookAtWeight"))
                check("lookAtWeight", ik["lookAtWeight"], json(pass->lookAt.weight));
            if (ik.contains("goal")) {
                // ParseGoal has a value here because CheckExpectAnimator refused other names.
                const auto& goal = (*pass)[*ParseGoal(ik["goal"])];
                std::string name = Str(ik, "goal");
                if (ik.contains("positionWeight"))
                    check(name + ".positionWeight", ik["positionWeight"],
                          json(goal.positionWeight));
                if (ik.contains("rotationWeight"))
                    check(name + ".rotationWeight", ik["rotationWeight"],
                          json(goal.rotationWeight));
                // The position is turned into JSON by the field traits, so that Matches compares
                // two JSON values under the same tolerance as the weights.
                if (ik.contains("position"))
                    check(name + ".position", ik["position"],
                          engine::FieldTraits<glm::vec3>::Write(goal.position));
            }
        }
    }
    if (wrong.empty())
        return Passed();
    return Failed(fmt::format("expected the animator of {}: {}", Quote(Str(a, "object")),
                              fmt::join(wrong, "; ")));
}

// ---- expectScreenDraw

std::string CheckExpectScreenDraw(const json& step) {
    const json& a = step["expectScreenDraw"];
    if (auto e = CheckMembers(a, "expectScreenDraw", {"sprite", "count", "rect", "tolerance"},
                              {"sprite"});
        !e.empty())
        return e;
    if (!a["sprite"].is_string())
        return Expected("sprite", "a sprite name", a["sprite"]);
    if (a.contains("count") && !IsCount(a["count"]))
        return Expected("count", "a whole number, 0 or more", a["count"]);
    if (a.contains("rect")) {
        const json& r = a["rect"];
        if (!r.is_array() || r.size() != 4 ||
            std::any_of(r.begin(), r.end(), [](const json& v) { return !v.is_number(); }))
            return Expected("rect", "[x, y, width, height] in screen pixels", r);
    }
    if (a.contains("tolerance"))
        return CheckTolerance(a["tolerance"]);
    return {};
}

Outcome RunExpectScreenDraw(const json& step, ScenarioContext& context) {
    const json& a = step["expectScreenDraw"];
    const std::string& sprite = Str(a, "sprite");
    double tolerance = a.value("tolerance", 0.0);
    size_t count = 0;
    std::vector<std::string> seen;
    // The service is asked for one frame's draws only, so a sprite drawn in an earlier frame does
    // not count.
    for (const auto& draw : context.runtime().Service<engine::ScreenDraws>().ThisFrame()) {
        json rect = {draw.x, draw.y, draw.width, draw.height};
        // A draw counts when the sprite's name is the same and, if the step gives one, the
        // rectangle matches within the tolerance. Two draws of a sprite at different places count
        // as 2 without "rect", and as 1 when "rect" fits just one of them.
        if (draw.sprite == sprite && (!a.contains("rect") || Matches(a["rect"], rect, tolerance)))
            ++count;
        // Draws of other sprites are listed too, so the failure message shows what was on the
        // screen instead.
        seen.push_back(fmt::format("{} at {}", Quote(draw.sprite), rect.dump()));
    }
    bool held = a.contains("count") ? count == a["count"].get<size_t>() : count > 0;
    if (held)
        return Passed();
    std::string rect = a.contains("rect") ? " at " + a["rect"].dump() : "";
    // Without "count" the message reads "expected a draw of", and the default of 1 keeps the noun
    // singular.
    return Failed(
        fmt::format("expected {} draw{} of {}{} in the last frame, found {} ({})",
                    a.contains("count") ? std::to_string(a["count"].get<size_t>()) : "a",
                    a.value("count", 1) == 1 ? "" : "s", Quote(sprite), rect, count,
                    seen.empty() ? "nothing was drawn" : fmt::format("{}", fmt::join(seen, ", "))));
}

}  // namespace

// The table is built at the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<ScenarioVerb>& MediaVerbs() {
    static const std::vector<ScenarioVerb> verbs = {
        {"expectSound", true, {}, CheckExpectSound, RunExpectSound},
        {"expectAnimator", true, {}, CheckExpectAnimator, RunExpectAnimator},
        {"expectScreenDraw", true, {}, CheckExpectScreenDraw, RunExpectScreenDraw},
    };
    return verbs;
}

}  // namespace mirewind::scenario
