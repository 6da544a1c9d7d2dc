/*
 * Checks the player's saved record against a real store file, from the first save of a new game to
 * the loading of damaged text. The fixture gives each test a temporary directory and a runtime on
 * a file in it. PlayerData::Create then builds the record from that runtime's store, or writes a
 * new save if the store has none. Tests change the record's fields, save, and look at the raw
 * store entries or load the record again. A reload that must prove itself replaces the runtime
 * with Restart and drops the record with Forget, after which earlier references to the record are
 * dead. Warnings are read from a log capture that lives as long as the test.
 */
#include "core/PlayerData.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::PrefsStore;
using Kind = PrefsStore::Kind;
using runner::ConsumableType;

// The stored text is compared with this character for character, so the order of the fields and
// the lack of spaces count as much as the values. Types 7, 6 and 8 are CLEARED_STAGE,
// WEAPON_LEVELUP and TOTAL_CLEARED in the tests below.
constexpr const char* kNewSaveMissions =
    R"({"missionList":[)"
    R"({"progress":0,"countMax":1,"rewardExp":1,"rewardCoin":20000,"desc":"","type":7,"currentLevel":0},)"
    R"({"progress":0,"countMax":1,"rewardExp":1,"rewardCoin":10000,"desc":"","type":5,"currentLevel":0},)"
    R"({"progress":0,"countMax":1,"rewardExp":1,"rewardCoin":10000,"desc":"","type":6,"currentLevel":0},)"
    R"({"progress":0,"countMax":3,"rewardExp":1,"rewardCoin":10000,"desc":"","type":8,"currentLevel":0})"
    R"(]})";

// Each test has its own store file and starts with no record instance; Restart() opens the
// same file in a new runtime, as the next run of the game would.
class PlayerDataTest : public ::testing::Test {
  protected:
    // mkdtemp replaces the six X characters in place, which is why it gets a writable string and
    // why dir_ is taken from that string afterwards. If it fails, the assertion leaves SetUp
    // before a runtime exists and the test body does not run. Forget comes first so that no record
    // from an earlier test is found.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mirewind-playerdata-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        PlayerData::Forget();
        Start(dir_ / "prefs.sqlite");
    }
    // Also runs after a failed SetUp, when rt_ is null and dir_ is empty. The runtime goes before
    // the directory that holds its file, and the error_code form of remove_all keeps a failed
    // deletion from throwing out of the teardown.
    void TearDown() override {
        rt_.reset();
        PlayerData::Forget();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The old runtime is destroyed before the new one is built. Assigning the make_unique result
    // alone would construct the second while the first still existed, possibly on the same file.
    // The record is not forgotten here; a test that needs that calls Forget itself.
    void Start(const fs::path& file) {
        rt_.reset();
        engine::Settings s;
        s.Set("store.path", file.string());
        rt_ = std::make_unique<engine::Runtime>(s);
    }
    void Restart() { Start(dir_ / "prefs.sqlite"); }

    // Looks the store up through the current runtime on each call, so code after Start or Restart
    // reaches the new store. A reference kept from before would belong to the destroyed runtime.
    PrefsStore& Store() { return rt_->Prefs(); }

    // A new save whose stored entries `edit` then changes and commits; the record is then
    // created afresh from the store.
    PlayerData& CreateFromStored(const std::function<void(PrefsStore&)>& edit) {
        // The first Create makes sure a full set of entries exists, so `edit` has to touch just
        // those under test. On a second call in the same test it finds the store as the previous
        // call left it, and earlier edits stay in force unless overwritten. The log is cleared
        // last, so that what it holds afterwards comes from the final load alone.
        PlayerData::Create();
        edit(Store());
        EXPECT_TRUE(Store().Save());
        PlayerData::Forget();
        log_.Clear();
        return PlayerData::Create();
    }

    fs::path dir_;
    // Collects across restarts, so a test that counts messages or rules one out has to clear it
    // first.
    engine::LogCapture log_;
    std::unique_ptr<engine::Runtime> rt_;
};

