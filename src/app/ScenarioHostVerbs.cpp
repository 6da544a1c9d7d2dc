/*
 * Two steps about a scenario's bundle host: one lets held replies go on, the other compares the
 * number of requests a path has had with what the step expects. Each verb pairs a check of the
 * step's JSON with a run that reads the same members without testing them again, so the check has
 * to pass first.
 */
#include <fmt/format.h>

#include "app/ScenarioContext.h"
#include "app/ScenarioHost.h"
#include "app/ScenarioVerb.h"

namespace mirewind::scenario {

using Outcome = ScenarioStep::Outcome;

namespace {

// ---- release

std::string CheckRelease(const json& step) {
    const json& a = step["release"];
    if (a == true || IsName(a))
        return {};
    return Expected("release", "the path of a paused file or true (every one)", a);
}

// The file's check has made sure that a path names a pause of its host.
Outcome RunRelease(const json& step, ScenarioContext& context) {
    const json& a = step["release"];
    // True turns into an empty path here, which Release takes as every path.
    context.host()->Release(a.is_string() ? a.get_ref<const std::string&>() : std::string());
    return Done();
}

// ---- expectRequests

std::string CheckExpectRequests(const json& step) {
    const json& a = step["expectRequests"];
    if (auto e = CheckMembers(a, "expectRequests", {"path", "count", "since"}, {"path"});
        !e.empty())
        return e;
    if (auto e = CheckName(a, "path", "a path on the host"); !e.empty())
        return e;
    if (a.contains("count") && !IsCount(a["count"]))
        return Expected("count", "a whole number, 0 or more", a["count"]);
    if (a.contains("since") && !IsName(a["since"]))
        return Expected("since", "the label of an earlier step", a["since"]);
    return {};
}

Outcome RunExpectRequests(const json& step, ScenarioContext& context) {
    const json& a = step["expectRequests"];
    const std::string& path = Str(a, "path");
    const auto requests = context.host()->Requests();
    auto it = requests.find(path);
    // A path missing from the map counts as 0 requests, so "count": 0 can pass for it.
    int count = it == requests.end() ? 0 : it->second;
    std::string since;
    if (a.contains("since")) {
        // Taking the mark away leaves the requests made since that step: 5 by now with a mark of 3
        // gives 2.
        count -= context.RequestMark(Str(a, "since"), path);
        since = " since step " + Quote(Str(a, "since"));
    }
    // Without "count" one request or more is enough, however many there were.
    if (a.contains("count") ? count == a["count"].get<int>() : count > 0)
        return Passed();
    if (a.contains("count"))
        return Failed(fmt::format("expected {} request{} for {}{}, the host had {}",
                                  a["count"].get<int>(), a["count"] == 1 ? "" : "s", Quote(path),
                                  since, count));
    return Failed(
        fmt::format("expected a request for {}{}, the host had none", Quote(path), since));
}

}  // namespace

const std::vector<ScenarioVerb>& HostVerbs() {
    static const std::vector<ScenarioVerb> verbs = {
        {"release", false, {}, CheckRelease, RunRelease},
        {"expectRequests", true, {}, CheckExpectRequests, RunExpectRequests},
    };
    return verbs;
}

}  // namespace mirewind::scenario
