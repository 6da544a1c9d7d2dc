#pragma once

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Sprite.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

// One row of a shop list: what the entry is, what it costs, how many the player owns, and
// the button that buys one. Any part the template leaves out is simply not shown.
class ShopItemListItem : public engine::Component {
    MW_REFLECTED(ShopItemListItem, engine::Component)
  public:
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Text> nameText;
    engine::Ref<engine::Text> pricetext;
    // Its parent object holds the whole premium price display, shown only for a premium price.
    engine::Ref<engine::Text> premiumText;
    engine::Ref<engine::Button> buyButton;
    engine::Ref<engine::Text> countText;
    std::shared_ptr<engine::Sprite> buyButtonSprite;
    // For artwork that draws disabled buttons itself; nothing here swaps it in.
    std::shared_ptr<engine::Sprite> disabledButtonSprite;

    // Fills the row for an entry; a premium price of 0 or less hides the premium display.
    void Fill(const std::string& name, int price, int premiumPrice,
              const std::shared_ptr<engine::Sprite>& picture);
    void ShowCount(int owned);
    // Marks each price the player cannot pay in red (else black) and disables the buy button
    // when either cannot be paid. It never enables the button again.
    void ShowCost(int price, int premiumPrice, int coins, int premium);
    void DisableBuyButton();
};

}  // namespace mirewind
