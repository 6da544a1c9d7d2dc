/*
 * Keeps one item of ItemList out and changes it on request or when the player-type global changes.
 * OnFrame polls the global and calls selectItem, which checks the index and then either brings the
 * item out at once or starts a routine that first waits for the old one to go. These paths share
 * currentItem, newItem and switchItem. Enabling registers with the item selection and listens for
 * ladders; disabling or destroying undoes both.
 */
#include "player/ItemSwitcher.h"

#include "core/ACUtil.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/horror/ItemSelection.h"
#include "platform/horror/ItemState.h"
#include "player/ActionSwitchJoystickController.h"

namespace mirewind {

MW_REGISTER(ItemSwitcher) {
    type.Field("ItemList", &ItemSwitcher::ItemList)
        .Field("currentItem", &ItemSwitcher::currentItem)
        .Field("selectCurrItem", &ItemSwitcher::selectCurrItem)
        .Field("WallDetectAnim", &ItemSwitcher::WallDetectAnim)
        .Field("HideAnim", &ItemSwitcher::HideAnim)
        .Field("ShowAnim", &ItemSwitcher::ShowAnim)
        .Operation("selectItem", &ItemSwitcher::selectItem)
        .Operation("DeselectItems", &ItemSwitcher::DeselectItems)
        .Operation("SetItemSwitcher", &ItemSwitcher::SetItemSwitcher)
        .Operation("Ladder", &ItemSwitcher::Ladder);
}

void ItemSwitcher::OnEnabled() {
    runtime().Service<horror::ItemSelection>().Register(*this);
    // A controller already held means the listener is in place, and adding another would report
    // each ladder change twice.
    if (controller_)
        return;
    // Parents are tried before children. Without a controller the items still work, but no ladder
    // change is reported here.
    auto* controller = gameObject().GetComponentInParent<horror::FirstPersonController>();
    if (!controller)
        controller = gameObject().GetComponentInChildren<horror::FirstPersonController>();
    if (!controller)
        return;
    controller_ = controller;
    ladderListener_ = controller->AddLadderListener([this](bool onLadder) { Ladder(onLadder); });
}

void ItemSwitcher::OnFirstEnabled() {
    // Taking the global over at once means OnFrame sees no change on the first frame, so the item
    // comes out at the start only if selectCurrItem is set.
    currentItem = ACUtil::GetGlobalInt(ACUtil::GVAR_PLAYER_TYPE);
    if (currentItem != -1 && selectCurrItem)
        selectItem(currentItem);
}

void ItemSwitcher::OnFrame() {
    // While the routine waits, currentItem still names the old item, so comparing now would start
    // the same switch again.
    if (switchItem)
        return;
    const int wanted = ACUtil::GetGlobalInt(ACUtil::GVAR_PLAYER_TYPE);
    if (wanted == currentItem || refused_ == wanted)
        return;
    // -1 is let through unchecked, because it asks for empty hands and names no object.
    if (wanted != -1 && !Item(wanted, "the player type")) {
        refused_ = wanted;
        return;
    }
    // Once a usable change arrives the refusal is forgotten, so the same bad value would be warned
    // about again later.
    refused_.reset();
    selectItem(wanted);
    // The step is run directly, without an action list. It reads the same global by itself, so the
    // gun or the plain first-person layout follows from the value just selected.
    ActionSwitchJoystickController layout;
    layout.isFirstperson = true;
    layout.Run();
}

void ItemSwitcher::OnDisabled() {
    Unhook();
}

void ItemSwitcher::OnDestroyed() {
    Unhook();
}

// Runs on disabling and again on destruction. Clearing the controller and the listener number
// keeps the second pass from removing the listener twice.
void ItemSwitcher::Unhook() {
    if (HasRuntime())
        runtime().Service<horror::ItemSelection>().Unregister(*this);
    if (auto* controller = controller_.Get())
        controller->RemoveLadderListener(ladderListener_);
    controller_.Reset();
    ladderListener_ = 0;
}

void ItemSwitcher::selectItem(int id) {
    if (id == -1) {
        DeselectItems();
        return;
    }
    if (!Item(id, "a selection"))
        return;
    newItem = id;
    // An item still active has to put itself away first, which takes time and so needs the
    // routine. With nothing active the new item comes out within this call.
    if (CheckActiveItem())
        StartRoutine(SwitchItem(), "SwitchItem");
    else
        SelectItem();
}

void ItemSwitcher::DeselectItems() {
    if (currentItem == -1) {
        engine::Log::Warning("{}: no item is out to put away", gameObject().Path());
        return;
    }
    // Sent before currentItem is cleared, since the index is needed to reach the item.
    Send(currentItem, "Deselect");
    currentItem = -1;
    switchItem = false;
}

void ItemSwitcher::SelectItem() {
    Send(newItem, "Select");
    currentItem = newItem;
    switchItem = false;
}

engine::Routine ItemSwitcher::SwitchItem() {
    switchItem = true;
    if (currentItem != -1) {
        // A copy, so that the wait keeps watching the item that was told to go even if currentItem
        // changes meanwhile.
        const int going = currentItem;
        Send(going, "Deselect");
        // ItemActive is also false for a lost object or one without an ItemState, so such an item
        // cannot hold up the switch for good.
        co_await engine::Wait::until([this, going] { return !ItemActive(going); });
    }
    Send(newItem, "Select");
    currentItem = newItem;
    switchItem = false;
    co_await engine::Wait::frame();
}

// Asks the listed items for their own state and does not rely on currentItem.
bool ItemSwitcher::CheckActiveItem() const {
    for (size_t i = 0; i < ItemList.size(); ++i)
        if (ItemActive(static_cast<int>(i)))
            return true;
    return false;
}

void ItemSwitcher::SetItemSwitcher(int switchID) {
    if (!Item(switchID, "a restore"))
        return;
    // A restore uses its own message and sets the index directly, with no Deselect and no waiting.
    Send(switchID, "LoaderSetItemEnabled");
    currentItem = switchID;
}

// The ladder flag lets only changes through. With an item out, the reports true, true, false send
// "WallHit" twice: once with true, once with false.
void ItemSwitcher::Ladder(bool onLadder) {
    if (currentItem == -1)
        return;
    if (onLadder && !ladder) {
        engine::Log::Info("On Ladder");
        if (auto* hands = WallDetectAnim.Get())
            hands->Play(HideAnim);
        Send(currentItem, "WallHit", true);
        ladder = true;
    } else if (!onLadder && ladder) {
        engine::Log::Info("On Ladder False");
        if (auto* hands = WallDetectAnim.Get())
            hands->Play(ShowAnim);
        Send(currentItem, "WallHit", false);
        ladder = false;
    }
}

engine::GameObject* ItemSwitcher::Item(int id, const char* what) const {
    // With three items in the list, 0 to 2 pass; -1 and 3 give the warning and nullptr.
    if (id < 0 || static_cast<size_t>(id) >= ItemList.size()) {
        engine::Log::Warning("{}: {} asks for item {}, but the item list has {} items",
                             gameObject().Path(), what, id, ItemList.size());
        return nullptr;
    }
    engine::GameObject* item = ItemList[static_cast<size_t>(id)].Get();
    if (!item)
        engine::Log::Warning("{}: {} asks for item {}, which has no object", gameObject().Path(),
                             what, id);
    return item;
}

// Unlike Item it gives no warning, as the routine's wait asks it again and again.
bool ItemSwitcher::ItemActive(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= ItemList.size())
        return false;
    engine::GameObject* item = ItemList[static_cast<size_t>(id)].Get();
    const auto* state = item ? item->GetComponent<horror::ItemState>() : nullptr;
    return state && state->IsActive();
}

// A bad index or a lost object drops the message silently, and an item that does not handle the
// message is no error.
void ItemSwitcher::Send(int id, const char* message, const engine::Value& argument) const {
    if (id < 0 || static_cast<size_t>(id) >= ItemList.size())
        return;
    if (engine::GameObject* item = ItemList[static_cast<size_t>(id)].Get())
        item->SendMessage(message, argument, engine::SendOptions::DontRequireReceiver);
}

}  // namespace mirewind
