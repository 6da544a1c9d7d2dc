/*
 * Builds the outcomes, checks and value conversions that scenario verbs share. The check helpers
 * return an empty string when the JSON is fine and otherwise a message, so a caller can chain them
 * and pass on the first failure. The helpers used while a step runs read members without testing
 * them again, so they rely on a check having accepted the same JSON. Values go out to game code
 * through ToValue, come back through FromValue and are compared by Matches.
 */
#include "app/ScenarioVerb.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/ScenarioContext.h"
#include "platform/engine/GameObject.h"

namespace mirewind::scenario {

using Outcome = ScenarioStep::Outcome;
using Result = ScenarioStep::Result;

Outcome Done() {
    return {Result::Done, {}};
}
Outcome Passed() {
    return {Result::Passed, {}};
}
Outcome Failed(std::string message) {
    return {Result::Failed, std::move(message)};
}
Outcome Broken(std::string message) {
    return {Result::Broken, std::move(message)};
}

// The JSON dump adds the quotes and escapes; the replace handler substitutes invalid UTF-8, where
// the default handler would throw while a message is being built.
std::string Quote(std::string_view text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

bool IsInt(const json& j) {
    // Unsigned values go first because is_number_integer() is true for them too. Read as int64,
    // 18446744073709551615 would wrap to -1 and pass the range test.
    if (j.is_number_unsigned())
        return j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
    if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        return v >= INT_MIN && v <= INT_MAX;
    }
    return false;
}

bool IsCount(const json& j) {
    return IsInt(j) && j.get<int>() >= 0;
}

bool IsName(const json& j) {
    return j.is_string() && !j.get_ref<const std::string&>().empty();
}

std::string Expected(std::string_view member, std::string_view what, const json& found) {
    return fmt::format("\"{}\" must be {}, not {}", member, what, ScenarioStep::Brief(found));
}

// An argument that is an object: every member known, the required ones there.
std::string CheckMembers(const json& j, std::string_view of,
                         std::initializer_list<std::string_view> allowed,
                         std::initializer_list<std::string_view> required) {
    if (!j.is_object())
        return Expected(of, "an object", j);
    for (const auto& [key, value] : j.items())
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            return fmt::format("unknown member \"{}\" in \"{}\"", key, of);
    for (std::string_view r : required)
        if (!j.contains(r))
            return fmt::format("\"{}\" needs \"{}\"", of, r);
    return {};
}

// The member must be present, since operator[] on a const object has no defined result for a
// missing key. Callers establish that first, as CheckObjectActive does through its required list.
std::string CheckName(const json& step, std::string_view member, std::string_view what) {
    return IsName(step[std::string(member)]) ? std::string()
                                             : Expected(member, what, step[std::string(member)]);
}

std::string CheckObjectActive(const json& step, std::string_view verb) {
    const json& a = step[std::string(verb)];
    if (auto e = CheckMembers(a, verb, {"object", "active"}, {"object", "active"}); !e.empty())
        return e;
    if (auto e = CheckName(a, "object", "an object path or name"); !e.empty())
        return e;
    return a["active"].is_boolean() ? std::string()
                                    : Expected("active", "true or false", a["active"]);
}

// The reference points into `j`, so it lasts only as long as that JSON does. A member that is not
// a string makes get_ref throw.
const std::string& Str(const json& j, std::string_view member) {
    return j[std::string(member)].get_ref<const std::string&>();
}

engine::GameObject* Find(ScenarioContext& context, const json& j, std::string_view member) {
    return context.FindObject(Str(j, member));
}

std::string NoObject(const json& j, std::string_view member) {
    return "no object " + Quote(Str(j, member));
}

// Numbers as scenario files write them: whole numbers exactly, others to float precision,
// because the values under test are floats that went through a JSON double.
bool Matches(const json& expected, const json& found, double tolerance) {
    if (expected.is_number() && found.is_number()) {
        // Compared as integers because doubles merge large ones: 9007199254740993 and
        // 9007199254740992 would come out equal.
        if (expected.is_number_integer() && found.is_number_integer() && tolerance <= 0.0)
            return expected == found;
        double a = expected.get<double>();
        double b = found.get<double>();
        if (tolerance > 0.0)
            return std::fabs(a - b) <= tolerance;
        // The slack is 1e-5 up to magnitude 1 and grows with the larger number beyond it: near
        // 1000 it is about 0.01, so 1000 matches 1000.005 but not 1000.02.
        return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
    }
    if (expected.is_array() && found.is_array()) {
        if (expected.size() != found.size())
            return false;
        for (size_t i = 0; i < expected.size(); ++i)
            if (!Matches(expected[i], found[i], tolerance))
                return false;
        return true;
    }
    if (expected.is_object() && found.is_object()) {
        // Equal sizes plus every expected key being found means neither side has an extra member.
        if (expected.size() != found.size())
            return false;
        for (const auto& [key, value] : expected.items()) {
            auto it = found.find(key);
            if (it == found.end() || !Matches(value, *it, tolerance))
                return false;
        }
        return true;
    }
    // Strings, booleans, nulls and mismatched kinds end here; true does not equal 1.
    return expected == found;
}

std::string CheckTolerance(const json& j) {
    if (!j.is_number() || j.get<double>() < 0.0)
        return Expected("tolerance", "a number, 0 or more", j);
    return {};
}

std::string CheckValue(const json& a, std::string_view member) {
    // IsInt keeps out whole numbers that ToValue's get<int>() could not hold: 3000000000 is
    // refused, while 3000000000.0 passes as a float.
    if (a.is_boolean() || IsInt(a) || a.is_number_float() || a.is_string())
        return {};
    if (a.is_object()) {
        if (auto e = CheckMembers(a, member, {"object"}, {"object"}); !e.empty())
            return e;
        return CheckName(a, "object", "an object path or name");
    }
    return Expected(member, "an int, a float, a bool, a string or {\"object\": path}", a);
}

// Expects JSON that CheckValue accepted, as whatever is left after the scalar kinds is read as an
// object reference. The spelling decides the type: 7 becomes an int, 7.0 a float.
engine::Value ToValue(ScenarioContext& context, const json& a, std::string& error) {
    if (a.is_boolean())
        return a.get<bool>();
    if (a.is_number_integer())
        return a.get<int>();
    if (a.is_number_float())
        return a.get<float>();
    if (a.is_string())
        return a.get<std::string>();
    if (engine::GameObject* target = Find(context, a, "object"))
        return engine::Ref<engine::GameObject>(target);
    error = NoObject(a, "object");
    return {};
}

// An object turns into its path, so it is compared as text. An empty reference and a value holding
// none of these types both become null.
json FromValue(const engine::Value& v) {
    if (auto* i = std::get_if<int>(&v))
        return *i;
    if (auto* f = std::get_if<float>(&v))
        return *f;
    if (auto* b = std::get_if<bool>(&v))
        return *b;
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    if (auto* r = std::get_if<engine::Ref<engine::GameObject>>(&v))
        return r->Get() ? json(r->Get()->Path()) : json();
    return nullptr;
}

std::string DescribeException(const std::exception& e) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the raw type name is used below.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    std::string type = status == 0 && name ? name.get() : typeid(e).name();
    // Drops the namespace: "std::runtime_error" becomes "runtime_error".
    if (auto colon = type.rfind("::"); colon != std::string::npos)
        type = type.substr(colon + 2);
    return type + ": " + e.what();
}

}  // namespace mirewind::scenario
