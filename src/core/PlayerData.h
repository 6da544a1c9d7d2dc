#pragma once

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/HighscoreEntry.h"
#include "core/MissionBase.h"
#include "platform/runner/ConsumableType.h"

namespace mirewind {

namespace engine {
class PrefsStore;
}

// The player's progress record: currencies, consumables, weapons, rank, missions, settings.
// One instance for the process, reached through instance() after Create(). It lives as 34
// entries of the engine's preference store (33 keys: "rank" is written twice) and is always
// read from and written to the store of the runtime that is current at the call, so that the
// one instance follows whichever engine is running.
//
// The two maps are ordered by key, and Save lists keys and values in that order; a record read
// back therefore saves the same text again.
//
// Damaged stored text is never fatal. Save never writes it, but the store is outside input:
// - a number list with a piece that is not an integer, or mission text that does not parse or
//   holds a member of the wrong type, makes that whole map or list read as empty;
// - a key repeated in a map's key list keeps its last value;
// each with a warning that names the entry. The rest of the record loads as usual.
class PlayerData {
  public:
    using ConsumableType = runner::ConsumableType;
    using MissionList = std::vector<std::shared_ptr<MissionBase>>;

    static constexpr int s_Version = 11;
    static constexpr std::string_view DIALOGUE_GAME_DATA = "MyGameData";

    int coins = 0;
    int premium = 0;
    std::map<ConsumableType, int> consumables;
    std::map<std::string, int> weaponLevels;
    std::vector<std::string> characters;
    int usedCharacter = 0;
    // Kept in memory only.
    int usedAccessory = -1;
    std::vector<std::string> characterAccessories;
    std::vector<std::string> themes;
    int usedTheme = 0;
    std::vector<std::string> weapons;
    // Stored under "usedWeapon".
    std::string equippedWeapon;
    // Highest first, at most 10. Kept for the session only: Save writes the table, Read leaves
    // it alone.
    std::vector<HighscoreEntry> highscores;
    // Shared so that a claim reaches the very mission a screen was showing; a Read replaces
    // the list with new records.
    MissionList missions;
    std::string previousName = "Davev Eve";
    bool licenceAccepted = false;
    // The lowest float marks a level not yet taken from the mixer.
    float masterVolume = std::numeric_limits<float>::lowest();
    float musicVolume = std::numeric_limits<float>::lowest();
    float masterSFXVolume = std::numeric_limits<float>::lowest();
    int ftueLevel = 0;
    int rank = 1;
    int exp = 0;
    int clearedStageCount = 0;
    int totalCleared = 0;
    int grenadeCount = 0;
    int healthCount = 0;
    float sensitivityY = 0.0f;
    float sensitivityX = 0.0f;
    bool inverseXisOn = false;
    bool inverseYisOn = false;
    bool showedReview = false;
    // Never stored.
    int levelWalkSpeed = 0;

    // Null before the first Create.
    static PlayerData* instance();
    // Makes the instance if there is none, then reads the stored record into it, or starts a
    // new one when the store has none. Every call rereads, dropping the record's unsaved changes.
    static PlayerData& Create();
    // Starts the progress over on the instance (made first if there is none) and saves. Keeps
    // the stage counters, high scores, name, licence, volumes, look inversion and review flag.
    static void NewSave();
    // Destroys the instance: a new run in the same process (a test, a scenario file) starts
    // from "no record yet".
    static void Forget();

    void Read();
    // Writes every entry and commits; false when the commit did not reach the disk.
    bool Save();
    // Writes every entry and leaves the commit to the store's writer (PrefsStore::QueueSave):
    // for a frame that does not need the answer.
    void QueueSave();

    void Add(ConsumableType type);
    // Nothing, and no save, when the type is not owned.
    void Consume(ConsumableType type);
    void AddWeapon(const std::string& name);
    // Charges nothing and does not save: the caller pays and saves.
    void BuyWeapon(const std::string& name);
    // 1 for a weapon with no level.
    int GetWeaponLevel(const std::string& name) const;
    void AddCharacter(const std::string& name);
    void AddTheme(const std::string& name);
    void AddAccessory(const std::string& name);

    int GetScorePlace(int score) const;
    // Does not save.
    void InsertScore(int score, const std::string& name);

    int GetRankUpExp() const;
    int GetRankupCoins() const;
    int GetRankupPremiums() const;

    // Pays the mission, moves it advanced to the end of the list, gains at most one rank and
    // saves. Answers whether the rank rose. Completion is not checked here.
    bool ClaimMission(const std::shared_ptr<MissionBase>& mission);
    static MissionList InitializeMissions();
    void StartRunMissions(runner::TrackManager* manager);
    void UpdateMissions(runner::TrackManager* manager);
    bool AnyMissionComplete() const;

    // Answers whether conversation data is stored; nothing else is done with it yet.
    static bool LoadDialogueSystemData();
    static void SaveDialogueSystemData();

  private:
    void ResetProgress();
    // Sets every entry of the record in the store, for a commit to write.
    engine::PrefsStore& PutEntries() const;
    void ReadConsumables(engine::PrefsStore& store);
    void ReadWeaponLevels(engine::PrefsStore& store);
    void ReadMissions(engine::PrefsStore& store);
};

}  // namespace mirewind
