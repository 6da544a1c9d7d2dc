#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/RectTransform.h"

namespace mirewind {

class ShopItemListItem;

// One list of the shop screen: rows built from `prefabItem` under `listRoot`, each with a
// refresh callback that brings it up to date with the progress record. Only the open list has
// rows that answer to Refresh; a closed one forgets its callbacks.
class ShopList : public engine::Component {
    MW_REFLECTED(ShopList, engine::Component)
  public:
    engine::Ref<engine::GameObject> prefabItem;
    engine::Ref<engine::RectTransform> listRoot;

    // Rebuilds the rows.
    virtual void Populate() = 0;

    void Open();
    void Close();
    // Calls every row's refresh callback, in the order the rows were built.
    void Refresh();

  protected:
    // Drops every refresh callback and destroys every row under `listRoot` (at the end of the
    // frame, as all destruction is).
    void ClearRows();
    // A new row under `listRoot`, named `name`, keeping the template's own local layout;
    // nullptr (logged) when the template, the root or the row component is missing.
    ShopItemListItem* CreateRow(const std::string& name);
    void AddRefreshCallback(std::function<void()> callback);

  private:
    std::vector<std::function<void()>> m_RefreshCallback;
};

}  // namespace mirewind
