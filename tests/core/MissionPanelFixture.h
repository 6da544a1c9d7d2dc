/*
 * Sets up a runtime with a mission panel scene for the mission tests. The constructor writes a
 * sound, two templates and the scene as JSON into a temporary content folder, then loads the scene
 * and runs one frame. The panel starts without rows, and a test makes the progress record and
 * opens the panel itself. The helpers look objects up by name on each call, so they keep working
 * after the panel has rebuilt its rows.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/AdsForMission.h"
#include "core/MissionEntry.h"
#include "core/MissionUI.h"
#include "core/PlayerData.h"
#include "platform/ads/SandboxVideoAdNetwork.h"
#include "platform/ads/VideoAds.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"

namespace mirewind::test {

// A panel scene with a row template and a placeholder template, a store of its own and no
// progress record until the test makes one. The panel is "Canvas/Panel", its rows go under
// "Canvas/Panel/Place", which also holds the claim sound.
class MissionPanelTest : public ::testing::Test {
  protected:
    MissionPanelTest() {
        // The record is shared by the whole process, so one left by an earlier test has to go
        // before anything here can read it.
        PlayerData::Forget();
        // The scene's AudioSource names this clip, so the two names have to match.
        content.Assets("sounds", R"([{"type": "AudioClip", "name": "Claimed", "length": 0.5}])");
        // The MissionEntry fields refer to the children below by name, and tests use the same
        // names in their paths, so renaming a child means changing both. The completed colour is
        // pure green, which the panel tests compare with the description's colour.
        content.Template("Row", R"({
            "name": "Row",
            "components": [
                {"type": "RectTransform", "sizeDelta": [600, 90]},
                {"type": "Image", "color": "#202020"},
                {"type": "MissionEntry", "descText": "Desc", "rewardText": "Reward",
                 "coinText": "Coin", "claimButton": "Claim", "progressText": "Progress",
                 "background": ".", "completedColor": "#00ff00"}],
            "children": [
                {"name": "Desc", "components": [{"type": "Text"}]},
                {"name": "Reward", "components": [{"type": "Text"}]},
                {"name": "Coin", "components": [{"type": "Text"}]},
                {"name": "Progress", "components": [{"type": "Text"}]},
                {"name": "Claim", "components": [{"type": "Image"}, {"type": "Button"}]}]})");
        content.Template("Offer", R"({
            "name": "Offer",
            "components": [{"type": "AdsForMission", "newMissionText": "Caption",
                            "adsButton": "Watch"}],
            "children": [
                {"name": "Caption", "components": [{"type": "Text", "text": "New mission"}]},
                {"name": "Watch", "components": [
                    {"type": "Button", "onClick": [{"target": ".", "operation": "ShowAds"}]}]}]})");
        // The panel finds its rows' parent by path and its templates by the names used above.
        // Since playOnAwake is false, the sounds counted by a test come from claims alone.
        content.Scene("Panel", R"({"objects": [{
            "name": "Canvas",
            "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
            "children": [{
                "name": "Panel",
                "components": [
                    {"type": "RectTransform"},
                    {"type": "MissionUI", "missionPlace": "Canvas/Panel/Place",
                     "missionEntryPrefab": {"template": "Row"},
                     "addMissionButtonPrefab": {"template": "Offer"}}],
                "children": [{"name": "Place", "components": [
                    {"type": "RectTransform"},
                    {"type": "AudioSource", "clip": "Claimed", "playOnAwake": false}]}]}]}]})");

        // The settings are handed to the runtime when it is made, so the store path and the
        // culture have to be set before that.
        engine::Settings settings = engine::test::TestSettings();
        settings.Set("store.path", (store.Root() / "prefs.sqlite").string());
        settings.Set("device.culture", "en-US");
        rt = std::make_unique<engine::Runtime>(settings);
        rt->Loader().AddSource(content.Folder());
        // A constructor cannot use the fatal ASSERT macros, so a failed load is recorded as a
        // failure together with the loader's errors.
        EXPECT_TRUE(rt->Scenes().LoadNow("Panel"))
            << ::testing::PrintToString(rt->Loader().LastErrors());
        rt->Step();
    }
    ~MissionPanelTest() override {
        // The runtime is destroyed while the record and the store's folder still exist.
        rt.reset();
        PlayerData::Forget();
    }

    // An empty folder of its own for the store.
    struct StoreDir {
        engine::test::TempContent dir;
        std::filesystem::path Root() const { return dir.Folder()->Root(); }
    };

    engine::World& World() { return rt->GetWorld(); }
    engine::GameObject& Place() { return *World().Find("Place"); }
    // Starts from the Canvas, which stays active, so the panel can still be reached after it has
    // been closed.
    MissionUI& Panel() {
        return *World().Find("Canvas")->FindChild("Panel")->GetComponent<MissionUI>();
    }
    ads::SandboxVideoAdNetwork& Ads() { return *rt->Service<ads::VideoAds>().Sandbox(); }

    engine::GameObject* Row(const std::string& name) { return Place().FindChild(name); }
    // A wrong path gives a text that names it, so the comparison fails with a useful message
    // instead of a null access.
    std::string TextOf(const std::string& path) {
        engine::GameObject* o = Place().FindChild(path);
        engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->GetText() : "<no text at " + path + ">";
    }
    // Null when the row or its button is missing, so tests check it before use where that can
    // happen.
    engine::Button* ClaimOf(const std::string& row) {
        engine::GameObject* o = Place().FindChild(row + "/Claim");
        return o ? o->GetComponent<engine::Button>() : nullptr;
    }
    // In the order of the children, which lets tests compare the slots from first to last.
    std::vector<std::string> RowNames() {
        std::vector<std::string> names;
        for (const auto& child : Place().Children())
            names.push_back(child->Name());
        return names;
    }

    // Declared first so that it is there before the runtime starts and can catch messages from
    // loading.
    engine::LogCapture log;
    engine::test::TempContent content;
    StoreDir store;
    std::unique_ptr<engine::Runtime> rt;
};

}  // namespace mirewind::test