// Covers both sides of a new save: the values in memory right after Create, then the names, kinds,
// order and text of the entries it wrote.
TEST_F(PlayerDataTest, EmptyStoreMakesANewSaveOfAllEntries) {
    EXPECT_EQ(PlayerData::instance(), nullptr);
    PlayerData& pd = PlayerData::Create();
    EXPECT_EQ(PlayerData::instance(), &pd);
    EXPECT_TRUE(log_.Contains(LogLevel::Info, "NewSave"));

    EXPECT_EQ(pd.coins, 0);
    EXPECT_EQ(pd.premium, 50);
    EXPECT_EQ(pd.rank, 1);
    EXPECT_EQ(pd.exp, 0);
    EXPECT_EQ(pd.grenadeCount, 5);
    EXPECT_EQ(pd.healthCount, 5);
    EXPECT_EQ(pd.weapons, std::vector<std::string>{"pistol"});
    EXPECT_EQ(pd.equippedWeapon, "pistol");
    EXPECT_EQ(pd.GetWeaponLevel("pistol"), 1);
    EXPECT_EQ(pd.characters, std::vector<std::string>{"Davev Eve"});
    EXPECT_EQ(pd.themes, std::vector<std::string>{"Day"});
    EXPECT_TRUE(pd.consumables.empty());
    EXPECT_TRUE(pd.characterAccessories.empty());
    // -1 stands for no accessory in use, as 0 would be a valid position in the list.
    EXPECT_EQ(pd.usedAccessory, -1);
    EXPECT_EQ(pd.missions.size(), 4u);
    EXPECT_EQ(pd.sensitivityX, 0.5f);
    EXPECT_EQ(pd.sensitivityY, 0.5f);
    // lowest() is the most negative finite float. numeric_limits<float>::min() would be the
    // smallest positive normal value, so the two must not be swapped.
    for (float volume : {pd.masterVolume, pd.musicVolume, pd.masterSFXVolume})
        EXPECT_EQ(volume, std::numeric_limits<float>::lowest());
    EXPECT_EQ(pd.previousName, "Davev Eve");

    // 34 writes, "rank" twice: the store keeps 33 keys in the order they were first written.
    const std::vector<std::pair<std::string, Kind>> layout = {
        {"clearedStageCount", Kind::Int},
        {"totalCleared", Kind::Int},
        {"grenadeCount", Kind::Int},
        {"healthCount", Kind::Int},
        {"sensitivityY", Kind::Float},
        {"sensitivityX", Kind::Float},
        {"inverseXisOn", Kind::Bool},
        {"inverseYisOn", Kind::Bool},
        {"showedReview", Kind::Bool},
        {"s_Version", Kind::Int},
        {"coins", Kind::Int},
        {"rank", Kind::Int},
        {"consumablesKeys", Kind::String},
        {"consumablesValues", Kind::String},
        {"weaponLevelsKeys", Kind::String},
        {"weaponLevelsValues", Kind::String},
        {"characters", Kind::String},
        {"usedCharacter", Kind::Int},
        {"characterAccessories", Kind::String},
        {"themes", Kind::String},
        {"usedTheme", Kind::Int},
        {"weapons", Kind::String},
        {"usedWeapon", Kind::String},
        {"premium", Kind::Int},
        {"highscores", Kind::String},
        {"missions", Kind::String},
        {"previousName", Kind::String},
        {"licenceAccepted", Kind::Bool},
        {"masterVolume", Kind::Float},
        {"musicVolume", Kind::Float},
        {"masterSFXVolume", Kind::Float},
        {"ftueLevel", Kind::Int},
        {"exp", Kind::Int},
    };
    // Committed: a new run of the game sees the same entries.
    Restart();
    // Collected from the table so that the names are written once and serve for both the kind of
    // each entry and the order of the whole store.
    std::vector<std::string> keys;
    for (const auto& [key, kind] : layout) {
        keys.push_back(key);
        EXPECT_EQ(Store().KindOf(key), kind) << key;
    }
    // Comparing the whole list also catches an entry too many or one in a new place. "rank" keeps
    // the position of its first write, right after "coins", although it is written again later.
    EXPECT_EQ(Store().Keys(), keys);

    EXPECT_EQ(Store().GetInt("s_Version"), 11);
    EXPECT_EQ(Store().GetInt("premium"), 50);
    // An empty map is stored as two empty texts, not as missing entries.
    EXPECT_EQ(Store().GetString("consumablesKeys"), "");
    EXPECT_EQ(Store().GetString("consumablesValues"), "");
    EXPECT_EQ(Store().GetString("weaponLevelsKeys"), "pistol");
    EXPECT_EQ(Store().GetString("weaponLevelsValues"), "1");
    EXPECT_EQ(Store().GetString("characters"), "Davev Eve");
    EXPECT_EQ(Store().GetString("themes"), "Day");
    EXPECT_EQ(Store().GetString("weapons"), "pistol");
    EXPECT_EQ(Store().GetString("usedWeapon"), "pistol");
    // The scores are wrapped in an object, so even an empty table is stored as JSON and not as an
    // empty text.
    EXPECT_EQ(Store().GetString("highscores"), R"({"list":[]})");
    EXPECT_EQ(Store().GetString("missions"), kNewSaveMissions);
    EXPECT_EQ(Store().GetFloat("masterVolume"), std::numeric_limits<float>::lowest());
    EXPECT_EQ(Store().GetFloat("sensitivityX"), 0.5f);
}

// Create on an existing record is a reload, not a plain getter: it overwrites unsaved fields with
// what the store holds.
TEST_F(PlayerDataTest, EveryCreateReloadsAndDropsWhatWasNotSaved) {
    PlayerData& pd = PlayerData::Create();
    pd.coins = 700;
    // 700 reaches the store here. The 900 and the rifle that follow exist in memory alone, so the
    // reload has to take both back.
    pd.Save();
    pd.coins = 900;
    pd.weapons.push_back("rifle");
    // Set by other code and not committed yet: the reload must not throw it away.
    Store().SetString("MyGameData", "pending");

    // The first Create logged "NewSave" itself, which would make the check below fail.
    log_.Clear();
    // The address must not change, because other references to the record have to stay good across
    // a reload.
    EXPECT_EQ(&PlayerData::Create(), &pd);
    EXPECT_FALSE(log_.Contains("NewSave"));
    EXPECT_EQ(pd.coins, 700);
    EXPECT_EQ(pd.premium, 50);
    // The stored list replaces the one in memory; if it were appended, pistol would appear twice
    // and rifle would remain.
    EXPECT_EQ(pd.weapons, std::vector<std::string>{"pistol"});
    EXPECT_EQ(Store().GetString("MyGameData"), "pending");
}

