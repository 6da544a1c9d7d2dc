/*
 * Ties the shop screen to the progress record and to the services that load scenes, run action
 * lists and show videos. The first enable creates the record, loads the catalogue and then opens
 * the item list, because the rows are built from the catalogue and read the record. The list
 * operations all go through Open, which keeps m_OpenList on the list to close at the next switch.
 * The counters read the record on each frame, so a purchase or a reward shows up without being
 * announced.
 */
#include "shop/ShopUI.h"

#include <limits>
#include <utility>

#include "core/PlayerData.h"
#include "platform/ads/VideoAds.h"
#include "platform/engine/Log.h"
#include "platform/engine/NumberFormat.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ActionRunner.h"

namespace mirewind {

using engine::Log;

MW_REGISTER(ShopUI) {
    type.Field("actionList", &ShopUI::actionList)
        .Field("consumableDatabase", &ShopUI::consumableDatabase)
        .Field("itemList", &ShopUI::itemList)
        .Field("characterList", &ShopUI::characterList)
        .Field("accessoriesList", &ShopUI::accessoriesList)
        .Field("themeList", &ShopUI::themeList)
        .Field("coinCounter", &ShopUI::coinCounter)
        .Field("premiumCounter", &ShopUI::premiumCounter)
        .Field("cheatButton", &ShopUI::cheatButton)
        .Operation("OpenItemList", &ShopUI::OpenItemList)
        .Operation("OpenCharacterList", &ShopUI::OpenCharacterList)
        .Operation("OpenThemeList", &ShopUI::OpenThemeList)
        .Operation("OpenAccessoriesList", &ShopUI::OpenAccessoriesList)
        .Operation("LoadScene", &ShopUI::LoadScene)
        .Operation("CloseScene", &ShopUI::CloseScene)
        .Operation("CheatCoin", &ShopUI::CheatCoin)
        .Operation("ShowRewardedAd", &ShopUI::ShowRewardedAd);
}

void ShopUI::OnFirstEnabled() {
    PlayerData::Create();
    if (consumableDatabase)
        consumableDatabase->Load();
    else
        Log::Warning("ShopUI \"{}\": no consumable catalogue; nothing is on sale",
                     gameObject().Path());
    if (engine::Button* button = cheatButton.Get())
        button->SetInteractable(false);
    // With no item list set, nothing opens here, and the first switch to another list finds
    // nothing to close.
    m_OpenList = itemList;
    if (ShopList* list = m_OpenList.Get())
        list->Open();
}

void ShopUI::OnFrame() {
    const PlayerData* record = PlayerData::instance();
    if (!record)
        return;
    if (engine::Text* text = coinCounter.Get())
        text->SetText(engine::NumberFormat::Grouped(record->coins));
    if (engine::Text* text = premiumCounter.Get())
        text->SetText(engine::NumberFormat::Grouped(record->premium));
}

void ShopUI::Open(ShopList* list, const char* which) {
    // Checked before the open list is closed, since otherwise a missing list would leave the
    // screen empty.
    if (!list) {
        Log::Warning("ShopUI \"{}\": no {}; the open list stays open", gameObject().Path(), which);
        return;
    }
    // Closing comes before opening because both may be the same list: asked for again, it is
    // closed and reopened, whereas the other order would leave it closed.
    if (ShopList* open = m_OpenList.Get())
        open->Close();
    list->Open();
    m_OpenList = engine::Ref<ShopList>(list);
}

void ShopUI::OpenItemList() {
    Open(itemList.Get(), "item list");
}

void ShopUI::OpenCharacterList() {
    Open(characterList.Get(), "character list");
}

void ShopUI::OpenThemeList() {
    Open(themeList.Get(), "theme list");
}

void ShopUI::OpenAccessoriesList() {
    Open(accessoriesList.Get(), "accessories list");
}

void ShopUI::LoadScene(std::string scene) {
    runtime().Scenes().LoadScene(std::move(scene));
}

void ShopUI::CloseScene() {
    if (!actionList) {
        Log::Warning("ShopUI \"{}\": no action list to close the shop with", gameObject().Path());
        return;
    }
    runtime().Service<framework::ActionRunner>().Run(*actionList);
}

void ShopUI::CheatCoin() {}

void ShopUI::ShowRewardedAd() {
    ads::VideoAdNetwork& network = runtime().Service<ads::VideoAds>().Network();
    // With no video ready the press has no effect; no coins are paid and nothing is queued for
    // later.
    if (!network.IsReady(kRewardedPlacement))
        return;
    network.Show(kRewardedPlacement, ads::ShowOptions{&ShopUI::HandleShowResult});
}

void ShopUI::HandleShowResult(ads::ShowResult result) {
    // Failed and Skipped return before the record is touched, so just a video watched to the end
    // pays.
    switch (result) {
        case ads::ShowResult::Failed:
            Log::Error("The ad failed to be shown.");
            return;
        case ads::ShowResult::Skipped:
            Log::Info("The ad was skipped before reaching the end.");
            return;
        case ads::ShowResult::Finished:
            break;
    }
    Log::Info("The ad was successfully shown.");
    PlayerData* record = PlayerData::instance();
    if (!record)
        return;
    // A stored balance is outside input; a reward must not wrap it round to a debt.
    constexpr int kMax = std::numeric_limits<int>::max();
    // Compares against the maximum less the reward, so the check itself cannot overflow. With a
    // 32-bit int and a reward of 100, a balance of 500 becomes 600, while 2147483600 is above
    // 2147483547 and becomes 2147483647.
    record->coins = record->coins > kMax - k_AdRewardCoins ? kMax : record->coins + k_AdRewardCoins;
    record->Save();
}

}  // namespace mirewind
