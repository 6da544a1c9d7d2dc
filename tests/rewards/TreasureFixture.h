/*
 * Builds the world the treasure tests run in: a throwaway progress store, sandbox ad settings, and
 * JSON scenes with the treasure, its prize models, the prize display and cutscenes that journal
 * their outcome. The constructor registers this content, Open loads a scene and fetches the ad
 * sandboxes, and a test then queues draws, acts, and reads the result from the scene objects, the
 * globals or the log. The record and the journal are static, so they are reset both before and
 * after a test.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "platform/ads/RequestAds.h"
#include "platform/ads/SandboxAdRequestNetwork.h"
#include "platform/ads/SandboxVideoAdNetwork.h"
#include "platform/ads/VideoAds.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/framework/Cutscene.h"
#include "rewards/DataCanvas.h"
#include "rewards/DoorTestRecord.h"
#include "rewards/TreasureDataCheck.h"
#include "stage/GameTimeUI.h"

namespace mirewind::test {

// The entrance and the stage in small: the lives component, the treasure component with its
// nine prize models, the "PrizePrefab" menu with the prize display (a picture with a sound
// per prize and the panel), and cutscenes that branch on the lottery check. The progress
// record lives in a store of the test's own; the ad networks are the sandboxes.
class TreasureTest : public engine::test::EngineTest {
  protected:
    // Marks the end of the queued draws. Tests look at how many values remain, so a lottery that
    // takes this one shows up as a count of 0 instead of 1.
    static constexpr int kSentinel = 77;
    static constexpr const char* kTreasureUnit = "unit-test/treasure";

    // Settings and content have to be in place before Open, since loading a scene starts the
    // components that use them. No scene is loaded here.
    TreasureTest() {
        // mkdtemp replaces the six X characters in place, so the path has to be a writable string,
        // and it holds the real directory name afterwards.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirewind-treasure-XXXXXX").string();
        // EXPECT is used because googletest's fatal assertions return from the function, which a
        // constructor does not allow.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        rt.GetSettings().Set("store.path", (dir_ / "prefs.sqlite").string());
        rt.GetSettings().Set("ads.gameId", "1234567");
        rt.GetSettings().Set("ads.applicationId", "unit-test/app");
        rt.GetSettings().Set("ads.units.treasureVideo", kTreasureUnit);
        rt.GetSettings().Set("ads.units.gameOverVideo", "unit-test/game-over");
        // A record left in memory by an earlier test would hide the new, empty store.
        PlayerData::Forget();
        DoorTestRecord::Journal().clear();
        content.Assets("GlobalVariables", Globals());
        content.Assets("Sounds", R"([{"type": "AudioClip", "name": "Fanfare", "length": 1.0}])");
        content.Scene("Entrance", Scene(true));
        content.Scene("MainStage", Scene(false));
        content.Scene("Empty", R"({"objects": [{"name": "Nothing"}]})");
    }
    // The record is dropped before its directory goes away. The error_code overload of remove_all
    // reports failure without throwing, which matters in a destructor.
    ~TreasureTest() override {
        PlayerData::Forget();
        DoorTestRecord::Journal().clear();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Opens the scene and runs its first frame, so that every component has started.
    void Open(const char* scene) {
        // A failed ASSERT leaves just this function, so the caller carries on; video and request
        // are then still null.
        ASSERT_TRUE(rt.Scenes().LoadNow(scene));
        rt.Step();
        // Open works for scenes with a "Treasure" object that has its component. Tests that load
        // "Empty" or "Bare" go through rt.Scenes() instead.
        ASSERT_NE(Treasure(), nullptr);
        video = rt.Service<ads::VideoAds>().Sandbox();
        request = rt.Service<ads::RequestAds>().Sandbox();
        ASSERT_NE(video, nullptr);
        ASSERT_NE(request, nullptr);
    }

    // Answers null when the object or its component is absent, which Open relies on for its check.
    TreasureDataCheck* Treasure() const {
        engine::GameObject* o = world.Find("Treasure");
        return o ? o->GetComponent<TreasureDataCheck>() : nullptr;
    }
    // Unlike Treasure, this expects the tagged object to exist in the loaded scene.
    GameTimeUI* Hud() const {
        return world.FindWithTag(GameTimeUI::kTag)->GetComponent<GameTimeUI>();
    }
    // Expects a live PrizePrefab, so it is not for use after a test has destroyed the display.
    DataCanvas* Display() const { return world.Find("PrizePrefab")->GetComponent<DataCanvas>(); }
    // Starts the cutscene on the named object, which must exist. Tests that read the journal
    // afterwards step the runtime a frame first.
    void Play(const char* cutscene) const {
        world.Find(cutscene)->GetComponent<framework::Cutscene>()->Interact();
    }

    // The draws the next lottery gets, then a value nobody should take.
    void QueueDraws(const std::vector<int>& draws) {
        for (int d : draws)
            rt.GetRandom().QueueInt(d);
        // Queuing {55, 85, 64, 10} leaves five values, so one left after the lottery means it took
        // exactly four. An empty list leaves this value alone and so detects a lottery that draws
        // when it should not.
        rt.GetRandom().QueueInt(kSentinel);
    }
    // The count includes the closing sentinel.
    size_t DrawsLeft() { return rt.GetRandom().QueuedCount(); }

    // Gives the nine prize stocks the same value; a test then overrides the one or two it is
    // about.
    static void SetAllStocks(int stock) {
        for (int id : kStockIds)
            ACUtil::SetGlobalInt(id, stock);
    }
    // The prize index whose model and picture are shown, or -1 when none is.
    int ShownModel() const { return ShownChild("Models"); }
    int ShownPicture() const { return ShownChild("PrizePrefab"); }
    bool PanelShown() const { return world.Find("PrizePrefab")->FindChild("Panel")->ActiveSelf(); }
    // The index must lie in 0 to kPrizeCount - 1, because the child is looked up by name and
    // dereferenced unchecked.
    const engine::AudioSource& Sound(int index) const {
        return *world.Find("PrizePrefab")
                    ->FindChild("Prize" + std::to_string(index))
                    ->GetComponent<engine::AudioSource>();
    }

    static int Global(int id) { return ACUtil::GetGlobalInt(id); }
    // Whether a line of exactly this text was logged at this level.
    bool Logged(engine::LogLevel level, std::string_view text) const {
        for (const auto& line : log.Lines())
            if (line.level == level && line.text == text)
                return true;
        return false;
    }
    // The texts of the lines logged, in order.
    std::vector<std::string> LoggedTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : log.Lines())
            texts.push_back(line.text);
        return texts;
    }

    // Listed in the order of the lottery's bands, from the magazine at draw 0 to the losing prize
    // at 99.
    static constexpr int kStockIds[] = {
        ACUtil::GVAR_PRIZE_LV_MAGAZINE, ACUtil::GVAR_PRIZE_LV_FIRE_POWER,
        ACUtil::GVAR_PRIZE_LV_SPEED,    ACUtil::GVAR_PRIZE_LV_STAMINA,
        ACUtil::GVAR_PRIZE_EX_LIFE,     ACUtil::GVAR_PRIZE_COIN,
        ACUtil::GVAR_PRIZE_AMMO20,      ACUtil::GVAR_PRIZE_AMMO50,
        ACUtil::GVAR_PRIZE_LOSE};
    // Every integer global the lottery and the rewards may change.
    static constexpr int kWatchedIds[] = {
        ACUtil::GVAR_INVENTORY_PREMIUM,   ACUtil::GVAR_INVENTORY_AMMO,
        ACUtil::GVAR_INVENTORY_COIN,      ACUtil::GVAR_PRIZE_LV_MAGAZINE,
        ACUtil::GVAR_PRIZE_LV_FIRE_POWER, ACUtil::GVAR_PRIZE_LV_SPEED,
        ACUtil::GVAR_PRIZE_LV_STAMINA,    ACUtil::GVAR_PRIZE_EX_LIFE,
        ACUtil::GVAR_PRIZE_COIN,          ACUtil::GVAR_PRIZE_AMMO20,
        ACUtil::GVAR_PRIZE_AMMO50,        ACUtil::GVAR_LV_MAGAZINE,
        ACUtil::GVAR_LV_FIRE_POWER,       ACUtil::GVAR_LV_SPEED,
        ACUtil::GVAR_LV_STAMINA,          ACUtil::GVAR_INVENTORY_EX_LIFE,
        ACUtil::GVAR_INCREASED_EX_LIFE,   ACUtil::GVAR_PRIZE_LOSE};
    // The values come in the order of kWatchedIds, so position i in a snapshot belongs to
    // kWatchedIds[i]. Comparing two snapshots reveals unwanted changes, but just for the ids in
    // that list; a new reward global has to be added there to be noticed.
    static std::vector<int> WatchedGlobals() {
        std::vector<int> values;
        for (int id : kWatchedIds)
            values.push_back(Global(id));
        return values;
    }

    // Set by Open and null before it. The fixture does not delete them.
    ads::SandboxVideoAdNetwork* video = nullptr;
    ads::SandboxAdRequestNetwork* request = nullptr;

  private:
    // Answers the index of the single active prize child, -1 when none is active, or -2 when there
    // are several. With Prize2 and Prize5 active, shown becomes 2 and the second hit returns -2,
    // which fails a comparison with a real index or with -1. The parent must have the full set of
    // children.
    int ShownChild(const char* parent) const {
        int shown = -1;
        for (int i = 0; i < DataCanvas::kPrizeCount; ++i)
            if (world.Find(parent)->FindChild("Prize" + std::to_string(i))->ActiveSelf()) {
                if (shown != -1)
                    return -2;
                shown = i;
            }
        return shown;
    }

    // Declares the global variables with their types. The integers start at 0, so tests can expect
    // plain totals, such as 40 bullets after two wins of 20.
    static std::string Globals() {
        std::string text =
            R"({"type": "GlobalVariablesAsset", "name": "GlobalVariables", "variables": [
            {"id": 1, "label": "", "type": "Boolean", "value": false},
            {"id": 28, "label": "", "type": "Boolean", "value": false},
            {"id": 34, "label": "GVAR_CAN_PLAY_TIME_MILLIS", "type": "String", "value": ""})";
        // Three entries are already in the text, so each one added here begins with a comma, and
        // the return closes the array and the object.
        for (int id :
             {3, 4, 5, 6, 7, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 31, 32, 35})
            text += R"(, {"id": )" + std::to_string(id) +
                    R"(, "label": "", "type": "Integer", "value": 0})";
        return text + "]}";
    }

    // Makes Prize0 to Prize8 as a bare comma-separated run without brackets, so that Scene can
    // place it after the Panel entry in the same array. The children start inactive, which gives
    // ShownChild its initial -1.
    static std::string Children(const char* components) {
        std::string text;
        for (int i = 0; i < DataCanvas::kPrizeCount; ++i)
            text += std::string(i ? ", " : "") + R"({"name": "Prize)" + std::to_string(i) +
                    R"(", "active": false, "components": [)" + components + "]}";
        return text;
    }
    // Makes a complete JSON array of paths in index order, so entry i of a prize list refers to
    // the child named Prize followed by i. The names have to match those from Children.
    static std::string Paths(const char* parent) {
        std::string text;
        for (int i = 0; i < DataCanvas::kPrizeCount; ++i)
            text +=
                std::string(i ? ", " : "") + "\"" + parent + "/Prize" + std::to_string(i) + "\"";
        return "[" + text + "]";
    }

    // Builds both scenes from one template; the flag changes the local variables and the HUD's
    // isEntrance, and the objects are otherwise the same.
    static std::string Scene(bool entrance) {
        const char* variables = entrance ? R"([
                {"id": 6, "label": "", "type": "Boolean", "value": false},
                {"id": 7, "label": "", "type": "Boolean", "value": false},
                {"id": 8, "label": "ENTRANCE_VAR_ANY_ADS_READY", "type": "Boolean", "value": false},
                {"id": 9, "label": "ENTRANCE_VAR_CAN_OPEN_DOOR", "type": "Boolean", "value": false},
                {"id": 11, "label": "ENTRANCE_VAR_REMAINING_MINUTE", "type": "Integer", "value": 0},
                {"id": 13, "label": "", "type": "Integer", "value": 0}])"
                                         : R"([
                {"id": 0, "label": "", "type": "Integer", "value": 0},
                {"id": 8, "label": "", "type": "Boolean", "value": false},
                {"id": 16, "label": "STAGE_VAR_REWARDED", "type": "Boolean", "value": false},
                {"id": 17, "label": "STAGE_VAR_VIDEO_ADS_READY", "type": "Boolean", "value": false}])";
        // The leading std::string makes the additions string concatenation, which two character
        // pointers do not support. In the cutscenes, IfTreasure targets the treasure, IfHud an
        // object without a treasure component, and IfNothing has no target. The "after" label in
        // PlayAd shows when the list moves on past the ad. Sounds have playOnAwake off, so a
        // recorded play comes from a shown prize.
        return std::string(R"({"variables": )") + variables + R"(, "objects": [
            {"name": "Hud", "tag": "GameTimeCanvas", "components": [
                {"type": "GameTimeUI", "isEntrance": )" +
               (entrance ? "true" : "false") + R"(}]},
            {"name": "Treasure", "components": [{"type": "TreasureDataCheck",
                "gameTimeUi": "Hud", "prizeModels": )" +
               Paths("Models") + R"(}]},
            {"name": "Models", "children": [)" +
               Children("") + R"(]},
            {"name": "PrizePrefab", "components": [
                {"type": "Canvas"}, {"type": "Menu", "menuName": "PrizePrefab"},
                {"type": "DataCanvas", "prizes": )" +
               Paths("PrizePrefab") + R"(, "prizePanel": "PrizePrefab/Panel"}],
             "children": [
                {"name": "Panel", "active": false, "components": [{"type": "RectTransform"}]}, )" +
               Children(R"({"type": "Image"},
                    {"type": "AudioSource", "clip": "Fanfare", "playOnAwake": false})") +
               R"(]},
            {"name": "Yes", "components": [{"type": "Cutscene", "actions": [
                {"type": "DoorTestRecord", "label": "yes"}]}]},
            {"name": "No", "components": [{"type": "Cutscene", "actions": [
                {"type": "DoorTestRecord", "label": "no"}]}]},
            {"name": "IfTreasure", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionDataCheck", "target": "Treasure",
                 "onTrue": {"kind": "RunList", "cutscene": "Yes"},
                 "onFalse": {"kind": "RunList", "cutscene": "No"}}]}]},
            {"name": "IfHud", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionDataCheck", "target": "Hud",
                 "onTrue": {"kind": "RunList", "cutscene": "Yes"},
                 "onFalse": {"kind": "RunList", "cutscene": "No"}}]}]},
            {"name": "IfNothing", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionDataCheck",
                 "onTrue": {"kind": "RunList", "cutscene": "Yes"},
                 "onFalse": {"kind": "RunList", "cutscene": "No"}}]}]},
            {"name": "CheckAds", "components": [{"type": "Cutscene", "actions": [
                {"type": "NxActionMovieAds", "actionType": "Check"}]}]},
            {"name": "PlayAd", "components": [{"type": "Cutscene", "actions": [
                {"type": "NxActionMovieAds", "actionType": "Play"},
                {"type": "DoorTestRecord", "label": "after"}]}]}]})";
    }

    // The test's own temporary directory, which holds the preferences database and is removed with
    // the fixture.
    std::filesystem::path dir_;
};

}  // namespace mirewind::test
