/*
 * Writes one shop entry into the widgets of its row. Fill sets the name, prices and pictures,
 * while ShowCount and ShowCost bring the changing parts up to date with what the player owns and
 * can pay. Each widget is looked up through its reference right before use, so a row without it
 * still fills the rest.
 */
#include "shop/ShopItemListItem.h"

#include "platform/engine/Color.h"
#include "platform/engine/Registry.h"

namespace mirewind {

using engine::Color;

MW_REGISTER(ShopItemListItem) {
    type.Field("icon", &ShopItemListItem::icon)
        .Field("nameText", &ShopItemListItem::nameText)
        .Field("pricetext", &ShopItemListItem::pricetext)
        .Field("premiumText", &ShopItemListItem::premiumText)
        .Field("buyButton", &ShopItemListItem::buyButton)
        .Field("countText", &ShopItemListItem::countText)
        .Field("buyButtonSprite", &ShopItemListItem::buyButtonSprite)
        .Field("disabledButtonSprite", &ShopItemListItem::disabledButtonSprite);
}

void ShopItemListItem::Fill(const std::string& name, int price, int premiumPrice,
                            const std::shared_ptr<engine::Sprite>& picture) {
    if (engine::Button* button = buyButton.Get())
        if (engine::Image* image = button->image.Get())
            image->SetSprite(buyButtonSprite);
    if (engine::Text* text = nameText.Get())
        text->SetText(name);
    if (engine::Text* text = pricetext.Get())
        text->SetText(std::to_string(price));
    if (engine::Text* text = premiumText.Get()) {
        engine::GameObject& owner = text->gameObject();
        // A text without a parent object is itself the whole display, so it is switched directly.
        engine::GameObject& display = owner.Parent() ? *owner.Parent() : owner;
        display.SetActive(premiumPrice > 0);
        // A hidden display keeps its old number, which cannot be seen.
        if (premiumPrice > 0)
            text->SetText(std::to_string(premiumPrice));
    }
    if (engine::Image* image = icon.Get())
        image->SetSprite(picture);
    if (engine::Text* text = countText.Get())
        text->gameObject().SetActive(true);
}

void ShopItemListItem::ShowCount(int owned) {
    if (engine::Text* text = countText.Get())
        text->SetText(std::to_string(owned));
}

void ShopItemListItem::ShowCost(int price, int premiumPrice, int coins, int premium) {
    // The comparison is strict, so an exact balance is enough: 50 coins pay a price of 50, while
    // 49 turn it red.
    const bool coinsShort = coins < price;
    const bool premiumShort = premium < premiumPrice;
    if (coinsShort || premiumShort)
        DisableBuyButton();
    // The colour is set in both cases, so a price marked red earlier turns black again once the
    // balance covers it.
    if (engine::Text* text = pricetext.Get())
        text->SetColor(coinsShort ? Color::Red() : Color::Black());
    if (engine::Text* text = premiumText.Get())
        text->SetColor(premiumShort ? Color::Red() : Color::Black());
}

void ShopItemListItem::DisableBuyButton() {
    if (engine::Button* button = buyButton.Get())
        button->SetInteractable(false);
}

}  // namespace mirewind
