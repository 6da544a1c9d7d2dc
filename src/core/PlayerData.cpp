/*
 * Keeps one progress record per runtime and moves it to and from the preferences store. Create
 * fills the record through Read when the store holds saved progress and through NewSave otherwise.
 * PutEntries copies the fields into the store, after which Save or QueueSave has the store write
 * them. Maps are stored as two parallel comma lists, missions and scores as JSON text; a damaged
 * number list or mission list costs only its own collection. Consumable changes and mission claims
 * queue a save themselves, while added weapons, characters, themes, accessories and scores wait
 * for the next one.
 */
#include "core/PlayerData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "core/FormatError.h"
#include "core/JsonHelper.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/StaticBuilder.h"

namespace mirewind {

namespace {

using engine::Log;
using engine::PrefsStore;
using json = nlohmann::ordered_json;

// The instance of a runtime: a service of its own, so that runtimes side by side keep
// separate records.
struct PlayerDataSlot {
    // Empty until Create or NewSave makes the record, and again after Forget.
    std::unique_ptr<PlayerData> record;
};

// For the paths that may make the record; needs a current runtime. Lookups that must also work
// without one go through FindSlot.
std::unique_ptr<PlayerData>& Slot() {
    return engine::Runtime::Current().Service<PlayerDataSlot>().record;
}

// Null when there is no current runtime or it has no slot yet, so that asking for the record never
// has to make anything.
PlayerDataSlot* FindSlot() {
    engine::Runtime* runtime = engine::Runtime::CurrentOrNull();
    return runtime ? runtime->FindService<PlayerDataSlot>() : nullptr;
}

PrefsStore& Store() {
    return engine::Runtime::Current().Prefs();
}

// Adds in 64 bits and clamps to the int range: 2147483647 plus 1 stays 2147483647 instead of
// wrapping to a negative count. The amount is 64-bit so that callers can pass products and negated
// values that would not fit an int.
int AddSaturated(int value, int64_t amount) {
    int64_t sum = int64_t{value} + amount;
    return static_cast<int>(
        std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A number list of the store; nullopt, after a warning naming the entry, when it is damaged.
std::optional<std::vector<int>> ReadIntList(const PrefsStore& store, std::string_view key,
                                            std::string_view dropped) {
    try {
        // An empty entry is not damage: it gives an empty list without a warning, which callers
        // can tell from nullopt.
        return JsonHelper::SplitCommaInt(store.GetString(key));
    } catch (const FormatError& e) {
        Log::Warning("PlayerData: stored entry '{}' is damaged ({}); reading no {}", key, e.what(),
                     dropped);
        return std::nullopt;
    }
}

// Pairs up to the shorter list; a repeated key keeps its last value.
template <typename Key, typename Describe>
void FillMap(std::map<Key, int>& map, const std::vector<Key>& keys, const std::vector<int>& values,
             std::string_view keysEntry, Describe describe) {
    // Keys 1,2,1 with values 5,6,7 give 1 -> 7 and 2 -> 6, with a warning for the second 1.
    // Entries past the shorter list are dropped silently. The map must come in empty, or keys it
    // already held would be reported as repeated.
    size_t n = std::min(keys.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
        if (!map.insert_or_assign(keys[i], values[i]).second) {
            Log::Warning(
                "PlayerData: stored entry '{}' lists {} more than once; keeping its last "
                "value",
                keysEntry, describe(keys[i]));
        }
    }
}

// A member of a stored mission: a missing one leaves the field as it is; one of another type
// or out of range damages the list.
bool ReadMember(const json& object, const char* name, int& field, std::string& why) {
    auto it = object.find(name);
    if (it == object.end())
        return true;
    bool fits = false;
    // Tested before the signed case because the library also counts unsigned numbers as integers,
    // and a huge one read as int64_t could wrap into range. A stored 3000000000 is refused here,
    // being above 2147483647; a number with a fraction part, even 3.0, passes neither test and is
    // refused too.
    if (it->is_number_unsigned()) {
        fits = it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
    } else if (it->is_number_integer()) {
        int64_t v = it->get<int64_t>();
        fits = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    }
    if (!fits) {
        why = fmt::format("\"{}\" is not a 32-bit integer", name);
        return false;
    }
    field = it->get<int>();
    return true;
}

// Fills the mission member by member and stops at the first bad one, leaving the reason in `why`
// and the mission partly filled, so the caller must discard it on false. Missing members keep the
// defaults of a new MissionBase.
bool ParseMission(const json& object, MissionBase& mission, std::string& why) {
    if (!object.is_object()) {
        why = "a mission is not an object";
        return false;
    }
    int type = 0;
    if (!ReadMember(object, "progress", mission.progress, why) ||
        !ReadMember(object, "countMax", mission.countMax, why) ||
        !ReadMember(object, "rewardExp", mission.rewardExp, why) ||
        !ReadMember(object, "rewardCoin", mission.rewardCoin, why) ||
        !ReadMember(object, "type", type, why) ||
        !ReadMember(object, "currentLevel", mission.currentLevel, why)) {
        return false;
    }
    // Any int that ReadMember let through can be cast, since the enum's underlying type is int; a
    // number without a named kind is kept as it is.
    mission.type = static_cast<MissionType>(type);
    if (auto desc = object.find("desc"); desc != object.end()) {
        if (!desc->is_string()) {
            why = "\"desc\" is not a string";
            return false;
        }
        mission.desc = desc->get<std::string>();
    }
    return true;
}

// False means the whole text is to be rejected: one bad mission rejects the list, and `out` may by
// then hold the missions before it. An object without "missionList" is accepted as an empty list.
bool ParseMissionList(const std::string& text, PlayerData::MissionList& out, std::string& why) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        // Not only syntax: a number too large for any of the library's types is out of range.
        why = e.what();
        return false;
    }
    if (!root.is_object()) {
        why = "not a JSON object";
        return false;
    }
    auto list = root.find("missionList");
    if (list == root.end())
        return true;
    if (!list->is_array()) {
        why = "\"missionList\" is not an array";
        return false;
    }
    for (const json& element : *list) {
        auto mission = std::make_shared<MissionBase>();
        if (!ParseMission(element, *mission, why))
            return false;
        out.push_back(std::move(mission));
    }
    return true;
}

// The two lists below are written by hand rather than through a JSON tree: building and
// freeing the tree cost more than all the rest of a save. The text is the same the library
// writes, which reads them back.

// A JSON string as the library writes it. Text that needs escaping, or may not be valid
// UTF-8 (player names are typed by the player), goes through the library itself, which
// writes replacement characters rather than refusing the save.
void AppendJsonString(std::string& out, const std::string& text) {
    bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // Only printable ASCII without quote or backslash is copied as it is; the library would
        // write exactly these characters between the quotes. One other byte sends the whole text
        // the slower way.
        return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
    });
    if (!plain) {
        // The -1 asks for compact output without line breaks, and false leaves valid non-ASCII
        // characters unescaped.
        out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

void AppendInt(std::string& out, int value) {
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room and
    // its error code needs no check. It writes no terminating zero, hence the append by range.
    char digits[16];
    auto [end, ec] = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, end);
}

// The member names must match those ParseMission looks up, or a mission would come back with
// defaults. An empty list gives {"missionList":[]}. The pointers in the list must not be null.
std::string MissionsJson(const PlayerData::MissionList& missions) {
    std::string out = R"({"missionList":[)";
    for (size_t i = 0; i < missions.size(); ++i) {
        const MissionBase& m = *missions[i];
        if (i > 0)
            out += ',';
        out += R"({"progress":)";
        AppendInt(out, m.progress);
        out += R"(,"countMax":)";
        AppendInt(out, m.countMax);
        out += R"(,"rewardExp":)";
        AppendInt(out, m.rewardExp);
        out += R"(,"rewardCoin":)";
        AppendInt(out, m.rewardCoin);
        out += R"(,"desc":)";
        AppendJsonString(out, m.desc);
        out += R"(,"type":)";
        AppendInt(out, static_cast<int>(m.type));
        out += R"(,"currentLevel":)";
        AppendInt(out, m.currentLevel);
        out += '}';
    }
    out += "]}";
    return out;
}

// Writes the scores in table order, so the highest stays first in the text.
std::string HighscoresJson(const std::vector<HighscoreEntry>& highscores) {
    std::string out = R"({"list":[)";
    for (size_t i = 0; i < highscores.size(); ++i) {
        if (i > 0)
            out += ',';
        out += R"({"name":)";
        AppendJsonString(out, highscores[i].name);
        out += R"(,"score":)";
        AppendInt(out, highscores[i].score);
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace

// Never makes a record: null without a runtime, before Create or NewSave, and after Forget.
// Callers must check.
PlayerData* PlayerData::instance() {
    PlayerDataSlot* slot = FindSlot();
    return slot ? slot->record.get() : nullptr;
}

// The presence of "coins" stands for a saved record, since PutEntries writes that entry every
// time. A second call keeps the same PlayerData object and only refills it, so pointers to the
// record stay good until Forget.
PlayerData& PlayerData::Create() {
    if (!Slot())
        Slot() = std::make_unique<PlayerData>();
    // The store's memory is the record's truth: rereading it drops the record's unsaved
    // changes, while entries other code has set and not yet committed stay as they are.
    if (Store().HasKey("coins"))
        Slot()->Read();
    else
        NewSave();
    return *Slot();
}

// Resets the record in place when there is one, then queues the result for saving, so the stored
// progress is replaced as well.
void PlayerData::NewSave() {
    if (!Slot())
        Slot() = std::make_unique<PlayerData>();
    Log::Info("NewSave");
    Slot()->ResetProgress();
    Slot()->QueueSave();
}

// Destroys the record with its unsaved changes and leaves the store alone; pointers taken from
// instance() are invalid afterwards. Without a runtime or slot it does nothing.
void PlayerData::Forget() {
    if (PlayerDataSlot* slot = FindSlot())
        slot->record.reset();
}

// Sets the starting state: one character, one theme, a pistol at level 1, and the four opening
// missions. Fields not set here keep their values, among them clearedStageCount, totalCleared, the
// high scores, the volumes and licenceAccepted; a new field that belongs to progress must be added
// here by hand.
void PlayerData::ResetProgress() {
    characters.clear();
    themes.clear();
    missions.clear();
    characterAccessories.clear();
    consumables.clear();
    weaponLevels.clear();
    usedCharacter = 0;
    usedTheme = 0;
    usedAccessory = -1;
    grenadeCount = 5;
    healthCount = 5;
    coins = 0;
    premium = 50;
    exp = 0;
    characters.push_back("Davev Eve");
    themes.push_back("Day");
    weapons.clear();
    weapons.push_back("pistol");
    // Must name a weapon that is also in `weapons` and `weaponLevels`; the three are set together.
    equippedWeapon = "pistol";
    weaponLevels["pistol"] = 1;
    ftueLevel = 0;
    rank = 1;
    MissionList initial = InitializeMissions();
    missions.insert(missions.end(), initial.begin(), initial.end());
    sensitivityX = 0.5f;
    sensitivityY = 0.5f;
}

// Overwrites the record from the store's entries. Each entry name and type here has to agree with
// PutEntries, or a field would be saved in one place and read from another.
void PlayerData::Read() {
    LoadDialogueSystemData();
    PrefsStore& store = Store();

    clearedStageCount = store.GetInt("clearedStageCount");
    showedReview = store.GetBool("showedReview");
    totalCleared = store.GetInt("totalCleared");
    grenadeCount = store.GetInt("grenadeCount");
    healthCount = store.GetInt("healthCount");
    sensitivityX = store.GetFloat("sensitivityX");
    sensitivityY = store.GetFloat("sensitivityY");
    inverseXisOn = store.GetBool("inverseXisOn");
    inverseYisOn = store.GetBool("inverseYisOn");
    coins = store.GetInt("coins");
    rank = store.GetInt("rank");

    // These two, and ReadMissions below, clear their collection first and leave it empty when the
    // entry is damaged, so the rest of the record still loads.
    ReadConsumables(store);
    ReadWeaponLevels(store);

    characters = JsonHelper::SplitCommaString(store.GetString("characters"));
    usedCharacter = store.GetInt("usedCharacter");
    characterAccessories = JsonHelper::SplitCommaString(store.GetString("characterAccessories"));
    themes = JsonHelper::SplitCommaString(store.GetString("themes"));
    usedTheme = store.GetInt("usedTheme");
    weapons = JsonHelper::SplitCommaString(store.GetString("weapons"));
    // The entry is called "usedWeapon" though the field is equippedWeapon; PutEntries uses the
    // same entry name.
    equippedWeapon = store.GetString("usedWeapon");
    premium = store.GetInt("premium");

    // The table is not restored: only the scores of this session are kept. The entry is still
    // fetched, so that one of the wrong kind is reported like any other.
    store.GetString("highscores");

    ReadMissions(store);

    previousName = store.GetString("previousName");
    licenceAccepted = store.GetBool("licenceAccepted");
    masterVolume = store.GetFloat("masterVolume");
    musicVolume = store.GetFloat("musicVolume");
    masterSFXVolume = store.GetFloat("masterSFXVolume");
    ftueLevel = store.GetInt("ftueLevel");
    rank = store.GetInt("rank");
    exp = store.GetInt("exp");
}

void PlayerData::ReadConsumables(PrefsStore& store) {
    consumables.clear();
    auto keys = ReadIntList(store, "consumablesKeys", "consumables");
    // Returning before the values are read keeps it to one warning when the keys are already
    // damaged.
    if (!keys)
        return;
    auto values = ReadIntList(store, "consumablesValues", "consumables");
    if (!values)
        return;
    // The keys are stored as plain numbers, so they are turned into the map's key type before
    // pairing.
    std::vector<ConsumableType> types;
    types.reserve(keys->size());
    for (int key : *keys)
        types.push_back(static_cast<ConsumableType>(key));
    FillMap(consumables, types, *values, "consumablesKeys",
            [](ConsumableType t) { return fmt::format("type {}", static_cast<int>(t)); });
}

void PlayerData::ReadWeaponLevels(PrefsStore& store) {
    weaponLevels.clear();
    std::vector<std::string> names =
        JsonHelper::SplitCommaString(store.GetString("weaponLevelsKeys"));
    auto levels = ReadIntList(store, "weaponLevelsValues", "weapon levels");
    // With the levels lost, GetWeaponLevel answers 1 for every weapon until levels are set again.
    if (!levels)
        return;
    FillMap(weaponLevels, names, *levels, "weaponLevelsKeys",
            [](const std::string& name) { return fmt::format("'{}'", name); });
}

void PlayerData::ReadMissions(PrefsStore& store) {
    missions.clear();
    std::string text = store.GetString("missions");
    // An empty entry means no missions and is no damage; given to the parser, it would raise a
    // syntax error and a warning.
    if (text.empty())
        return;
    // Parsed into a local list, because a failure halfway leaves the missions read so far in it;
    // only a complete list reaches the record.
    MissionList loaded;
    std::string why;
    if (!ParseMissionList(text, loaded, why)) {
        Log::Warning("PlayerData: stored entry 'missions' is damaged ({}); reading no missions",
                     why);
        return;
    }
    missions = std::move(loaded);
}

// Reports the store's own result, so a caller can learn whether the write succeeded; QueueSave
// gives no such answer.
bool PlayerData::Save() {
    return PutEntries().Save();
}

void PlayerData::QueueSave() {
    PutEntries().QueueSave();
}

// Sets the entries and hands back the store, so that Save and QueueSave share one list of entries
// and differ only in how the store is told to write. The record itself is not changed.
PrefsStore& PlayerData::PutEntries() const {
    PrefsStore& store = Store();

    std::vector<int> consumableKeys;
    std::vector<int> consumableValues;
    // Key and value are pushed in the same step, so position i of one list belongs to position i
    // of the other. FillMap relies on that when it pairs them again.
    for (const auto& [type, count] : consumables) {
        consumableKeys.push_back(static_cast<int>(type));
        consumableValues.push_back(count);
    }
    std::vector<std::string> weaponNames;
    std::vector<int> weaponValues;
    for (const auto& [name, level] : weaponLevels) {
        weaponNames.push_back(name);
        weaponValues.push_back(level);
    }

    store.SetInt("clearedStageCount", clearedStageCount);
    store.SetInt("totalCleared", totalCleared);
    store.SetInt("grenadeCount", grenadeCount);
    store.SetInt("healthCount", healthCount);
    store.SetFloat("sensitivityY", sensitivityY);
    store.SetFloat("sensitivityX", sensitivityX);
    store.SetBool("inverseXisOn", inverseXisOn);
    store.SetBool("inverseYisOn", inverseYisOn);
    store.SetBool("showedReview", showedReview);
    store.SetInt("s_Version", s_Version);
    store.SetInt("coins", coins);
    store.SetInt("rank", rank);
    store.SetString("consumablesKeys", JsonHelper::JoinInt(consumableKeys));
    store.SetString("consumablesValues", JsonHelper::JoinInt(consumableValues));
    store.SetString("weaponLevelsKeys", JsonHelper::JoinString(weaponNames));
    store.SetString("weaponLevelsValues", JsonHelper::JoinInt(weaponValues));
    store.SetString("characters", JsonHelper::JoinString(characters));
    store.SetInt("usedCharacter", usedCharacter);
    store.SetString("characterAccessories", JsonHelper::JoinString(characterAccessories));
    store.SetString("themes", JsonHelper::JoinString(themes));
    store.SetInt("usedTheme", usedTheme);
    store.SetString("weapons", JsonHelper::JoinString(weapons));
    store.SetString("usedWeapon", equippedWeapon);
    store.SetInt("premium", premium);
    store.SetString("highscores", HighscoresJson(highscores));
    store.SetString("missions", MissionsJson(missions));
    store.SetString("previousName", previousName);
    store.SetBool("licenceAccepted", licenceAccepted);
    store.SetFloat("masterVolume", masterVolume);
    store.SetFloat("musicVolume", musicVolume);
    store.SetFloat("masterSFXVolume", masterSFXVolume);
    store.SetInt("ftueLevel", ftueLevel);
    // Written a second time, as the stored layout has always had it; the store keeps one entry.
    store.SetInt("rank", rank);
    store.SetInt("exp", exp);
    return store;
}

void PlayerData::Add(ConsumableType type) {
    // A kind not held yet starts from 0 here, so its first Add makes it 1.
    int& count = consumables[type];
    count = AddSaturated(count, 1);
    QueueSave();
}

void PlayerData::Consume(ConsumableType type) {
    auto it = consumables.find(type);
    // Consuming a kind that is not held changes nothing and queues no save.
    if (it == consumables.end())
        return;
    it->second = AddSaturated(it->second, -1);
    // A kind used up leaves the map rather than staying at 0, so it is not stored any more: from 2
    // the count goes to 1 and stays listed, from 1 it goes to 0 and is removed.
    if (it->second == 0)
        consumables.erase(it);
    QueueSave();
}

// Appends without looking for a duplicate, gives no level and queues no save.
void PlayerData::AddWeapon(const std::string& name) {
    weapons.push_back(name);
}

// Also equips the weapon and sets its level to 1, even if it had a higher one. The price is the
// caller's affair: no coins are taken here, and no save is queued.
void PlayerData::BuyWeapon(const std::string& name) {
    weapons.push_back(name);
    equippedWeapon = name;
    weaponLevels[name] = 1;
}

// A weapon without an entry counts as level 1, the same level BuyWeapon starts with; asking adds
// no entry to the map.
int PlayerData::GetWeaponLevel(const std::string& name) const {
    auto it = weaponLevels.find(name);
    return it == weaponLevels.end() ? 1 : it->second;
}

void PlayerData::AddCharacter(const std::string& name) {
    characters.push_back(name);
}

void PlayerData::AddTheme(const std::string& name) {
    themes.push_back(name);
}

void PlayerData::AddAccessory(const std::string& name) {
    characterAccessories.push_back(name);
}

// Gives the index at which the score belongs, from 0 up to the table's size. With 900, 500, 100 in
// the table, 600 first meets 500 and moves hi to 1, then meets 900 and moves lo to 1, so the
// answer is 1. The table must be sorted highest first, which InsertScore keeps up.
int PlayerData::GetScorePlace(int score) const {
    // Binary search by the table's order; with equal scores, whichever one it lands on.
    const HighscoreEntry probe{"", score};
    size_t lo = 0;
    size_t hi = highscores.size();
    while (lo < hi) {
        // CompareTo is negative when the entry at mid ranks above the probe, so the search then
        // goes on behind it.
        size_t mid = lo + (hi - lo) / 2;
        int c = highscores[mid].CompareTo(probe);
        if (c == 0)
            return static_cast<int>(mid);
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<int>(lo);
}

void PlayerData::InsertScore(int score, const std::string& name) {
    // An equal score goes in front of the entry the search landed on.
    highscores.insert(highscores.begin() + GetScorePlace(score), HighscoreEntry{name, score});
    // Keeps the ten best. A score too low for a full table is inserted last and removed again at
    // once.
    while (highscores.size() > 10)
        highscores.pop_back();
}

// The experience needed to leave the current rank: rank * (1 + 2 / (rank + 2)) ^ (rank - 1),
// rounded down, plus 3, with rank 1 fixed at 1. Rank 2 gives 2 * 1.5 = 3, so 6; rank 3 gives 3 *
// 1.4 * 1.4 = 5.88, so 5 + 3 = 8.
int PlayerData::GetRankUpExp() const {
    if (rank == 1)
        return 1;
    const float r = static_cast<float>(rank);
    const float base = 1.0f + 2.0f / (r + 2.0f);
    const float power =
        static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(r - 1.0f)));
    const double need = std::floor(static_cast<double>(r * power)) + 3.0;
    // Checked before the clamp, which would let NaN through to the cast, where converting it to
    // int is undefined. Infinite values are handled by the clamp.
    if (std::isnan(need))
        return 0;
    return static_cast<int>(std::clamp(need, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

int PlayerData::GetRankupCoins() const {
    // The rank is widened before multiplying, so the product cannot overflow. Rank 2 gives 30000;
    // from rank 214748 on the result stays at 2147483647.
    return AddSaturated(10000, int64_t{rank} * 10000);
}

int PlayerData::GetRankupPremiums() const {
    return 10;
}

// Pays the mission's rewards, moves it to the end of the list at its next level, and returns
// whether the rank rose. Completeness is not checked here; MissionEntry offers the claim only for
// a complete mission.
bool PlayerData::ClaimMission(const std::shared_ptr<MissionBase>& mission) {
    if (!mission) {
        Log::Warning("PlayerData: ClaimMission was given no mission");
        return false;
    }
    // Held here: the caller's pointer may be the list's own element, removed below.
    std::shared_ptr<MissionBase> claimed = mission;
    // Paid before Next(), which works on this same object and may change its rewards.
    exp = AddSaturated(exp, claimed->rewardExp);
    coins = AddSaturated(coins, claimed->rewardCoin);
    // Removing and then appending brings the following missions forward, so the panel, which shows
    // the first three, gets a mission that was waiting behind them.
    if (auto it = std::find(missions.begin(), missions.end(), claimed); it != missions.end())
        missions.erase(it);
    claimed->Next();
    missions.push_back(claimed);

    bool rose = false;
    // Taken before the rank changes, because the same amount is subtracted below. One claim raises
    // the rank by one at most; experience left over counts toward the next claim.
    const int need = GetRankUpExp();
    if (exp >= need) {
        rank = AddSaturated(rank, 1);
        // Widened before negating, since the lowest int has no positive counterpart in 32 bits.
        exp = AddSaturated(exp, -int64_t{need});
        // Computed from the rank just reached: rising from 1 to 2 pays 30000 coins, not 20000.
        coins = AddSaturated(coins, GetRankupCoins());
        premium = AddSaturated(premium, GetRankupPremiums());
        rose = true;
    }
    QueueSave();
    return rose;
}

// The order matters: the panel shows the first three, so the total-cleared mission stays out of
// sight until a claim moves one of the others behind it.
PlayerData::MissionList PlayerData::InitializeMissions() {
    MissionList list;
    list.push_back(std::make_shared<MissionBase>());
    list.back()->CreateClearedStage(0);
    list.push_back(std::make_shared<MissionBase>());
    list.back()->CreateWeaponsCount(0);
    list.push_back(std::make_shared<MissionBase>());
    list.back()->CreateWeaponLevelUp(0);
    list.push_back(std::make_shared<MissionBase>());
    list.back()->CreateTotalCleared(0);
    return list;
}

void PlayerData::StartRunMissions(runner::TrackManager* manager) {
    // The hooks must not add or remove missions, as that would invalidate this loop's iterators;
    // the same holds for UpdateMissions.
    for (const auto& mission : missions)
        mission->RunStart(manager);
}

void PlayerData::UpdateMissions(runner::TrackManager* manager) {
    for (const auto& mission : missions)
        mission->Update(manager);
}

// Looks at the whole list, including missions past the panel's three rows, and is false for an
// empty one. Progress is read live, so the answer can change without a change to the list.
bool PlayerData::AnyMissionComplete() const {
    return std::any_of(missions.begin(), missions.end(),
                       [](const auto& mission) { return mission->isComplete(); });
}

bool PlayerData::LoadDialogueSystemData() {
    // Only tells whether the store has text under this entry; no field of the record changes.
    return !Store().GetString(DIALOGUE_GAME_DATA).empty();
}

void PlayerData::SaveDialogueSystemData() {}

namespace {

// The record that the instance operations below act on; calling one before the game made the
// record is a mistake of the caller.
PlayerData& RecordOfStatics() {
    PlayerData* record = PlayerData::instance();
    if (!record)
        throw std::logic_error("there is no progress record yet (PlayerData.Create makes it)");
    return *record;
}

}  // namespace

// The instance operations are wrapped in lambdas without captures, which the plus turns into plain
// function pointers. Each looks the record up at the time of the call, so they keep working after
// a Forget followed by a Create, and throw in between.
MW_REGISTER_STATICS(PlayerData) {
    type.Operation(
            "Create", +[] { PlayerData::Create(); })
        .Operation("NewSave", &PlayerData::NewSave)
        .Operation("Forget", &PlayerData::Forget)
        .Operation("LoadDialogueSystemData", &PlayerData::LoadDialogueSystemData)
        .Operation("SaveDialogueSystemData", &PlayerData::SaveDialogueSystemData)
        .Operation(
            "Read", +[] { RecordOfStatics().Read(); })
        .Operation(
            "Save", +[] { return RecordOfStatics().Save(); })
        .Operation(
            "Add", +[](PlayerData::ConsumableType t) { RecordOfStatics().Add(t); })
        .Operation(
            "Consume", +[](PlayerData::ConsumableType t) { RecordOfStatics().Consume(t); })
        .Operation(
            "AddWeapon", +[](std::string n) { RecordOfStatics().AddWeapon(n); })
        .Operation(
            "BuyWeapon", +[](std::string n) { RecordOfStatics().BuyWeapon(n); })
        .Operation(
            "GetWeaponLevel", +[](std::string n) { return RecordOfStatics().GetWeaponLevel(n); })
        .Operation(
            "AddCharacter", +[](std::string n) { RecordOfStatics().AddCharacter(n); })
        .Operation(
            "AddTheme", +[](std::string n) { RecordOfStatics().AddTheme(n); })
        .Operation(
            "AddAccessory", +[](std::string n) { RecordOfStatics().AddAccessory(n); })
        .Operation(
            "GetScorePlace", +[](int score) { return RecordOfStatics().GetScorePlace(score); })
        .Operation(
            "InsertScore",
            +[](int score, std::string name) { RecordOfStatics().InsertScore(score, name); })
        .Operation(
            "GetRankUpExp", +[] { return RecordOfStatics().GetRankUpExp(); })
        .Operation(
            "GetRankupCoins", +[] { return RecordOfStatics().GetRankupCoins(); })
        .Operation(
            "GetRankupPremiums", +[] { return RecordOfStatics().GetRankupPremiums(); })
        .Operation(
            "AnyMissionComplete", +[] { return RecordOfStatics().AnyMissionComplete(); });
}

}  // namespace mirewind
