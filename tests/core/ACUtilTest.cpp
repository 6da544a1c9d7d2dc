/*
 * Checks that ACUtil reads and writes a global variable through the link attached to it. The
 * fixture makes a runtime with its preferences in a new temporary folder and declares the
 * variables by their ACUtil ids. The test then attaches a link that counts its calls and compares
 * the linked value with what ACUtil returns.
 */
#include "core/ACUtil.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/PlayerData.h"

#include "platform/engine/Runtime.h"
#include "platform/framework/GameVariable.h"
#include "platform/framework/VariableLink.h"
#include "platform/framework/Variables.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;
using framework::GameVariable;
using framework::VariableType;

// Mirrors one integer and one string, as the options data would.
class OptionsLink : public framework::VariableLink {
  public:
    // Refresh carries the stored value into the variable and Push carries it back. Any type but
    // Integer is handled as a string.
    void Refresh(GameVariable& v) override {
        ++refreshes;
        if (v.type == VariableType::Integer)
            v.SetInteger(stored);
        else
            v.SetString(text);
    }
    void Push(const GameVariable& v) override {
        ++pushes;
        if (v.type == VariableType::Integer)
            stored = v.GetInteger();
        else
            text = v.GetString();
    }
    int stored = 0;
    std::string text;
    int refreshes = 0;
    int pushes = 0;
};

class ACUtilTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the string must be writable and holds the
        // real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "mirewind-acutil-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The record outlives a single runtime, so it is dropped before and after each test to
        // keep one test's progress out of the next.
        PlayerData::Forget();
        engine::Settings s;
        s.Set("store.path", (dir_ / "prefs.sqlite").string());
        rt_ = std::make_unique<engine::Runtime>(s);
        auto& vars = rt_->Service<framework::Variables>();
        for (int id : {ACUtil::GVAR_INVENTORY_PREMIUM, ACUtil::GVAR_INVENTORY_AMMO,
                       ACUtil::GVAR_INVENTORY_COIN, ACUtil::GVAR_PRIZE_LV_MAGAZINE})
            vars.DeclareGlobal(id, "", VariableType::Integer);
        vars.DeclareGlobal(ACUtil::GVAR_THIRD_EXTRA_PERSON, "", VariableType::Boolean);
        vars.DeclareGlobal(ACUtil::GVAR_CAN_PLAY_TIME_MILLIS, "", VariableType::String);
        vars.DeclareLocal(ACUtil::STAGE_VAR_TEDDY_BEAR, "", VariableType::Integer);
        vars.DeclareLocal(ACUtil::ENTRANCE_VAR_CAN_OPEN_DOOR, "", VariableType::Boolean);
    }
    void TearDown() override {
        // The runtime goes before its folder, since its preference store lives there.
        rt_.reset();
        PlayerData::Forget();
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    std::unique_ptr<engine::Runtime> rt_;
};

TEST_F(ACUtilTest, EveryGlobalReadRefreshesAndEveryWritePushesItsLink) {
    auto link = std::make_shared<OptionsLink>();
    rt_->Service<framework::Variables>().Link(ACUtil::GVAR_INVENTORY_COIN, link);
    link->stored = 40;
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN), 40);
    ACUtil::IncreaseCoin(5);
    EXPECT_EQ(link->stored, 45);
    // One refresh for the read above and one inside IncreaseCoin, which has to fetch 40 before it
    // can push 45.
    EXPECT_EQ(link->refreshes, 2);
    EXPECT_EQ(link->pushes, 1);

    // Only the link's side changes here. A value kept from the last write would still read 45.
    link->stored = 100;
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN), 100)
        << "the store changed behind the variable's back";
}

}  // namespace
}  // namespace mirewind
