/*
 * Implements the verbs that call registered static operations, steer the sandbox ad networks, set
 * the UTC clock and clear the random queue. Each verb is a pair of functions: the check validates
 * the step's JSON, and the run function then reads it without testing it again, dereferencing
 * lookups the check has already seen succeed. A run function must therefore never see a step its
 * check refused, and a new member needs a change in both. State lives in the runtime's services
 * rather than here, so what one step sets is there for later steps. WorldVerbs hands the pairs out
 * as a table.
 */
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "app/ScenarioContext.h"
#include "app/ScenarioVerb.h"
#include "platform/ads/RequestAds.h"
#include "platform/ads/SandboxAdRequestNetwork.h"
#include "platform/ads/SandboxVideoAdNetwork.h"
#include "platform/ads/VideoAds.h"
#include "platform/engine/Device.h"
#include "platform/engine/Random.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "rewards/UtcClock.h"

namespace mirewind::scenario {

using Outcome = ScenarioStep::Outcome;

namespace {

// ---- callStatic

// "Owner.Name" split at its last dot; nullptr when the registry has no such operation.
const engine::StaticOperationInfo* FindStaticOperation(const std::string& name) {
    // Splitting at the last dot lets the owner contain dots itself: "A.B.C" gives owner "A.B" and
    // operation "C".
    auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return nullptr;
    return engine::Registry::Instance().FindStatic(std::string_view(name).substr(0, dot),
                                                   std::string_view(name).substr(dot + 1));
}

// Looks the operation up in the registry when the step is checked, so a wrong name or argument
// count is reported before anything is called. The name is tested first because Str needs a
// string.
std::string CheckCallStatic(const json& step) {
    if (auto e = CheckName(step, "callStatic", "\"Class.Operation\""); !e.empty())
        return e;
    const std::string& name = Str(step, "callStatic");
    const engine::StaticOperationInfo* op = FindStaticOperation(name);
    if (!op) {
        // The lookup gives nullptr for three different mistakes; they are told apart here as a
        // name without a dot, an owner without static operations, and an owner that lacks this
        // one.
        auto dot = name.rfind('.');
        if (dot == std::string::npos)
            return Expected("callStatic", "\"Class.Operation\"", step["callStatic"]);
        if (!engine::Registry::Instance().HasStatics(std::string_view(name).substr(0, dot)))
            return "no class " + Quote(name.substr(0, dot)) + " has static operations";
        return "no static operation " + Quote(name);
    }
    // A named empty list, so that the reference below binds to either side without a copy or a
    // dangling temporary. Leaving out "arguments" thus counts as giving none.
    const json none = json::array();
    const json& arguments = step.contains("arguments") ? step["arguments"] : none;
    if (!arguments.is_array())
        return Expected("arguments", "a list", arguments);
    // Only the number of arguments is compared here, not their kinds.
    if (arguments.size() != op->arguments.size())
        return fmt::format("{} takes {} argument{} ({}), the step gives {}", name,
                           op->arguments.size(), op->arguments.size() == 1 ? "" : "s",
                           fmt::join(op->arguments, ", "), arguments.size());
    if (step.contains("expect") && op->result.empty())
        return name + " answers nothing, so a step cannot expect a value of it";
    // A call that throws leaves no answer to compare, so the two expectations could not both hold.
    if (step.contains("expect") && step.contains("throws"))
        return "a \"callStatic\" step expects a value or that it throws, not both";
    if (step.contains("throws") && !step["throws"].is_string())
        return Expected("throws", "a text the exception's message contains", step["throws"]);
    return {};
}

// Without "expect" or "throws" this acts as an action and ends in Done or Broken; with either, a
// call that was made ends in Passed or Failed. The lookup is dereferenced untested because
// CheckCallStatic found the same name.
Outcome RunCallStatic(const json& step, ScenarioContext&) {
    const std::string& name = Str(step, "callStatic");
    const engine::StaticOperationInfo& op = *FindStaticOperation(name);
    const json arguments = step.contains("arguments") ? step["arguments"] : json::array();
    json result;
    std::string error;
    bool called = false;
    try {
        called = op.call(arguments, result, error);
    } catch (const std::exception& e) {
        // An exception the step did not announce goes on to the caller with its type intact.
        if (!step.contains("throws"))
            throw;
        // The text is searched for in the type and message together, so for "FormatError: bad
        // piece" both "FormatError" and "bad piece" pass.
        std::string what = DescribeException(e);
        if (what.find(Str(step, "throws")) != std::string::npos)
            return Passed();
        return Failed(fmt::format("expected {} to throw {}, it threw {}", name,
                                  Quote(Str(step, "throws")), what));
    }
    // Tested before "throws", so a call that could not be made is Broken and stops the scenario
    // instead of counting as a missing exception.
    if (!called)
        return Broken(fmt::format("{}: {}", name, error));
    if (step.contains("throws"))
        return Failed(fmt::format("expected {} to throw {}, it answered {}", name,
                                  Quote(Str(step, "throws")), ScenarioStep::Brief(result)));
    if (!step.contains("expect"))
        return Done();
    // No tolerance is given, so Matches applies its float slack: an expected 0.1 matches a float
    // answer that widened to 0.10000000149.
    if (Matches(step["expect"], result))
        return Passed();
    return Failed(fmt::format("expected {} to answer {}, it answered {}", name,
                              ScenarioStep::Brief(step["expect"]), ScenarioStep::Brief(result)));
}

// ---- ads, drainAds

constexpr std::array<std::pair<std::string_view, ads::ShowResult>, 3> kShowResults = {{
    {"finished", ads::ShowResult::Finished},
    {"skipped", ads::ShowResult::Skipped},
    {"failed", ads::ShowResult::Failed},
}};

// CheckAds and RunAds both read these tables, so a new entry is accepted by both at once. The
// array size and the word list in the matching CheckAds message have to be changed by hand.
constexpr std::array<std::pair<std::string_view, ads::SandboxShowOutcome>, 3> kShowOutcomes = {{
    {"rewarded", ads::SandboxShowOutcome::RewardedAndClosed},
    {"closed", ads::SandboxShowOutcome::Closed},
    {"manual", ads::SandboxShowOutcome::Manual},
}};

// Gives a pointer into the table, which stays valid because the tables are static. A value that is
// not a string equals no name and gives nullptr, so callers need no type test first.
template <typename T, size_t N>
const T* Named(const std::array<std::pair<std::string_view, T>, N>& table, const json& j) {
    for (const auto& [name, value] : table)
        if (j == name)
            return &value;
    return nullptr;
}

std::string CheckAds(const json& step) {
    const json& a = step["ads"];
    if (auto e = CheckMembers(a, "ads", {"video", "request"}, {}); !e.empty())
        return e;
    // At least one part is required, but the part itself may be empty: "video": {} passes and sets
    // nothing.
    if (a.empty())
        return "\"ads\" needs \"video\" or \"request\"";
    if (auto it = a.find("video"); it != a.end()) {
        const json& v = *it;
        if (auto e = CheckMembers(v, "video", {"ready", "outcome", "delay", "supported"}, {});
            !e.empty())
            return e;
        if (v.contains("ready")) {
            const json& r = v["ready"];
            // The kind is tested before the members are walked. An empty object passes, as it has
            // no member that is not a boolean.
            if (!r.is_object() ||
                std::any_of(r.begin(), r.end(), [](const json& b) { return !b.is_boolean(); }))
                return Expected("ready", "an object of placements and true or false", r);
        }
        if (v.contains("outcome") && !Named(kShowResults, v["outcome"]))
            return Expected("outcome", "\"finished\", \"skipped\" or \"failed\"", v["outcome"]);
        if (v.contains("delay") && !(v["delay"].is_number() && v["delay"].get<double>() >= 0))
            return Expected("delay", "seconds, 0 or more", v["delay"]);
        if (v.contains("supported") && !v["supported"].is_boolean())
            return Expected("supported", "true or false", v["supported"]);
    }
    if (auto it = a.find("request"); it != a.end()) {
        const json& r = *it;
        if (auto e = CheckMembers(
                r, "request",
                {"fill", "failureMessage", "delay", "showOutcome", "hold", "reward", "close"}, {});
            !e.empty())
            return e;
        for (const char* flag : {"fill", "hold"})
            if (r.contains(flag) && !r[flag].is_boolean())
                return Expected(flag, "true or false", r[flag]);
        // These two trigger something instead of setting a state, so false would have no meaning
        // and is refused. "fill" and "hold" above take either value.
        for (const char* once : {"reward", "close"})
            if (r.contains(once) && r[once] != true)
                return Expected(once, "true", r[once]);
        if (r.contains("failureMessage") && !r["failureMessage"].is_string())
            return Expected("failureMessage", "a string", r["failureMessage"]);
        if (r.contains("delay") && !(r["delay"].is_number() && r["delay"].get<double>() >= 0))
            return Expected("delay", "seconds, 0 or more", r["delay"]);
        if (r.contains("showOutcome") && !Named(kShowOutcomes, r["showOutcome"]))
            return Expected("showOutcome", "\"rewarded\", \"closed\" or \"manual\"",
                            r["showOutcome"]);
    }
    return {};
}

// Applies only the members the step names and leaves other settings as they were. The video part
// is carried out before the request part is looked at, so its changes stay even if the request
// part then ends in Broken.
Outcome RunAds(const json& step, ScenarioContext& context) {
    const json& a = step["ads"];
    engine::Runtime& runtime = context.runtime();
    if (auto it = a.find("video"); it != a.end()) {
        auto* video =
            dynamic_cast<ads::SandboxVideoAdNetwork*>(&runtime.Service<ads::VideoAds>().Network());
        // The cast gives null when the service runs on another network class, which lacks these
        // controls.
        if (!video)
            return Broken("the video-ad network of this run is not the sandbox");
        const json& v = *it;
        if (v.contains("supported"))
            video->SetSupported(v["supported"].get<bool>());
        if (v.contains("ready"))
            for (const auto& [placement, ready] : v["ready"].items())
                video->SetReady(placement, ready.get<bool>());
        // Named cannot give nullptr here, since CheckAds found the same word in the same table.
        if (v.contains("outcome"))
            video->SetNextOutcome(*Named(kShowResults, v["outcome"]));
        if (v.contains("delay"))
            video->SetDelay(v["delay"].get<float>());
    }
    if (auto it = a.find("request"); it != a.end()) {
        auto* request = dynamic_cast<ads::SandboxAdRequestNetwork*>(
            &runtime.Service<ads::RequestAds>().Network());
        if (!request)
            return Broken("the ad-request network of this run is not the sandbox");
        const json& r = *it;
        if (r.contains("fill"))
            request->SetFill(r["fill"].get<bool>());
        if (r.contains("failureMessage"))
            request->SetFailureMessage(r["failureMessage"].get<std::string>());
        // Seconds become whole milliseconds, rounded to the nearest: 0.25 gives 250 and 0.0006
        // gives 1. The video network above takes its delay as float seconds instead.
        if (r.contains("delay"))
            request->SetDelay(
                std::chrono::milliseconds(std::llround(r["delay"].get<double>() * 1000.0)));
        if (r.contains("showOutcome"))
            request->SetShowOutcome(*Named(kShowOutcomes, r["showOutcome"]));
        if (r.contains("hold")) {
            request->HoldLoads(r["hold"].get<bool>());
            // Turning the hold off takes two calls: holding ends first, then ReleaseLoads runs.
            // With true, only the first is made.
            if (!r["hold"].get<bool>())
                request->ReleaseLoads();
        }
        // The triggers come after all settings, so a step can set "showOutcome" and trigger in one
        // go. With both triggers given, the reward precedes the close.
        if (r.contains("reward"))
            request->TriggerReward();
        if (r.contains("close"))
            request->TriggerClose();
    }
    return Done();
}

std::string CheckDrainAds(const json& step) {
    // Comparing JSON with true is valid for any kind, and 1 or "true" is refused because neither
    // is a boolean.
    return step["drainAds"] == true ? std::string()
                                    : Expected("drainAds", "true", step["drainAds"]);
}

Outcome RunDrainAds(const json&, ScenarioContext& context) {
    auto* request = dynamic_cast<ads::SandboxAdRequestNetwork*>(
        &context.runtime().Service<ads::RequestAds>().Network());
    if (!request)
        return Broken("the ad-request network of this run is not the sandbox");
    request->Drain();
    return Done();
}

// ---- clock

// "2027-01-01T03:00:00Z": the UTC moment, to the second.
std::optional<UtcClock::TimePoint> ParseUtc(const std::string& text) {
    // Zeroed first, because get_time fills only the fields its format names and timegm reads the
    // whole structure.
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
    // The format stops before the zone, so the 'Z' is read by hand and must be the last character.
    // "2027-01-01T03:00:00" and "2027-01-01T03:00:00+01:00" are both refused.
    if (in.fail() || in.get() != 'Z' || in.peek() != std::char_traits<char>::eof())
        return std::nullopt;
    // timegm takes the fields as UTC, where mktime would apply the machine's time zone.
    std::time_t seconds = timegm(&tm);
    // timegm returns -1 on failure, but -1 is also the real value of the second before 1970, so
    // that one text is let through.
    if (seconds == static_cast<std::time_t>(-1) && text != "1969-12-31T23:59:59Z")
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

std::string CheckClock(const json& step) {
    const json& c = step["clock"];
    if (auto e = CheckMembers(c, "clock", {"utc", "advance", "system"}, {}); !e.empty())
        return e;
    // Exactly one member: RunClock takes the first it finds, so a second would be ignored.
    if (c.size() != 1)
        return "\"clock\" takes one of \"utc\", \"advance\" or \"system\"";
    if (c.contains("utc") && !(c["utc"].is_string() && ParseUtc(c["utc"].get<std::string>())))
        return Expected("utc", "a UTC moment such as \"2027-01-01T03:00:00Z\"", c["utc"]);
    // The bound keeps the later conversion in range: below 1e12 seconds, the product with 1000
    // stays under 1e15 and fits the integer llround returns. Negative numbers pass.
    if (c.contains("advance") &&
        !(c["advance"].is_number() && std::fabs(c["advance"].get<double>()) < 1e12))
        return Expected("advance", "seconds", c["advance"]);
    if (c.contains("system") && c["system"] != true)
        return Expected("system", "true", c["system"]);
    return {};
}

// Its last branch needs no test, because CheckClock allows only one member and that leaves
// "system". The UTC text is parsed again and dereferenced directly, having parsed once in the
// check.
Outcome RunClock(const json& step, ScenarioContext& context) {
    const json& c = step["clock"];
    auto& clock = context.runtime().Service<UtcClock>();
    if (c.contains("utc"))
        clock.Fix(*ParseUtc(c["utc"].get<std::string>()));
    else if (c.contains("advance"))
        clock.Advance(std::chrono::milliseconds(std::llround(c["advance"].get<double>() * 1000.0)));
    else
        clock.UseSystemClock();
    return Done();
}

// ---- clearQueue

std::string CheckClearQueue(const json& step) {
    return step["clearQueue"] == true ? std::string()
                                      : Expected("clearQueue", "true", step["clearQueue"]);
}

Outcome RunClearQueue(const json&, ScenarioContext& context) {
    context.runtime().GetRandom().ClearQueued();
    return Done();
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid. The flag is false for every verb here, even "callStatic", which can still
// end in Passed or Failed.
const std::vector<ScenarioVerb>& WorldVerbs() {
    static const std::vector<ScenarioVerb> verbs = {
        {"callStatic", false, {"arguments", "expect", "throws"}, CheckCallStatic, RunCallStatic},
        {"ads", false, {}, CheckAds, RunAds},
        {"drainAds", false, {}, CheckDrainAds, RunDrainAds},
        {"clock", false, {}, CheckClock, RunClock},
        {"clearQueue", false, {}, CheckClearQueue, RunClearQueue},
    };
    return verbs;
}

}  // namespace mirewind::scenario
