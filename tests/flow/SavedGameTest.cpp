// The game keeps what a player earned between runs: the title loads the saved game, the
// entrance saves it on every arrival (after a stage, the shop or the missions) and after a
// lottery draw, and deleting the data at the title saves the new start.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BuildPaths.h"
#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Settings.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/SaveSystem.h"
#include "platform/runner/ConsumableDatabase.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;
using engine::LogLevel;

class SavedGameTest : public ::testing::Test {
  protected:
    SavedGameTest() {
        std::string pattern = (fs::temp_directory_path() / "mirewind-saved-game-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "no temp folder";
        folder_ = pattern;
        PlayerData::Forget();
        runner::ConsumableDatabase::ResetIndex();
    }
    ~SavedGameTest() override {
        rt_.reset();
        PlayerData::Forget();
        runner::ConsumableDatabase::ResetIndex();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // A new run of the game on the same data folder, in `scene`, one frame in.
    void Start(const char* scene) {
        rt_.reset();
        PlayerData::Forget();
        runner::ConsumableDatabase::ResetIndex();
        engine::Settings s;
        ASSERT_TRUE(s.Load(fs::path(MIREWIND_SOURCE_DIR) / "config" / "settings.json"));
        s.Set("content.folder", (fs::path(MIREWIND_SOURCE_DIR) / "content").string());
        s.Set("store.path", (folder_ / "prefs.sqlite").string());
        s.Set("saves.folder", (folder_ / "saves").string());
        s.Set("cache.folder", (folder_ / "cache").string());
        rt_ = std::make_unique<engine::Runtime>(s);
        Go(scene);
    }
    void Go(const char* scene) {
        ASSERT_TRUE(rt_->Scenes().LoadNow(scene))
            << testing::PrintToString(rt_->Loader().LastErrors());
        rt_->Run(2);
    }
    framework::SaveSystem& Saves() { return rt_->Service<framework::SaveSystem>(); }

    fs::path folder_;
    engine::LogCapture log_;
    std::unique_ptr<engine::Runtime> rt_;
};

TEST_F(SavedGameTest, WhatTheEntranceSavedTheNextRunsTitleLoads) {
    Start("Title");
    EXPECT_TRUE(log_.Contains(LogLevel::Info, "slot 0 has no save yet"));
    EXPECT_EQ(Saves().Loads(), 0);
    EXPECT_FALSE(Saves().HasSave(0));
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_COIN, 77);
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM, 8);
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO, 45);
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_EX_LIFE, 2);
    ACUtil::SetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER, 3);
    Go("Entrance");
    EXPECT_TRUE(Saves().HasSave(0)) << "arriving at the entrance saves";
    EXPECT_EQ(Saves().SavesWritten(), 1);

    // Every way back to the entrance saves again: from the shop, the missions, a stage.
    for (const char* away : {"Shop", "Missions", "MainStage"}) {
        SCOPED_TRACE(away);
        Go(away);
        ACUtil::IncreaseCoin(1);
        const int saved = Saves().SavesWritten();
        Go("Entrance");
        EXPECT_EQ(Saves().SavesWritten(), saved + 1);
    }

    Start("Title");
    EXPECT_EQ(Saves().Loads(), 1);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN), 80);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM), 8);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO), 45);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_EX_LIFE), 2);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER), 3);
    EXPECT_EQ(log_.Count(LogLevel::Error) + log_.Count(LogLevel::Warning), 0u);
}

TEST_F(SavedGameTest, DeletingTheDataAtTheTitleSavesTheNewStart) {
    Start("Entrance");
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_COIN, 500);
    Go("Shop");
    Go("Entrance");
    Start("Title");
    ASSERT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN), 500);
    rt_->GetWorld().Find("DeleteCutscene")->GetComponent<framework::Cutscene>()->Interact();
    rt_->Run(2);

    Start("Title");
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN), 0);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO), 30);
}

TEST_F(SavedGameTest, ASaveThatCannotBeWrittenIsAnErrorAndTheGameGoesOn) {
    fs::create_directories(folder_);
    // A file where the saves' folder belongs.
    { std::ofstream(folder_ / "saves") << "in the way"; }
    Start("Entrance");
    // The entrance's save is written off the frame; its failure is logged when the write ends.
    Saves().WaitForWrites();
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "save: cannot write"));
    EXPECT_EQ(Saves().SavesFailed(), 1);
    Go("Shop");
    EXPECT_EQ(rt_->Scenes().ActiveSceneName(), "Shop");
}

}  // namespace
}  // namespace mirewind
