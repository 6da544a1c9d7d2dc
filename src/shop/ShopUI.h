#pragma once

#include <memory>
#include <string>

#include "platform/ads/ShowResult.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/ActionListAsset.h"
#include "platform/runner/ConsumableDatabase.h"
#include "shop/ShopItemList.h"
#include "shop/ShopList.h"

namespace mirewind {

// The shop screen: spends the progress record's coins and premium coins, shows both every
// frame, switches between its lists (one open at a time) and pays coins for a rewarded video.
class ShopUI : public engine::Component {
    MW_REFLECTED(ShopUI, engine::Component)
  public:
    static constexpr int k_AdRewardCoins = 100;
    static constexpr const char* kRewardedPlacement = "rewardedVideo";

    // Run when the shop is closed; it decides where the player goes.
    std::shared_ptr<framework::ActionListAsset> actionList;
    std::shared_ptr<runner::ConsumableDatabase> consumableDatabase;
    engine::Ref<ShopItemList> itemList;
    engine::Ref<ShopList> characterList;
    engine::Ref<ShopList> accessoriesList;
    engine::Ref<ShopList> themeList;
    engine::Ref<engine::Text> coinCounter;
    engine::Ref<engine::Text> premiumCounter;
    engine::Ref<engine::Button> cheatButton;

    void OpenItemList();
    void OpenCharacterList();
    void OpenThemeList();
    void OpenAccessoriesList();
    void LoadScene(std::string scene);
    void CloseScene();
    void CheatCoin();
    void ShowRewardedAd();

    // Pays into the record itself, not through the screen: a video may end after the player
    // has left the shop, and the coins are still theirs.
    static void HandleShowResult(ads::ShowResult result);

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;

  private:
    void Open(ShopList* list, const char* which);

    engine::Ref<ShopList> m_OpenList;
};

}  // namespace mirewind
