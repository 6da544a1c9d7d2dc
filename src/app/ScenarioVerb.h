#pragma once

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/ScenarioStep.h"
#include "platform/engine/Value.h"

namespace mirewind::engine {
class GameObject;
}

namespace mirewind {

class ScenarioContext;

// One verb of the scenario language: its name, whether it is an expectation, the members a
// step of it may have beside the verb itself, "comment" and "label", how a step is checked
// when the file is read and how it runs.
struct ScenarioVerb {
    std::string_view name;
    bool expectation;
    std::vector<std::string_view> arguments;
    // "" when the step is well formed, else what is wrong with it.
    std::string (*check)(const nlohmann::json& step);
    ScenarioStep::Outcome (*run)(const nlohmann::json& step, ScenarioContext& context);
};

// What the verbs of every group share: outcomes, checks of members and the comparison of
// values as scenario files write them.
namespace scenario {

using nlohmann::json;

ScenarioStep::Outcome Done();
ScenarioStep::Outcome Passed();
ScenarioStep::Outcome Failed(std::string message);
ScenarioStep::Outcome Broken(std::string message);

std::string Quote(std::string_view text);
bool IsInt(const json& j);
bool IsCount(const json& j);
bool IsName(const json& j);
std::string Expected(std::string_view member, std::string_view what, const json& found);
// An argument that is an object: every member known, the required ones there.
std::string CheckMembers(const json& j, std::string_view of,
                         std::initializer_list<std::string_view> allowed,
                         std::initializer_list<std::string_view> required);
std::string CheckName(const json& step, std::string_view member, std::string_view what);
// The argument of `verb`: {"object": path or name, "active": true or false}.
std::string CheckObjectActive(const json& step, std::string_view verb);
const std::string& Str(const json& j, std::string_view member);
engine::GameObject* Find(ScenarioContext& context, const json& j, std::string_view member);
std::string NoObject(const json& j, std::string_view member);
// Whole numbers exactly, others to float precision or within `tolerance` when it is above 0;
// lists and objects member by member.
bool Matches(const json& expected, const json& found, double tolerance = 0.0);
// "" when `j` is a number of 0 or more, for "tolerance" members.
std::string CheckTolerance(const json& j);
// A value the steps pass to game code: an int, a float, a bool, a string or {"object": path}.
std::string CheckValue(const json& j, std::string_view member);
// nullopt-like monostate with `error` when an object named is missing.
engine::Value ToValue(ScenarioContext& context, const json& j, std::string& error);
json FromValue(const engine::Value& v);
// The text of the exception in flight, with its type: "FormatError: bad piece".
std::string DescribeException(const std::exception& e);

// The verb groups beside the first one (ScenarioStep.cpp).
const std::vector<ScenarioVerb>& ObjectVerbs();
const std::vector<ScenarioVerb>& RecordVerbs();
const std::vector<ScenarioVerb>& WorldVerbs();
const std::vector<ScenarioVerb>& FrameworkVerbs();
const std::vector<ScenarioVerb>& MediaVerbs();
// The verbs of a file's bundle host (ScenarioHostVerbs.cpp); the runner refuses them in a file
// that declares no host.
const std::vector<ScenarioVerb>& HostVerbs();

}  // namespace scenario

}  // namespace mirewind
