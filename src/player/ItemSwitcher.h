#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/animation/AnimationPlayer.h"
#include "platform/horror/FirstPersonController.h"
#include "platform/horror/ItemSelector.h"

namespace mirewind {

// The items the first-person player can hold, one (or none) out at a time. Items come out and
// go away by messages to their objects; an item that is out finishes putting itself away
// before the next one comes out. The held item follows the player-type global, and every
// change of it switches the touch controls to the first-person layout for that item.
class ItemSwitcher : public engine::Component, public horror::ItemSelector {
    MW_REFLECTED(ItemSwitcher, engine::Component)
  public:
    std::vector<engine::Ref<engine::GameObject>> ItemList;
    // -1: none out.
    int currentItem = -1;
    bool selectCurrItem = false;
    engine::Ref<engine::AnimationPlayer> WallDetectAnim;
    std::string HideAnim;
    std::string ShowAnim;

    void selectItem(int id) override;
    void DeselectItems();
    void SelectItem();
    engine::Routine SwitchItem();
    bool CheckActiveItem() const;
    void SetItemSwitcher(int switchID) override;
    void Ladder(bool onLadder);

    bool Switching() const { return switchItem; }
    bool OnLadder() const { return ladder; }

  protected:
    void OnEnabled() override;
    void OnFirstEnabled() override;
    void OnFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;

  private:
    // The item object at `id`, or nullptr after a warning naming `what` was asked.
    engine::GameObject* Item(int id, const char* what) const;
    bool ItemActive(int id) const;
    void Send(int id, const char* message, const engine::Value& argument = {}) const;
    void Unhook();

    bool ladder = false;
    bool switchItem = false;
    int newItem = -1;
    // A player-type value that names no item: refused once, not again every frame.
    std::optional<int> refused_;
    engine::Ref<horror::FirstPersonController> controller_;
    int ladderListener_ = 0;
};

}  // namespace mirewind