// Switches between two store files within one test to show that neither record leaks into the
// other.
TEST_F(PlayerDataTest, EachRuntimeHoldsItsOwnInstanceOnItsOwnStore) {
    PlayerData& first = PlayerData::Create();
    first.coins = 5;
    first.Save();
    EXPECT_EQ(&PlayerData::Create(), &first);  // one instance for the run

    // No Forget here: the change of runtime alone has to lead Create to the other store. `first`
    // is not used again after this point, nor is `other` after the next restart.
    Start(dir_ / "other.sqlite");
    PlayerData& other = PlayerData::Create();
    EXPECT_EQ(other.coins, 0);  // the other store had no record yet
    other.coins = 8;
    other.Save();

    // Back to the first file and then to the second. Each still has its own amount, 5 and 8, so
    // saving one did not touch the other.
    Restart();
    EXPECT_EQ(PlayerData::Create().coins, 5);
    Start(dir_ / "other.sqlite");
    EXPECT_EQ(PlayerData::Create().coins, 8);
}

// Gives the fields values that differ from those of a new save, so a field that was not written or
// not read back shows up as its default.
TEST_F(PlayerDataTest, EveryStoredFieldRoundTripsAndTheRestStaysInMemory) {
    PlayerData& pd = PlayerData::Create();
    pd.coins = 12345;
    pd.premium = 67;
    // Listed with the higher type first on purpose: EXTRALIFE is 4 and COIN_MAG is 1, yet the
    // stored keys must come out as "1,4" and the values as "9,2".
    pd.consumables = {{ConsumableType::EXTRALIFE, 2}, {ConsumableType::COIN_MAG, 9}};
    pd.weaponLevels = {{"shotgun", 4}, {"pistol", 2}};
    pd.characters = {"Davev Eve", "Mika"};
    pd.usedCharacter = 1;
    pd.usedAccessory = 3;
    // The empty second name checks that a list with an empty last element comes back with two
    // elements and not one.
    pd.characterAccessories = {"hat", ""};
    pd.themes = {"Day", "Night"};
    pd.usedTheme = 1;
    // The repeated pistol must survive, since the weapons are an ordered list that may hold
    // duplicates, not a set.
    pd.weapons = {"pistol", "shotgun", "pistol"};
    pd.equippedWeapon = "shotgun";
    pd.InsertScore(50, "Kim");
    // Moves the first mission from level 0 to 1, which raises its goal from 1 to 2 and its coins
    // from 20000 to 20500. The reload must bring back these advanced values and not the ones of a
    // new save.
    pd.missions[0]->Next();
    pd.previousName = "Kim";
    pd.licenceAccepted = true;
    // The float values in this test are sums of powers of two, so they have exact binary forms and
    // can be compared with EXPECT_EQ after the round trip.
    pd.masterVolume = -12.5f;
    pd.musicVolume = 0.0f;
    pd.masterSFXVolume = 3.25f;
    pd.ftueLevel = 2;
    pd.rank = 7;
    pd.exp = 30;
    pd.clearedStageCount = 4;
    pd.totalCleared = 11;
    pd.grenadeCount = 1;
    pd.healthCount = 0;
    pd.sensitivityY = 0.75f;
    pd.sensitivityX = 0.125f;
    pd.inverseXisOn = true;
    pd.inverseYisOn = true;
    pd.showedReview = true;
    // Has no entry in the store, like usedAccessory above. Both are set so that their return to
    // the initial values below means something.
    pd.levelWalkSpeed = 6;
    ASSERT_TRUE(pd.Save());

    // Maps are listed in key order, values beside their keys.
    EXPECT_EQ(Store().GetString("consumablesKeys"), "1,4");
    EXPECT_EQ(Store().GetString("consumablesValues"), "9,2");
    EXPECT_EQ(Store().GetString("weaponLevelsKeys"), "pistol,shotgun");
    EXPECT_EQ(Store().GetString("weaponLevelsValues"), "2,4");
    EXPECT_EQ(Store().GetString("highscores"), R"({"list":[{"name":"Kim","score":50}]})");

    // What was saved, kept aside: the record itself goes with Forget.
    const auto consumables = pd.consumables;
    // Copies and not references, because the comparison takes place after the record they came
    // from is gone.
    const auto weaponLevels = pd.weaponLevels;
    const auto characters = pd.characters;
    const auto characterAccessories = pd.characterAccessories;
    const auto themes = pd.themes;
    const auto weapons = pd.weapons;
    // With a new runtime and no record left, the values below have to come from the file. From the
    // Forget on, `pd` refers to a destroyed record.
    Restart();
    PlayerData::Forget();
    PlayerData& back = PlayerData::Create();
    EXPECT_EQ(back.coins, 12345);
    EXPECT_EQ(back.premium, 67);
    EXPECT_EQ(back.consumables, consumables);
    EXPECT_EQ(back.weaponLevels, weaponLevels);
    EXPECT_EQ(back.characters, characters);
    EXPECT_EQ(back.usedCharacter, 1);
    EXPECT_EQ(back.characterAccessories, characterAccessories);
    EXPECT_EQ(back.themes, themes);
    EXPECT_EQ(back.usedTheme, 1);
    EXPECT_EQ(back.weapons, weapons);
    EXPECT_EQ(back.equippedWeapon, "shotgun");
    ASSERT_EQ(back.missions.size(), 4u);
    EXPECT_EQ(back.missions[0]->currentLevel, 1);
    EXPECT_EQ(back.missions[0]->countMax, 2);
    EXPECT_EQ(back.missions[0]->rewardCoin, 20500);
    EXPECT_EQ(back.missions[0]->type, MissionType::CLEARED_STAGE);
    EXPECT_EQ(back.missions[3]->type, MissionType::TOTAL_CLEARED);
    EXPECT_EQ(back.previousName, "Kim");
    EXPECT_TRUE(back.licenceAccepted);
    EXPECT_EQ(back.masterVolume, -12.5f);
    EXPECT_EQ(back.musicVolume, 0.0f);
    EXPECT_EQ(back.masterSFXVolume, 3.25f);
    EXPECT_EQ(back.ftueLevel, 2);
    EXPECT_EQ(back.rank, 7);
    EXPECT_EQ(back.exp, 30);
    EXPECT_EQ(back.clearedStageCount, 4);
    EXPECT_EQ(back.totalCleared, 11);
    EXPECT_EQ(back.grenadeCount, 1);
    EXPECT_EQ(back.healthCount, 0);
    EXPECT_EQ(back.sensitivityY, 0.75f);
    EXPECT_EQ(back.sensitivityX, 0.125f);
    EXPECT_TRUE(back.inverseXisOn);
    EXPECT_TRUE(back.inverseYisOn);
    EXPECT_TRUE(back.showedReview);
    // Not stored: a new instance has its initial values.
    EXPECT_EQ(back.usedAccessory, -1);
    EXPECT_EQ(back.levelWalkSpeed, 0);
    // The table is written to the store by Save, but Create does not read it back into a fresh
    // record.
    EXPECT_TRUE(back.highscores.empty());

    // A record read back saves the very same text.
    const std::string missions = Store().GetString("missions");
    // The text is copied before this save overwrites the entry, so the comparison shows that
    // loading and saving again changes neither the order nor the form of the missions.
    ASSERT_TRUE(back.Save());
    EXPECT_EQ(Store().GetString("missions"), missions);
    EXPECT_EQ(Store().GetString("consumablesKeys"), "1,4");
}

