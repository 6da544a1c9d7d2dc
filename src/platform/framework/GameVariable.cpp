/*
 * Implements a typed value slot: checked reads and writes, the optional link to an outside store,
 * and conversion to and from JSON. Each value kind has its own member, and type decides which one
 * counts, so getters and setters pass through Expect first. ListFromJson calls FromJson per entry,
 * and FromJson uses Int32, Float32 and ParseType to refuse values that do not fit. Faults found
 * while reading go to the ReadContext, while wrong access at run time goes to the log. The setters
 * never call Push, so a linked slot reaches its store only when a caller pushes it.
 */
#include "platform/framework/GameVariable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "platform/engine/Log.h"
#include "platform/engine/ReadContext.h"
#include "platform/framework/Languages.h"
#include "platform/framework/VariableLink.h"

namespace mirewind::framework {

namespace fields = engine::fields;
using Names = engine::EnumNames<VariableType>;

namespace {

// A JSON integer that fits 32 bits. Unsigned numbers are checked as such: beyond the signed
// 64-bit range they would wrap to small negatives.
std::optional<int> Int32(const nlohmann::json& j) {
    // The JSON library stores a parsed non-negative integer as unsigned, so ordinary values take
    // this branch. 2147483647 passes and 2147483648 is refused.
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(u);
    }
    // A number written with a fraction, such as 3.0, is a float to the library and is refused
    // rather than truncated.
    if (!j.is_number_integer())
        return std::nullopt;
    auto wide = j.get<std::int64_t>();
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(wide);
}

// A JSON number a float holds without turning into infinity.
std::optional<float> Float32(const nlohmann::json& j) {
    if (!j.is_number())
        return std::nullopt;
    auto wide = j.get<double>();
    // The comparison is negated so that NaN, for which every ordering test is false, is refused as
    // well. 1e39 is beyond the float maximum of about 3.4e38 and is refused too.
    if (!(std::fabs(wide) <= static_cast<double>(std::numeric_limits<float>::max())))
        return std::nullopt;
    return static_cast<float>(wide);
}

}  // namespace

GameVariable::GameVariable(int slotId, std::string slotLabel, VariableType slotType)
    : id(slotId), label(std::move(slotLabel)), type(slotType) {}

