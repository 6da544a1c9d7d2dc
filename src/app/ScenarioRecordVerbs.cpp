/*
 * Lets a scenario step create, change, save and compare the player's progress record and the
 * entries of the preferences store. Each verb is a pair of functions: the check looks at the
 * step's JSON alone and returns an empty string or the reason it is wrong, and the run then acts
 * on the game. The runs look up fields and members without testing them again, so a step must have
 * passed its check first. Record verbs go through one table that maps a field name to a reader and
 * a writer, and they share the single PlayerData instance, which must exist before it can be set,
 * compared or saved. Store verbs share one function that finds which kind of value the step names.
 */
#include <fmt/format.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/ScenarioContext.h"
#include "app/ScenarioVerb.h"
#include "core/PlayerData.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"

namespace mirewind::scenario {

using Outcome = ScenarioStep::Outcome;

namespace {

// One member of the progress record as a step writes it: numbers, flags and texts as
// themselves, lists as JSON lists, the consumables as {"EXTRALIFE": 2} and the weapon levels
// as {"Pistol": 3}.
struct RecordField {
    // A view, not a copy, so the text must outlive the table; the string literals used below do.
    std::string_view name;
    json (*read)(const PlayerData& record);
    // "" when set, else why the value does not fit.
    std::string (*write)(PlayerData& record, const json& value);
};

// Lets the engine's field readers be used on a lone JSON value, with no scene behind it. One
// context serves one read, and an empty `error` afterwards means the value was taken.
class RecordReadContext : public engine::ReadContext {
  public:
    void Error(const std::string&, const std::string& message) override {
        // The first message is kept, so a later one that follows from it can't hide the cause. The
        // path is dropped because the caller puts the field name in front.
        if (error.empty())
            error = message;
    }
    // The callback is never called or kept: a value that asks for an object is an error here.
    void ResolveObject(const json&, const std::string& path,
                       std::function<std::string(engine::GameObject*)>) override {
        Error(path, "the record refers to no objects");
    }
    // Returns no asset and, unlike ResolveObject, sets no error itself.
    std::shared_ptr<engine::Asset> FindAsset(const engine::TypeInfo&, std::string_view) override {
        return nullptr;
    }
    std::string error;
};

// Each member gets its own plain function, so the table can hold simple function pointers with no
// state. The const record makes the member's type const, hence remove_cvref_t to find the traits
// of the bare type.
template <auto Member>
json ReadMember(const PlayerData& record) {
    return engine::FieldTraits<std::remove_cvref_t<decltype(record.*Member)>>::Write(record.*
                                                                                     Member);
}

template <auto Member>
std::string WriteMember(PlayerData& record, const json& value) {
    using F = std::remove_cvref_t<decltype(record.*Member)>;
    // The value is read into a fresh object and moved over only when there was no error, so a bad
    // value leaves the record's member as it was.
    F v{};
    RecordReadContext ctx;
    engine::FieldTraits<F>::Read(v, value, ctx, "");
    if (ctx.error.empty())
        record.*Member = std::move(v);
    return ctx.error;
}

// The member's C++ name is also its name in the step, so renaming a PlayerData member changes what
// scenarios have to write.
#define MW_RECORD_FIELD(member)                                                        \
    RecordField {                                                                      \
#member, ReadMember < &PlayerData::member>, WriteMember < &PlayerData::member> \
    }

json ReadConsumables(const PlayerData& record) {
    // Starts as an object so that an empty map reads as {} and not as null.
    json out = json::object();
    for (const auto& [type, count] : record.consumables)
        out[engine::FieldTraits<runner::ConsumableType>::Write(type).get<std::string>()] = count;
    return out;
}

// Replaces the whole map. A consumable the step leaves out is gone afterwards, and {} empties the
// map.
std::string WriteConsumables(PlayerData& record, const json& value) {
    if (!value.is_object())
        return "needs an object of consumable names and counts";
    std::map<runner::ConsumableType, int> read;
    for (const auto& [name, count] : value.items()) {
        runner::ConsumableType type{};
        RecordReadContext ctx;
        // The name goes through the same traits that ReadConsumables writes with, so what one
        // gives out the other takes back.
        engine::FieldTraits<runner::ConsumableType>::Read(type, json(name), ctx, "");
        if (!ctx.error.empty())
            return "has no consumable " + Quote(name);
        if (!IsInt(count))
            return Expected(name, "a whole number", count);
        read[type] = count.get<int>();
    }
    // Reached only when each name and count was good; an early return above leaves the old map
    // whole.
    record.consumables = std::move(read);
    return {};
}

json ReadWeaponLevels(const PlayerData& record) {
    json out = json::object();
    for (const auto& [name, level] : record.weaponLevels)
        out[name] = level;
    return out;
}

// Replaces the whole map, as WriteConsumables does, but the names are plain strings and are not
// checked against a list of known weapons.
std::string WriteWeaponLevels(PlayerData& record, const json& value) {
    if (!value.is_object())
        return "needs an object of weapon names and levels";
    std::map<std::string, int> read;
    for (const auto& [name, level] : value.items()) {
        if (!IsInt(level))
            return Expected(name, "a whole number", level);
        read[name] = level.get<int>();
    }
    record.weaponLevels = std::move(read);
    return {};
}

const std::vector<RecordField>& RecordFields() {
    // Built on the first call and never changed, so pointers into it stay good for the rest of the
    // run. The two maps have their own functions because they are written as JSON objects keyed by
    // name.
    static const std::vector<RecordField> fields = {
        MW_RECORD_FIELD(coins),
        MW_RECORD_FIELD(premium),
        {"consumables", ReadConsumables, WriteConsumables},
        {"weaponLevels", ReadWeaponLevels, WriteWeaponLevels},
        MW_RECORD_FIELD(characters),
        MW_RECORD_FIELD(usedCharacter),
        MW_RECORD_FIELD(usedAccessory),
        MW_RECORD_FIELD(characterAccessories),
        MW_RECORD_FIELD(themes),
        MW_RECORD_FIELD(usedTheme),
        MW_RECORD_FIELD(weapons),
        MW_RECORD_FIELD(equippedWeapon),
        MW_RECORD_FIELD(previousName),
        MW_RECORD_FIELD(licenceAccepted),
        MW_RECORD_FIELD(masterVolume),
        MW_RECORD_FIELD(musicVolume),
        MW_RECORD_FIELD(masterSFXVolume),
        MW_RECORD_FIELD(ftueLevel),
        MW_RECORD_FIELD(rank),
        MW_RECORD_FIELD(exp),
        MW_RECORD_FIELD(clearedStageCount),
        MW_RECORD_FIELD(totalCleared),
        MW_RECORD_FIELD(grenadeCount),
        MW_RECORD_FIELD(healthCount),
        MW_RECORD_FIELD(sensitivityY),
        MW_RECORD_FIELD(sensitivityX),
        MW_RECORD_FIELD(inverseXisOn),
        MW_RECORD_FIELD(inverseYisOn),
        MW_RECORD_FIELD(showedReview),
        MW_RECORD_FIELD(levelWalkSpeed),
    };
    return fields;
}

#undef MW_RECORD_FIELD

// Gives nullptr for an unknown name. CheckRecordMembers relies on that, while the runs use the
// result straight away.
const RecordField* FindRecordField(std::string_view name) {
    for (const auto& f : RecordFields())
        if (f.name == name)
            return &f;
    return nullptr;
}

// Checks the names only. Whether a value fits its field comes out when setRecord writes it. An
// empty object is refused, since such a step would do nothing.
std::string CheckRecordMembers(const json& a, std::string_view verb) {
    if (!a.is_object() || a.empty())
        return Expected(verb, "an object of record fields and values", a);
    for (const auto& [key, value] : a.items())
        if (!FindRecordField(key))
            return fmt::format("the progress record has no field {}", Quote(key));
    return {};
}

constexpr const char* kNoRecord =
    "there is no progress record yet: the game has not made one (see \"createRecord\")";

// ---- setRecord, expectRecord

std::string CheckSetRecord(const json& step) {
    return CheckRecordMembers(step["setRecord"], "setRecord");
}

Outcome RunSetRecord(const json& step, ScenarioContext&) {
    PlayerData* record = PlayerData::instance();
    if (!record)
        return Broken(kNoRecord);
    // Fields are written one at a time and the first misfit ends the step, so those written before
    // it keep their new values. The writer's text follows the field name: 5 for consumables gives
    // "record field consumables needs an object of consumable names and counts, not 5".
    for (const auto& [key, value] : step["setRecord"].items())
        if (auto e = FindRecordField(key)->write(*record, value); !e.empty())
            return Broken(
                fmt::format("record field {} {}, not {}", key, e, ScenarioStep::Brief(value)));
    return Done();
}

std::string CheckExpectRecord(const json& step) {
    const json& a = step["expectRecord"];
    if (a.is_object() && a.contains("tolerance")) {
        if (auto e = CheckTolerance(a["tolerance"]); !e.empty())
            return e;
        // "tolerance" is no record field, so it is taken out of a copy before the names are
        // checked. A step with nothing but a tolerance leaves an empty object and is refused.
        json rest = a;
        rest.erase("tolerance");
        return CheckRecordMembers(rest, "expectRecord");
    }
    return CheckRecordMembers(a, "expectRecord");
}

Outcome RunExpectRecord(const json& step, ScenarioContext&) {
    const json& a = step["expectRecord"];
    PlayerData* record = PlayerData::instance();
    // No record counts as a failed expectation here, where setRecord and saveRecord report a
    // broken step.
    if (!record)
        return Failed(kNoRecord);
    double tolerance = a.value("tolerance", 0.0);
    // Mismatches are gathered, not returned at the first, so one run shows all the fields that
    // differ.
    std::vector<std::string> wrong;
    for (const auto& [key, value] : a.items()) {
        if (key == "tolerance")
            continue;
        json found = FindRecordField(key)->read(*record);
        if (!Matches(value, found, tolerance))
            wrong.push_back(fmt::format("{} = {}, found {}", key, ScenarioStep::Brief(value),
                                        ScenarioStep::Brief(found)));
    }
    if (wrong.empty())
        return Passed();
    return Failed(fmt::format("expected record {}", fmt::join(wrong, "; ")));
}

// ---- createRecord, saveRecord

std::string CheckCreateRecord(const json& step) {
    const json& a = step["createRecord"];
    // JSON values of different types are not equal, so 1 or the text "true" is refused.
    if (a == true || a == "new")
        return {};
    return Expected("createRecord", "true (read or start the record) or \"new\" (start over)", a);
}

Outcome RunCreateRecord(const json& step, ScenarioContext&) {
    // The check lets through only "new" and true, so the other branch means true.
    if (step["createRecord"] == "new")
        PlayerData::NewSave();
    else
        PlayerData::Create();
    return Done();
}

std::string CheckSaveRecord(const json& step) {
    return step["saveRecord"] == true ? std::string()
                                      : Expected("saveRecord", "true", step["saveRecord"]);
}

Outcome RunSaveRecord(const json&, ScenarioContext&) {
    PlayerData* record = PlayerData::instance();
    if (!record)
        return Broken(kNoRecord);
    if (!record->Save())
        return Broken("the record was written but the store did not reach the disk");
    return Done();
}

// ---- setStore, expectStore

struct StoreKind {
    // `key` is both the member name in the step and the way back to the value; `article` is worded
    // to fit "expected an int store entry".
    std::string_view key;
    engine::PrefsStore::Kind kind;
    std::string_view article;
};
constexpr std::array<StoreKind, 4> kStoreKinds = {{
    {"int", engine::PrefsStore::Kind::Int, "an int"},
    {"float", engine::PrefsStore::Kind::Float, "a float"},
    {"bool", engine::PrefsStore::Kind::Bool, "a bool"},
    {"string", engine::PrefsStore::Kind::String, "a string"},
}};

std::string_view StoreArticle(engine::PrefsStore::Kind kind) {
    for (const auto& k : kStoreKinds)
        if (k.kind == kind)
            return k.article;
    return "no";
}

// The one kind member of a store step, or nullptr with `error`.
const StoreKind* StoreValueKind(const json& a, std::string_view verb, std::string_view none,
                                std::string& error) {
    const StoreKind* found = nullptr;
    // The `none` member counts as one choice beside the four kinds, and exactly one must be there.
    // {"key": "k"} counts 0 and {"key": "k", "int": 1, "delete": true} counts 2, so both are
    // errors.
    int count = a.contains(none) ? 1 : 0;
    for (const auto& k : kStoreKinds)
        if (a.contains(k.key)) {
            ++count;
            found = &k;
        }
    if (count != 1) {
        error = fmt::format(
            "\"{}\" takes one of \"int\", \"float\", \"bool\", \"string\" or \"{}\"", verb, none);
        return nullptr;
    }
    // With a count of 1 and no kind found, the `none` member must be present, so indexing it is
    // valid. If it is true, the result is nullptr with `error` left empty: the well-formed delete
    // or missing step.
    if (!found) {
        if (a[std::string(none)] != true)
            error = Expected(none, "true", a[std::string(none)]);
        return nullptr;
    }
    const json& v = a[std::string(found->key)];
    // A whole number also fits "float", so {"float": 3} is accepted.
    bool fits = found->kind == engine::PrefsStore::Kind::Int     ? IsInt(v)
                : found->kind == engine::PrefsStore::Kind::Float ? v.is_number()
                : found->kind == engine::PrefsStore::Kind::Bool  ? v.is_boolean()
                                                                 : v.is_string();
    // `found` is returned even when the value doesn't fit, so a caller that checks a step must
    // look at `error`, not at the pointer.
    if (!fits)
        error = Expected(found->key, found->article, v);
    return found;
}

std::string CheckSetStore(const json& step) {
    const json& a = step["setStore"];
    if (auto e = CheckMembers(a, "setStore",
                              {"key", "int", "float", "bool", "string", "delete", "save"}, {"key"});
        !e.empty())
        return e;
    if (auto e = CheckName(a, "key", "a store key"); !e.empty())
        return e;
    // "save" is an extra that can go with a value or with "delete"; it is not counted as a kind.
    if (a.contains("save") && !a["save"].is_boolean())
        return Expected("save", "true or false", a["save"]);
    std::string error;
    StoreValueKind(a, "setStore", "delete", error);
    return error;
}

Outcome RunSetStore(const json& step, ScenarioContext& context) {
    const json& a = step["setStore"];
    engine::PrefsStore& store = context.runtime().Prefs();
    const std::string& key = Str(a, "key");
    std::string error;
    const StoreKind* kind = StoreValueKind(a, "setStore", "delete", error);
    // nullptr is taken to mean "delete" without looking at `error`. That holds because
    // CheckSetStore refuses the steps where nullptr means a wrong mix of members.
    if (!kind) {
        store.DeleteKey(key);
    } else {
        const json& v = a[std::string(kind->key)];
        switch (kind->kind) {
            case engine::PrefsStore::Kind::Int:
                store.SetInt(key, v.get<int>());
                break;
            case engine::PrefsStore::Kind::Float:
                store.SetFloat(key, v.get<float>());
                break;
            case engine::PrefsStore::Kind::Bool:
                store.SetBool(key, v.get<bool>());
                break;
            // Stands for String, the only kind left in kStoreKinds.
            default:
                store.SetString(key, v.get<std::string>());
                break;
        }
    }
    // Without "save" the change stays in the store object and this step doesn't ask for it to be
    // written out.
    if (a.value("save", false) && !store.Save())
        return Broken("the store did not reach the disk");
    return Done();
}

std::string CheckExpectStore(const json& step) {
    const json& a = step["expectStore"];
    if (auto e = CheckMembers(a, "expectStore",
                              {"key", "int", "float", "bool", "string", "missing"}, {"key"});
        !e.empty())
        return e;
    if (auto e = CheckName(a, "key", "a store key"); !e.empty())
        return e;
    std::string error;
    StoreValueKind(a, "expectStore", "missing", error);
    return error;
}

json StoredValue(const engine::PrefsStore& store, const std::string& key) {
    // The getters are separate for each type, so the stored kind picks which one to call. A key
    // with no entry gives JSON null.
    switch (store.KindOf(key)) {
        case engine::PrefsStore::Kind::Int:
            return store.GetInt(key);
        case engine::PrefsStore::Kind::Float:
            return store.GetFloat(key);
        case engine::PrefsStore::Kind::Bool:
            return store.GetBool(key);
        case engine::PrefsStore::Kind::String:
            return store.GetString(key);
        case engine::PrefsStore::Kind::None:
            break;
    }
    return nullptr;
}

Outcome RunExpectStore(const json& step, ScenarioContext& context) {
    const json& a = step["expectStore"];
    engine::PrefsStore& store = context.runtime().Prefs();
    const std::string& key = Str(a, "key");
    std::string error;
    const StoreKind* kind = StoreValueKind(a, "expectStore", "missing", error);
    engine::PrefsStore::Kind stored = store.KindOf(key);
    // As in RunSetStore, nullptr after a passed check means the `none` member, here "missing": the
    // step passes only if the key has no entry.
    if (!kind) {
        if (stored == engine::PrefsStore::Kind::None)
            return Passed();
        return Failed(fmt::format("expected no store entry {}, found {} entry {}", Quote(key),
                                  StoreArticle(stored),
                                  ScenarioStep::Brief(StoredValue(store, key))));
    }
    if (stored == engine::PrefsStore::Kind::None)
        return Failed(
            fmt::format("expected {} store entry {}, there is none", kind->article, Quote(key)));
    // Kinds are compared before values, so a stored int 1 doesn't satisfy {"float": 1}, though the
    // numbers are equal. The message then names both kinds and the value found.
    if (stored != kind->kind)
        return Failed(fmt::format("expected {} store entry {}, found {} entry {}", kind->article,
                                  Quote(key), StoreArticle(stored),
                                  ScenarioStep::Brief(StoredValue(store, key))));
    const json& wanted = a[std::string(kind->key)];
    json found = StoredValue(store, key);
    if (Matches(wanted, found))
        return Passed();
    return Failed(fmt::format("expected store entry {} = {}, found {}", Quote(key),
                              ScenarioStep::Brief(wanted), ScenarioStep::Brief(found)));
}

}  // namespace

// A new verb needs its check and run added here. The flag is true for the two expect verbs, which
// compare and change nothing, and false for those that act.
const std::vector<ScenarioVerb>& RecordVerbs() {
    static const std::vector<ScenarioVerb> verbs = {
        {"createRecord", false, {}, CheckCreateRecord, RunCreateRecord},
        {"setRecord", false, {}, CheckSetRecord, RunSetRecord},
        {"saveRecord", false, {}, CheckSaveRecord, RunSaveRecord},
        {"setStore", false, {}, CheckSetStore, RunSetStore},
        {"expectRecord", true, {}, CheckExpectRecord, RunExpectRecord},
        {"expectStore", true, {}, CheckExpectStore, RunExpectStore},
    };
    return verbs;
}

}  // namespace mirewind::scenario
