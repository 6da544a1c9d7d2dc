#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "platform/ads/SandboxVideoAdNetwork.h"
#include "platform/ads/VideoAds.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"
#include "platform/runner/ConsumableDatabase.h"
#include "shop/ShopCatalogueList.h"
#include "shop/ShopItemList.h"
#include "shop/ShopItemListItem.h"
#include "shop/ShopUI.h"

namespace mirewind::test {

// A shop scene with the consumable catalogue, a character list and a row template, in a
// runtime of its own over an empty store. The record and the shared consumable index start
// empty in every test.
class ShopTest : public ::testing::Test {
  protected:
    ShopTest() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirewind-shop-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        PlayerData::Forget();
        runner::ConsumableDatabase::ResetIndex();
        WriteContent();
    }
    ~ShopTest() override {
        rt.reset();
        PlayerData::Forget();
        runner::ConsumableDatabase::ResetIndex();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Starts the runtime and loads the shop; its first frame is the caller's to run.
    void Start(const std::string& catalogue = "Everything") {
        engine::Settings s = engine::test::TestSettings();
        s.Set("store.path", (dir_ / "prefs.sqlite").string());
        s.Set("device.culture", "en-US");
        rt = std::make_unique<engine::Runtime>(s);
        rt->Loader().AddSource(content.Folder());
        content.Scene("Shop", ShopScene(catalogue));
        ASSERT_TRUE(rt->Scenes().LoadNow("Shop"));
    }
    // A stored record with these balances, as an earlier run would have left it.
    void Stored(int coins, int premium) {
        PlayerData& record = PlayerData::Create();
        record.coins = coins;
        record.premium = premium;
        ASSERT_TRUE(record.Save());
    }
    void StartWith(int coins, int premium) {
        Start();
        Stored(coins, premium);
        rt->Step();
    }

    engine::GameObject& Object(const std::string& path) {
        engine::GameObject* root = rt->GetWorld().Find("Canvas");
        engine::GameObject* o = root ? root->FindChild(path) : nullptr;
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    ShopUI& Ui() { return *rt->GetWorld().Find("Canvas")->GetComponent<ShopUI>(); }
    ShopItemList& Items() { return *Object("Lists/Items").GetComponent<ShopItemList>(); }
    ShopCatalogueList& Characters() {
        return *Object("Lists/Characters").GetComponent<ShopCatalogueList>();
    }
    // The rows under a list's root, by the name each row is given.
    ShopItemListItem& Row(const std::string& list, const std::string& name) {
        return *Object("Lists/" + list + "/Rows/" + name).GetComponent<ShopItemListItem>();
    }
    std::vector<std::string> RowNames(const std::string& list) {
        std::vector<std::string> names;
        for (const auto& row : Object("Lists/" + list + "/Rows").Children())
            names.push_back(row->Name());
        return names;
    }
    std::string CounterText(const std::string& name) {
        return Object("Header/" + name).GetComponent<engine::Text>()->GetText();
    }
    ads::SandboxVideoAdNetwork& Ads() { return *rt->Service<ads::VideoAds>().Sandbox(); }
    PlayerData& Record() { return *PlayerData::instance(); }
    // What the store holds, read into a fresh record as the next run of the game would.
    PlayerData& Reloaded() { return PlayerData::Create(); }

    engine::LogCapture log;
    engine::test::TempContent content;
    std::unique_ptr<engine::Runtime> rt;

  private:
    void WriteContent() const;
    static std::string ShopScene(const std::string& catalogue);

    std::filesystem::path dir_;
};

}  // namespace mirewind::test