int GameVariable::SaturatingAdd(int a, int b) {
    // Summed in 64 bits, where two ints cannot overflow. 2147483647 + 1 gives 2147483648 here and
    // is clamped back to 2147483647.
    const std::int64_t sum = std::int64_t{a} + std::int64_t{b};
    return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::string_view GameVariable::TypeName(VariableType t) {
    // A negative enum value becomes a huge index in this cast, so the single upper bound below
    // catches both directions and answers "?".
    auto i = static_cast<size_t>(t);
    return i < Names::kNames.size() ? Names::kNames[i] : std::string_view("?");
}

// The position in kNames is taken as the enum value, so the names listed in MW_ENUM_NAMES must
// keep the order of VariableType. The match is exact: "integer" is not found.
std::optional<VariableType> GameVariable::ParseType(std::string_view name) {
    for (size_t i = 0; i < Names::kNames.size(); ++i)
        if (Names::kNames[i] == name)
            return static_cast<VariableType>(i);
    return std::nullopt;
}

bool GameVariable::WarnType(VariableType wanted) const {
    // Kept out of Expect so that the matching case stays a plain compare. The constant false lets
    // Expect return this call's result directly.
    engine::Log::Warning("game variable {} ({}) is {}, not {}", id, label, TypeName(type),
                         TypeName(wanted));
    return false;
}

std::string GameVariable::GetString(int language) const {
    if (!Expect(VariableType::String) || texts_.empty())
        return {};
    // texts_ is only as long as the highest language set so far, so a valid language can still lie
    // past its end. With texts {"a", ""} language 1 answers "a".
    if (Languages::IsValid(language) && static_cast<size_t>(language) < texts_.size() &&
        !texts_[static_cast<size_t>(language)].empty())
        return texts_[static_cast<size_t>(language)];
    return texts_.front();
}

bool GameVariable::SetInteger(int v) {
    if (!Expect(VariableType::Integer))
        return false;
    integer_ = v;
    return true;
}

bool GameVariable::SetBool(bool v) {
    if (!Expect(VariableType::Boolean))
        return false;
    boolean_ = v;
    return true;
}

bool GameVariable::SetFloat(float v) {
    if (!Expect(VariableType::Float))
        return false;
    float_ = v;
    return true;
}

bool GameVariable::SetString(std::string v, int language) {
    if (!Expect(VariableType::String))
        return false;
    if (!Languages::IsValid(language)) {
        engine::Log::Warning("game variable {} ({}): there is no language {}", id, label, language);
        return false;
    }
    auto index = static_cast<size_t>(language);
    // Languages skipped over get empty texts. Setting language 1 on an empty slot makes two
    // entries, the first "", and GetString(0) then answers "".
    if (texts_.size() <= index)
        texts_.resize(index + 1);
    texts_[index] = std::move(v);
    return true;
}

bool GameVariable::SetValueFrom(const GameVariable& source) {
    if (source.type != type)
        return false;
    // All four members are copied without a look at the type, as the unused ones are not read
    // through the typed getters. The ID, label and link stay this slot's own, and nothing is
    // pushed.
    integer_ = source.integer_;
    boolean_ = source.boolean_;
    float_ = source.float_;
    texts_ = source.texts_;
    return true;
}

void GameVariable::Refresh() {
    // The link receives the whole slot, so it can reach the type and ID as well as the value.
    if (link_)
        link_->Refresh(*this);
}

void GameVariable::Push() {
    if (link_)
        link_->Push(*this);
}

nlohmann::json GameVariable::ToJson() const {
    nlohmann::json j = {{"id", id}, {"label", label}, {"type", TypeName(type)}};
    switch (type) {
        case VariableType::Integer:
            j["value"] = integer_;
            break;
        case VariableType::Boolean:
            j["value"] = boolean_;
            break;
        case VariableType::Float:
            j["value"] = float_;
            break;
        case VariableType::String:
            // "value" repeats the language 0 text even when "texts" follows, and FromJson insists
            // that the two agree. A slot with only language 1 set writes "" here and ["", "x"]
            // below, which reads back unchanged.
            j["value"] = texts_.empty() ? std::string() : texts_.front();
            if (texts_.size() > 1)
                j["texts"] = texts_;
            break;
    }
    return j;
}

std::optional<GameVariable> GameVariable::FromJson(const nlohmann::json& j,
                                                   engine::ReadContext& ctx,
                                                   const std::string& path) {
    if (!j.is_object()) {
        fields::Expected(ctx, path, "a variable ({\"id\", \"type\", \"value\"})", j);
        return std::nullopt;
    }
    bool ok = true;
    // Records a fault and carries on, so one read can report several problems in the same object.
    // The flag is what turns the result into nullopt at the end.
    auto fail = [&](const std::string& at, const std::string& message) {
        ctx.Error(at, message);
        ok = false;
    };
    // Unknown members count as faults, so a misspelt "vale" is reported instead of leaving the
    // default value unnoticed. A member added to ToJson must be added to this list too.
    for (const auto& [key, value] : j.items())
        if (key != "id" && key != "label" && key != "type" && key != "value" && key != "texts")
            fail(fields::Child(path, key), "unknown member \"" + key + "\" of a variable");

    GameVariable v;
    auto id = j.find("id");
    if (id == j.end()) {
        fail(path, "a variable needs an \"id\"");
    } else if (auto number = Int32(*id); !number || *number < 0) {
        // Int32 lets negative numbers through, so -1 is turned away by the extra test in this
        // branch.
        fail(fields::Child(path, "id"),
             "expected a non-negative 32-bit integer, found " + fields::Describe(*id));
    } else {
        v.id = *number;
    }
    if (auto label = j.find("label"); label != j.end()) {
        if (label->is_string())
            v.label = label->get<std::string>();
        else
            fail(fields::Child(path, "label"),
                 "expected a string, found " + fields::Describe(*label));
    }
    auto typeMember = j.find("type");
    std::optional<VariableType> parsed;
    if (typeMember == j.end())
        fail(path, "a variable needs a \"type\" (Integer, Boolean, String or Float)");
    else if (typeMember->is_string())
        parsed = ParseType(typeMember->get<std::string>());
    // Covers both a type that is not a string and a name ParseType does not know. A missing type
    // was reported above and is not reported again.
    if (typeMember != j.end() && !parsed)
        fail(fields::Child(path, "type"),
             "expected Integer, Boolean, String or Float, found " + fields::Describe(*typeMember));
    // Without a type there is no telling what "value" should hold, so reading stops here. The
    // members checked before this point have already had their faults reported.
    if (!parsed)
        return std::nullopt;
    v.type = *parsed;

    auto value = j.find("value");
    auto texts = j.find("texts");
    std::string valueAt = fields::Child(path, "value");
    // "value" is optional: without it the slot keeps its default of 0, false or no text.
    if (value != j.end()) {
        switch (v.type) {
            case VariableType::Integer:
                if (auto number = Int32(*value))
                    v.integer_ = *number;
                else
                    fail(valueAt, "expected a 32-bit integer, found " + fields::Describe(*value));
                break;
            case VariableType::Boolean:
                if (value->is_boolean())
                    v.boolean_ = value->get<bool>();
                else
                    fail(valueAt, "expected a boolean, found " + fields::Describe(*value));
                break;
            case VariableType::Float:
                if (auto number = Float32(*value))
                    v.float_ = *number;
                else
                    fail(valueAt, "expected a number within the float range, found " +
                                      fields::Describe(*value));
                break;
            case VariableType::String:
                if (value->is_string())
                    v.texts_ = {value->get<std::string>()};
                else
                    fail(valueAt, "expected a string, found " + fields::Describe(*value));
                break;
        }
    }
    if (texts != j.end()) {
        std::string textsAt = fields::Child(path, "texts");
        if (v.type != VariableType::String) {
            fail(textsAt, "only a String variable has texts");
        } else if (!texts->is_array() || texts->size() > static_cast<size_t>(Languages::kCount)) {
            fail(textsAt, "expected a list of at most " + std::to_string(Languages::kCount) +
                              " texts (one per language), found " + fields::Describe(*texts));
        } else {
            // Collected apart from texts_, so the text taken from "value" is still there when the
            // list turns out empty.
            std::vector<std::string> list;
            for (size_t i = 0; i < texts->size(); ++i) {
                if ((*texts)[i].is_string())
                    list.push_back((*texts)[i].get<std::string>());
                else
                    fail(fields::Child(textsAt, i),
                         "expected a string, found " + fields::Describe((*texts)[i]));
            }
            // Both members state the language 0 text, and a mismatch is refused because neither
            // can be preferred. A "value" that is not a string was reported in the switch and is
            // skipped here.
            if (value != j.end() && value->is_string() && !list.empty() &&
                list.front() != value->get<std::string>())
                fail(valueAt, "differs from the language 0 text in \"texts\"");
            if (!list.empty())
                v.texts_ = std::move(list);
        }
    }
    // One fault anywhere discards the whole variable, so a caller never gets a half-read one.
    if (!ok)
        return std::nullopt;
    return v;
}

std::vector<GameVariable> GameVariable::ListFromJson(const nlohmann::json& j,
                                                     engine::ReadContext& ctx,
                                                     const std::string& path) {
    std::vector<GameVariable> out;
    if (!j.is_array()) {
        fields::Expected(ctx, path, "a list of variables", j);
        return out;
    }
    // Maps each accepted ID to its index in the JSON list, not in out, since skipped entries make
    // the two differ.
    std::map<int, size_t> seen;
    for (size_t i = 0; i < j.size(); ++i) {
        std::string at = fields::Child(path, i);
        auto v = FromJson(j[i], ctx, at);
        // FromJson has reported the faults already. The remaining entries are still read, so a
        // shorter result can come back and the errors are found only in ctx.
        if (!v)
            continue;
        // emplace leaves an existing entry alone, so the first declaration wins. With IDs 4, 7, 4
        // the third is reported as first declared at index 0, and two variables are returned.
        auto [first, inserted] = seen.emplace(v->id, i);
        if (!inserted) {
            ctx.Error(fields::Child(at, "id"), "variable " + std::to_string(v->id) +
                                                   " is declared twice (first at " +
                                                   fields::Child(path, first->second) + ")");
            continue;
        }
        out.push_back(std::move(*v));
    }
    return out;
}

}  // namespace mirewind::framework
