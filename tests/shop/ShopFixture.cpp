/*
 * Supplies the shop tests with their content as JSON: the assets, a template for one row, the shop
 * scene and a second scene to leave for. The parts refer to each other by name or by path, and the
 * fixture's helpers look objects up by the same paths, so a name has to be changed everywhere at
 * once.
 */
#include "shop/ShopFixture.h"

namespace mirewind::test {

// Called by the fixture's constructor, before a runtime exists. The shop scene is not written here
// because it depends on the catalogue that a test passes to Start.
void ShopTest::WriteContent() const {
    // Two catalogues are offered, one with all four consumables and one without the extra life;
    // Start takes either name. Only the magnet and the extra life have an icon.
    content.Assets("ShopTest", R"([
        {"type": "Sprite", "name": "BuySprite"},
        {"type": "Sprite", "name": "GreySprite"},
        {"type": "Sprite", "name": "MagnetIcon"},
        {"type": "Sprite", "name": "LifeIcon"},
        {"type": "CoinMagnet", "name": "Magnet", "icon": "MagnetIcon"},
        {"type": "Score2Multiplier", "name": "Multiplier"},
        {"type": "Invincibility", "name": "Shield"},
        {"type": "ExtraLife", "name": "Life", "icon": "LifeIcon"},
        {"type": "ConsumableDatabase", "name": "Everything",
         "consumbales": ["Life", "Shield", "Multiplier", "Magnet"]},
        {"type": "ConsumableDatabase", "name": "NoExtraLife",
         "consumbales": ["Magnet", "Multiplier", "Shield"]},
        {"type": "ActionListAsset", "name": "Leave",
         "actions": [{"type": "ActionChangeScene", "sceneName": "Elsewhere"}]}])");
    // The component's fields are paths inside the row. The count starts hidden and the button
    // starts grey, so a visible count or the other sprite must have been set by code.
    content.Template("Row", R"({
        "name": "Row",
        "components": [{"type": "ShopItemListItem", "icon": "Icon", "nameText": "Name",
                        "pricetext": "Price", "premiumText": "Premium/Amount",
                        "buyButton": "Buy", "countText": "Count",
                        "buyButtonSprite": "BuySprite", "disabledButtonSprite": "GreySprite"}],
        "children": [
            {"name": "Icon", "components": [{"type": "Image"}]},
            {"name": "Name", "components": [{"type": "Text"}]},
            {"name": "Price", "components": [{"type": "Text"}]},
            {"name": "Premium", "children": [{"name": "Amount", "components": [{"type": "Text"}]}]},
            {"name": "Count", "active": false, "components": [{"type": "Text"}]},
            {"name": "Buy", "components": [{"type": "Image", "sprite": "GreySprite"},
                                           {"type": "Button", "image": "Buy"}]}]})");
    // The target of the Leave action list. It has no Canvas, so the shop's objects cannot be found
    // in it.
    content.Scene("Elsewhere", R"({"objects": [{"name": "Marker"}]})");
}

// The name is pasted between two raw strings that already hold its quotation marks, so it is
// passed bare: Everything becomes "Everything". A quotation mark inside the name would break the
// JSON.
std::string ShopTest::ShopScene(const std::string& catalogue) {
    // Both lists start inactive and are shown through the ShopUI. The order of the character
    // entries matters: tests buy entries 1 and 2 by index and expect errors that name entries 3, 4
    // and 5. New entries therefore belong at the end.
    return R"({"objects": [{
        "name": "Canvas",
        "components": [{"type": "ShopUI", "actionList": "Leave", "consumableDatabase": ")" +
           catalogue + R"(",
            "itemList": "Canvas/Lists/Items", "characterList": "Canvas/Lists/Characters",
            "coinCounter": "Canvas/Header/Coins", "premiumCounter": "Canvas/Header/Premium",
            "cheatButton": "Canvas/Header/Cheat"}],
        "children": [
            {"name": "Header", "children": [
                {"name": "Coins", "components": [{"type": "Text"}]},
                {"name": "Premium", "components": [{"type": "Text"}]},
                {"name": "Cheat", "components": [{"type": "Button"}]}]},
            {"name": "Lists", "children": [
                {"name": "Items", "active": false,
                 "components": [{"type": "ShopItemList", "prefabItem": {"template": "Row"},
                                 "listRoot": "Canvas/Lists/Items/Rows"},
                                {"type": "RectTransform"}],
                 "children": [{"name": "Rows", "components": [{"type": "RectTransform"}]}]},
                {"name": "Characters", "active": false,
                 "components": [{"type": "ShopCatalogueList", "recordList": "characters",
                                 "prefabItem": {"template": "Row"},
                                 "listRoot": "Canvas/Lists/Characters/Rows",
                                 "entries": [
                                     {"name": "Davev Eve"},
                                     {"name": "Mira Holt", "price": 5000},
                                     {"name": "Nell Crane", "price": 2000, "premiumCost": 10},
                                     {"name": "Ann, Bo", "price": 10},
                                     {"name": ""},
                                     {"name": "Cheap", "price": -100}]}],
                 "children": [{"name": "Rows", "components": [{"type": "RectTransform"}]}]}]}]}]})";
}

}  // namespace mirewind::test