// Moves fields of both groups, those that a new save keeps and those that it resets, away from
// their defaults first, so that each check below can tell the two apart.
TEST_F(PlayerDataTest, NewSaveStartsOverButKeepsCountersSettingsAndScores) {
    PlayerData& pd = PlayerData::Create();
    pd.clearedStageCount = 3;
    pd.totalCleared = 7;
    pd.InsertScore(90, "Kim");
    pd.previousName = "Kim";
    pd.licenceAccepted = true;
    pd.masterVolume = -3.0f;
    pd.inverseXisOn = true;
    pd.showedReview = true;
    pd.levelWalkSpeed = 4;
    pd.coins = 100;
    pd.rank = 5;
    pd.exp = 2;
    pd.ftueLevel = 3;
    pd.usedAccessory = 2;
    pd.weapons.push_back("rifle");
    pd.weaponLevels["rifle"] = 3;
    pd.Add(ConsumableType::INVINCIBILITY);
    pd.sensitivityX = 0.9f;

    // Resets the existing record in place, so `pd` stays valid and shows the result.
    PlayerData::NewSave();
    EXPECT_EQ(pd.clearedStageCount, 3);
    EXPECT_EQ(pd.totalCleared, 7);
    ASSERT_EQ(pd.highscores.size(), 1u);
    EXPECT_EQ(pd.previousName, "Kim");
    EXPECT_TRUE(pd.licenceAccepted);
    EXPECT_EQ(pd.masterVolume, -3.0f);
    EXPECT_TRUE(pd.inverseXisOn);
    EXPECT_TRUE(pd.showedReview);
    EXPECT_EQ(pd.levelWalkSpeed, 4);

    // From here on, the fields that start over.
    EXPECT_EQ(pd.coins, 0);
    EXPECT_EQ(pd.rank, 1);
    EXPECT_EQ(pd.exp, 0);
    EXPECT_EQ(pd.ftueLevel, 0);
    EXPECT_EQ(pd.usedAccessory, -1);
    EXPECT_EQ(pd.weapons, std::vector<std::string>{"pistol"});
    EXPECT_EQ(pd.weaponLevels, (std::map<std::string, int>{{"pistol", 1}}));
    EXPECT_TRUE(pd.consumables.empty());
    EXPECT_EQ(pd.missions.size(), 4u);
    // Sensitivity starts over with the progress, from 0.9 back to 0.5, while the volume and the
    // axis inversion checked above are kept.
    EXPECT_EQ(pd.sensitivityX, 0.5f);
    // Saved at once.
    EXPECT_EQ(Store().GetInt("coins"), 0);
    EXPECT_EQ(Store().GetInt("clearedStageCount"), 3);
}

