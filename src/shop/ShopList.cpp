/*
 * Runs one shop list from opening to closing. Open has the derived Populate build the rows before
 * the object is shown, with ClearRows, CreateRow and AddRefreshCallback as its tools. Refresh then
 * calls the callbacks collected on the way, which are the only link from the list to its rows.
 * Close hides the object and drops the callbacks but leaves the row objects in place.
 */
#include "shop/ShopList.h"

#include <memory>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "shop/ShopItemListItem.h"

namespace mirewind {

using engine::GameObject;
using engine::Log;

MW_REGISTER(ShopList) {
    type.Field("prefabItem", &ShopList::prefabItem)
        .Field("listRoot", &ShopList::listRoot)
        .Operation("Populate", &ShopList::Populate)
        .Operation("Open", &ShopList::Open)
        .Operation("Close", &ShopList::Close)
        .Operation("Refresh", &ShopList::Refresh);
}

void ShopList::Open() {
    Populate();
    gameObject().SetActive(true);
}

void ShopList::Close() {
    gameObject().SetActive(false);
    m_RefreshCallback.clear();
}

void ShopList::Refresh() {
    // A callback may reach back into the list; it runs over the callbacks it started with.
    const auto callbacks = m_RefreshCallback;
    for (const auto& callback : callbacks)
        callback();
}

void ShopList::ClearRows() {
    // Comes before the early return, so the callbacks go even when there is no root or world to
    // destroy rows in.
    m_RefreshCallback.clear();
    engine::RectTransform* root = listRoot.Get();
    engine::World* world = gameObject().GetWorld();
    if (!root || !world)
        return;
    const auto rows = root->gameObject().Children();
    for (const auto& row : rows)
        world->Destroy(*row);
}

ShopItemListItem* ShopList::CreateRow(const std::string& name) {
    GameObject* prefab = prefabItem.Get();
    engine::RectTransform* root = listRoot.Get();
    engine::World* world = gameObject().GetWorld();
    if (!prefab || !root || !world) {
        Log::Warning("{} \"{}\": no row template or no list root; the row \"{}\" is not shown",
                     Type().Name(), gameObject().Path(), name);
        return nullptr;
    }
    GameObject& row = world->Instantiate(*prefab, &root->gameObject());
    row.SetName(name);
    auto* item = row.GetComponent<ShopItemListItem>();
    if (!item) {
        Log::Warning("{} \"{}\": the row template \"{}\" has no ShopItemListItem", Type().Name(),
                     gameObject().Path(), prefab->Name());
        // The instance already hangs under the list root, so it has to be removed again; `item` is
        // null here, and the caller gets nullptr as for a missing template.
        world->Destroy(row);
    }
    return item;
}

void ShopList::AddRefreshCallback(std::function<void()> callback) {
    m_RefreshCallback.push_back(std::move(callback));
}

}  // namespace mirewind