// Add and Consume save by themselves; the test never calls Save and reads each result straight
// from the store.
TEST_F(PlayerDataTest, ConsumablesComeAndGoAndEachChangeIsSaved) {
    PlayerData& pd = PlayerData::Create();
    pd.Add(ConsumableType::COIN_MAG);
    pd.Add(ConsumableType::COIN_MAG);
    EXPECT_EQ(pd.consumables.at(ConsumableType::COIN_MAG), 2);
    EXPECT_EQ(Store().GetString("consumablesKeys"), "1");
    EXPECT_EQ(Store().GetString("consumablesValues"), "2");

    // Goes from 2 to 1 and then to 0. At zero the type is erased from the map and not kept with a
    // count of 0, so the stored key list becomes empty as well.
    pd.Consume(ConsumableType::COIN_MAG);
    pd.Consume(ConsumableType::COIN_MAG);
    EXPECT_FALSE(pd.consumables.contains(ConsumableType::COIN_MAG));
    EXPECT_EQ(Store().GetString("consumablesKeys"), "");

    // Not owned: nothing changes and nothing is written.
    pd.coins = 40;
    // The unsaved 40 coins serve as a marker. Had this call saved the record, the store would hold
    // 40 below and not 0.
    pd.Consume(ConsumableType::EXTRALIFE);
    EXPECT_TRUE(pd.consumables.empty());
    EXPECT_EQ(Store().GetInt("coins"), 0);
}

TEST_F(PlayerDataTest, WeaponsAndOwnedListsChangeInMemoryOnly) {
    PlayerData& pd = PlayerData::Create();
    // A weapon with no recorded level counts as level 1, not 0.
    EXPECT_EQ(pd.GetWeaponLevel("never bought"), 1);

    pd.weaponLevels["pistol"] = 4;
    // Buying does not look for a weapon already owned: the name is added a second time and the
    // level goes from 4 back to 1. A purchase also equips the weapon, as the rifle shows next.
    pd.BuyWeapon("pistol");
    EXPECT_EQ(pd.weapons, (std::vector<std::string>{"pistol", "pistol"}));
    EXPECT_EQ(pd.GetWeaponLevel("pistol"), 1);
    pd.BuyWeapon("rifle");
    EXPECT_EQ(pd.equippedWeapon, "rifle");
    EXPECT_EQ(pd.GetWeaponLevel("rifle"), 1);
    // The Add calls append one name to the end of their lists, and as with BuyWeapon nothing
    // reaches the store until a Save.
    pd.AddWeapon("knife");
    pd.AddCharacter("Mika");
    pd.AddTheme("Night");
    pd.AddAccessory("hat");
    EXPECT_EQ(pd.weapons.back(), "knife");
    EXPECT_EQ(pd.characters.back(), "Mika");
    EXPECT_EQ(pd.themes.back(), "Night");
    EXPECT_EQ(pd.characterAccessories, std::vector<std::string>{"hat"});

    // Still the values that Create wrote for the new save.
    EXPECT_EQ(Store().GetString("weapons"), "pistol");
    EXPECT_EQ(Store().GetString("usedWeapon"), "pistol");
    EXPECT_EQ(Store().GetString("characters"), "Davev Eve");
}

TEST_F(PlayerDataTest, RankThresholdsAndBonuses) {
    PlayerData& pd = PlayerData::Create();
    // Experience needed to leave each rank, where need[0] belongs to rank 1. Ranks start at 1,
    // hence the r - 1 below.
    const int need[] = {1,  6,  8,  12, 16, 21, 26, 31, 37,  43,
                        49, 55, 61, 67, 74, 80, 87, 93, 100, 107};
    for (int r = 1; r <= 20; ++r) {
        pd.rank = r;
        EXPECT_EQ(pd.GetRankUpExp(), need[r - 1]) << "rank " << r;
        // Grows by 10000 a rank: 20000 at rank 1, 30000 at rank 2 and 210000 at rank 20. The
        // premium bonus is a flat 10.
        EXPECT_EQ(pd.GetRankupCoins(), r * 10000 + 10000) << "rank " << r;
        EXPECT_EQ(pd.GetRankupPremiums(), 10);
    }
}

// Follows coins, experience, rank and list order through several claims in a row; each step builds
// on the totals of the one before.
TEST_F(PlayerDataTest, ClaimPaysAdvancesAndGainsAtMostOneRank) {
    PlayerData& pd = PlayerData::Create();
    pd.clearedStageCount = 1;
    // Held here because a claim moves the mission to the end of the list, so its index no longer
    // finds it afterwards.
    auto stage = pd.missions[0];
    auto weapons = pd.missions[1];

    // Returns whether a rank was gained, not whether the mission was paid. The reward of 1
    // experience meets the need of 1 at rank 1, so the rank rises and 0 is left over.
    EXPECT_TRUE(pd.ClaimMission(stage));
    EXPECT_EQ(pd.rank, 2);
    EXPECT_EQ(pd.exp, 0);
    // 20000 from the mission plus the bonus for the rank just reached, 2 * 10000 + 10000. The
    // bonus of the old rank would have been 20000.
    EXPECT_EQ(pd.coins, 20000 + 30000);
    EXPECT_EQ(pd.premium, 60);
    ASSERT_EQ(pd.missions.size(), 4u);
    // The claimed mission goes from front to back and the others move up one place, so the list
    // keeps its size.
    EXPECT_EQ(pd.missions[0], weapons);
    EXPECT_EQ(pd.missions[3], stage);
    EXPECT_EQ(stage->currentLevel, 1);
    EXPECT_EQ(stage->countMax, 2);
    EXPECT_EQ(stage->rewardCoin, 20500);
    EXPECT_EQ(Store().GetInt("coins"), 50000);
    EXPECT_EQ(Store().GetInt("rank"), 2);

    // 20 experience at rank 2 (need 6): one rank only, the rest stays.
    pd.exp = 19;
    // 19 + 1 = 20, less the 6 needed at rank 2, leaves 14. That would also cover the 8 needed at
    // rank 3, but a claim grants one rank and leaves the rest for the next.
    EXPECT_TRUE(pd.ClaimMission(weapons));
    EXPECT_EQ(pd.rank, 3);
    EXPECT_EQ(pd.exp, 14);
    // The mission pays 10000, and reaching rank 3 adds 3 * 10000 + 10000 = 40000.
    EXPECT_EQ(pd.coins, 50000 + 10000 + 40000);
    EXPECT_EQ(pd.premium, 70);

    // Below the threshold (8 at rank 3): paid, advanced, no rank.
    pd.exp = 0;
    // After two claims the front of the list is the WEAPON_LEVELUP mission, third in a new save.
    // False here means no new rank; the mission is still paid and moved to the back.
    EXPECT_FALSE(pd.ClaimMission(pd.missions[0]));
    EXPECT_EQ(pd.rank, 3);
    EXPECT_EQ(pd.exp, 1);
    EXPECT_EQ(pd.missions.back()->type, MissionType::WEAPON_LEVELUP);
    EXPECT_EQ(pd.missions.back()->currentLevel, 1);

    // A mission from outside the list is paid and joins it.
    auto outsider = std::make_shared<MissionBase>();
    // Made at level 2, so it pays 20000 coins. The claim advances it once more, and its goal is
    // then 15.
    outsider->CreateTotalCleared(2);
    int coins = pd.coins;
    // Experience goes from 1 to 2, below the 8 needed at rank 3, so the coins grow by the
    // mission's own reward with no rank bonus on top.
    pd.ClaimMission(outsider);
    EXPECT_EQ(pd.coins, coins + 20000);
    ASSERT_EQ(pd.missions.size(), 5u);
    EXPECT_EQ(pd.missions.back(), outsider);
    EXPECT_EQ(outsider->countMax, 15);

    // Null is refused with a warning and without any change to the list.
    EXPECT_FALSE(pd.ClaimMission(nullptr));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "ClaimMission was given no mission"));
    EXPECT_EQ(pd.missions.size(), 5u);
}

// Completion is worked out from the current counters on each call and not remembered, so lowering
// totalCleared from 3 to 2 makes the answer false again.
TEST_F(PlayerDataTest, AnyMissionCompleteFollowsTheCounters) {
    PlayerData& pd = PlayerData::Create();
    EXPECT_FALSE(pd.AnyMissionComplete());
    pd.totalCleared = 3;
    EXPECT_TRUE(pd.AnyMissionComplete());
    pd.totalCleared = 2;
    EXPECT_FALSE(pd.AnyMissionComplete());
    // The starting pistol alone does not meet a mission; a second weapon does.
    pd.weapons.push_back("rifle");
    EXPECT_TRUE(pd.AnyMissionComplete());
    // Both calls accept null and leave the list of missions as it was.
    pd.StartRunMissions(nullptr);
    pd.UpdateMissions(nullptr);
    EXPECT_EQ(pd.missions.size(), 4u);
}

TEST_F(PlayerDataTest, HighScoresKeepTheTenBestHighestFirst) {
    PlayerData& pd = PlayerData::Create();
    // In an empty table any score would take the first place, index 0.
    EXPECT_EQ(pd.GetScorePlace(10), 0);
    // Out of order on purpose. The first ten fill the table; the 5 comes last, finds it full and
    // ranks below the lowest entry, so it is dropped.
    const int scores[] = {50, 10, 90, 30, 70, 20, 100, 60, 40, 80, 5};
    for (int s : scores)
        pd.InsertScore(s, std::string("p").append(std::to_string(s)));
    ASSERT_EQ(pd.highscores.size(), 10u);
    // The entries run 100, 90 and so on down to 10, and each name must have moved along with its
    // score.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pd.highscores[i].score, 100 - 10 * i);
        EXPECT_EQ(pd.highscores[i].name, std::string("p").append(std::to_string(100 - 10 * i)));
    }

    // The place is the index of the first entry that is not higher: 100, 90 and 80 stand before 70
    // and before 75, so both get 3. A score equal to an entry is therefore placed ahead of it.
    EXPECT_EQ(pd.GetScorePlace(70), 3);
    EXPECT_EQ(pd.GetScorePlace(75), 3);
    EXPECT_EQ(pd.GetScorePlace(1000), 0);
    // Equal to the table's size, which is one past the last index, so the result must be checked
    // before it is used to index the table.
    EXPECT_EQ(pd.GetScorePlace(1), 10);
    pd.InsertScore(1, "low");
    EXPECT_EQ(pd.highscores.size(), 10u);
    EXPECT_EQ(pd.highscores.back().score, 10);
    // The tie enters next to the other 70 and pushes out the lowest entry, 10, which makes 20 the
    // new last one.
    pd.InsertScore(70, "tie");
    EXPECT_EQ(pd.highscores.size(), 10u);
    EXPECT_EQ(pd.highscores.back().score, 20);
    // Succeeds on a table with the highest score first because the entries' operator< puts the
    // higher score before the lower one.
    EXPECT_TRUE(std::is_sorted(pd.highscores.begin(), pd.highscores.end()));

    // Saved, but a reload keeps the table in memory as it is.
    ASSERT_TRUE(pd.Save());
    // Cut short after the save, so a reload that read the table would bring ten entries back.
    pd.highscores.resize(2);
    PlayerData::Create();
    EXPECT_EQ(pd.highscores.size(), 2u);
}

TEST_F(PlayerDataTest, ANameThatIsNotUtf8DoesNotStopTheSave) {
    PlayerData& pd = PlayerData::Create();
    // The byte 0xFF occurs nowhere in valid UTF-8, so it can't be written to JSON as it stands.
    pd.InsertScore(5, "Kim\xff");
    pd.coins = 9;
    EXPECT_TRUE(pd.Save());
    // The bad byte is replaced by U+FFFD, which is EF BF BD in UTF-8. The coins below show that
    // the rest of the record was saved too.
    EXPECT_EQ(Store().GetString("highscores"),
              "{\"list\":[{\"name\":\"Kim\xef\xbf\xbd\",\"score\":5}]}");
    EXPECT_EQ(Store().GetInt("coins"), 9);
}

TEST_F(PlayerDataTest, MapListsOfDifferentLengthsPairUpToTheShorter) {
    // One map has too few values and the other too many. Type 4 has no value and is left out; the
    // values 5 and 7 have no key and are ignored. Neither counts as damage, so no warning is
    // logged.
    PlayerData& pd = CreateFromStored([](PrefsStore& s) {
        s.SetString("consumablesKeys", "1,4");
        s.SetString("consumablesValues", "2");
        s.SetString("weaponLevelsKeys", "pistol");
        s.SetString("weaponLevelsValues", "3,5,7");
    });
    EXPECT_EQ(pd.consumables, (std::map<ConsumableType, int>{{ConsumableType::COIN_MAG, 2}}));
    EXPECT_EQ(pd.weaponLevels, (std::map<std::string, int>{{"pistol", 3}}));
    EXPECT_EQ(log_.Count(LogLevel::Warning), 0u);
}

TEST_F(PlayerDataTest, StoredMissionsAreMatchedByName) {
    // The fields come in an order that Save does not use, some are absent, and there are unknown
    // ones at both levels. Absent numbers read as 0 and an absent text as empty; unknown fields
    // are skipped without a warning.
    PlayerData& pd = CreateFromStored([](PrefsStore& s) {
        s.SetString("missions", R"({"extra":1,"missionList":[{"currentLevel":4,"type":6},)"
                                R"({"desc":"old","countMax":2,"type":7,"unknown":[1,2]}]})");
    });
    ASSERT_EQ(pd.missions.size(), 2u);
    EXPECT_EQ(pd.missions[0]->type, MissionType::WEAPON_LEVELUP);
    EXPECT_EQ(pd.missions[0]->currentLevel, 4);
    EXPECT_EQ(pd.missions[0]->countMax, 0);
    EXPECT_EQ(pd.missions[0]->rewardCoin, 0);
    EXPECT_EQ(pd.missions[0]->desc, "");
    EXPECT_EQ(pd.missions[1]->countMax, 2);
    EXPECT_EQ(pd.missions[1]->desc, "old");
    EXPECT_EQ(log_.Count(LogLevel::Warning), 0u);

    // Three valid ways to have no missions: no text at all, an object without the list, and an
    // empty list. Each pass forgets the previous record, so `pd` from above is no longer valid
    // here.
    for (const char* empty : {"", "{}", R"({"missionList":[]})"}) {
        PlayerData& again =
            CreateFromStored([&](PrefsStore& s) { s.SetString("missions", empty); });
        EXPECT_TRUE(again.missions.empty()) << empty;
        EXPECT_EQ(log_.Count(LogLevel::Warning), 0u) << empty;
    }
}

// Damaged text loses that one entry's map or list, with a warning naming the entry; the rest of
// the record loads.
TEST_F(PlayerDataTest, DamagedStoredTextReadsAsEmptyAndNamesTheEntry) {
    // One entry to damage, the text to put there, and a part of the warning that has to follow.
    struct Case {
        const char* key;
        const char* text;
        const char* warning;
    };
    // The mission cases must stay at the end. The loop writes good map entries before each case
    // but never restores "missions", so a map case after them would find the missions still
    // damaged and fail.
    const Case cases[] = {
        {"consumablesKeys", "1,x", "'consumablesKeys' is damaged"},
        {"consumablesKeys", "1,,4", "'consumablesKeys' is damaged"},
        {"consumablesValues", "2,3,", "'consumablesValues' is damaged"},
        {"consumablesValues", "99999999999", "'consumablesValues' is damaged"},
        {"weaponLevelsValues", "1,two", "'weaponLevelsValues' is damaged"},
        {"missions", "{\"missionList\":[", "'missions' is damaged"},
        {"missions", "not json", "'missions' is damaged"},
        {"missions", "[]", "'missions' is damaged (not a JSON object)"},
        {"missions", R"({"missionList":{}})", "\"missionList\" is not an array"},
        {"missions", R"({"missionList":[{"type":7},3]})", "a mission is not an object"},
        {"missions", R"({"missionList":[{"countMax":"3"}]})", "\"countMax\" is not a 32-bit"},
        {"missions", R"({"missionList":[{"rewardCoin":1.5}]})", "\"rewardCoin\" is not a 32-bit"},
        {"missions", R"({"missionList":[{"type":3000000000}]})", "\"type\" is not a 32-bit"},
        {"missions", R"({"missionList":[{"progress":null}]})", "\"progress\" is not a 32-bit"},
        {"missions", R"({"missionList":[{"desc":7}]})", "\"desc\" is not a string"},
        // Beyond the range of every number type the library has: an error of its own kind.
        {"missions", R"({"missionList":[{"countMax":1E400}]})", "'missions' is damaged"},
    };
    // Each pass starts with four good map entries and damages one entry on top of them. What the
    // record then lacks is down to that one entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        PlayerData& pd = CreateFromStored([&](PrefsStore& s) {
            // Differs from the 0 coins of a new save, so finding 42 afterwards shows that the
            // record was loaded and not started over.
            s.SetInt("coins", 42);
            s.SetString("consumablesKeys", "1,4");
            s.SetString("consumablesValues", "2,3");
            s.SetString("weaponLevelsKeys", "pistol,rifle");
            s.SetString("weaponLevelsValues", "1,2");
            // Has to come after the good entries, since it overwrites one of them.
            s.SetString(c.key, c.text);
        });
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, c.warning));
        const std::string entry = c.key;
        // Damage to either text of a pair, keys or values, empties the whole map: nothing is
        // paired up from the elements before the bad one. The other map has to come through whole.
        EXPECT_EQ(pd.consumables.empty(), entry.starts_with("consumables"));
        EXPECT_EQ(pd.weaponLevels.empty(), entry.starts_with("weaponLevels"));
        EXPECT_EQ(pd.missions.empty(), entry == "missions");
        EXPECT_EQ(pd.coins, 42);
        EXPECT_EQ(pd.weapons, std::vector<std::string>{"pistol"});
        EXPECT_EQ(pd.rank, 1);
        EXPECT_EQ(pd.exp, 0);
        EXPECT_EQ(pd.previousName, "Davev Eve");
    }
}

TEST_F(PlayerDataTest, ARepeatedMapKeyKeepsItsLastValue) {
    // Type 1 appears with 2 and then with 6, and the 6 is kept; pistol likewise goes from 1 to 3.
    // The entry between the repeats keeps its own value, so the pairing by position is not
    // shifted.
    PlayerData& pd = CreateFromStored([](PrefsStore& s) {
        s.SetString("consumablesKeys", "1,3,1");
        s.SetString("consumablesValues", "2,4,6");
        s.SetString("weaponLevelsKeys", "pistol,rifle,pistol");
        s.SetString("weaponLevelsValues", "1,2,3");
    });
    EXPECT_EQ(pd.consumables, (std::map<ConsumableType, int>{{ConsumableType::COIN_MAG, 6},
                                                             {ConsumableType::INVINCIBILITY, 4}}));
    EXPECT_EQ(pd.weaponLevels, (std::map<std::string, int>{{"pistol", 3}, {"rifle", 2}}));
    // Unlike lists of different lengths, a repeated key is reported, with the name of the entry
    // and of the key.
    EXPECT_TRUE(log_.Contains(LogLevel::Warning,
                              "'consumablesKeys' lists type 1 more than once; keeping its last"));
    EXPECT_TRUE(log_.Contains(
        LogLevel::Warning, "'weaponLevelsKeys' lists 'pistol' more than once; keeping its last"));
}

TEST_F(PlayerDataTest, MissingEntriesReadAsZeroAndConversationDataIsOnlyLookedAt) {
    // With the other entries still there, the store counts as an existing save, so Create loads it
    // and does not start a new one.
    PlayerData& pd = CreateFromStored([](PrefsStore& s) {
        for (const char* key : {"premium", "rank", "weapons", "previousName", "masterVolume",
                                "missions", "sensitivityX"})
            s.DeleteKey(key);
    });
    // A missing entry gives zero or an empty value and not the new-save default: premium is 0 and
    // not 50, rank 0 and not 1. sensitivityY was not deleted and keeps its 0.5.
    EXPECT_EQ(pd.premium, 0);
    EXPECT_EQ(pd.rank, 0);
    EXPECT_TRUE(pd.weapons.empty());
    EXPECT_EQ(pd.previousName, "");
    EXPECT_EQ(pd.masterVolume, 0.0f);
    EXPECT_TRUE(pd.missions.empty());
    EXPECT_EQ(pd.sensitivityX, 0.0f);
    EXPECT_EQ(pd.sensitivityY, 0.5f);

    // Reports whether the entry exists: false before it is set, true after.
    EXPECT_FALSE(PlayerData::LoadDialogueSystemData());
    Store().SetString(PlayerData::DIALOGUE_GAME_DATA, "{}");
    EXPECT_TRUE(PlayerData::LoadDialogueSystemData());
    // Leaves the entry's text as it was; nothing from the record is written into it.
    PlayerData::SaveDialogueSystemData();
    EXPECT_EQ(Store().GetString("MyGameData"), "{}");
}

}  // namespace
}  // namespace mirewind
