/*
 * Hides a piece of interface by disabling the components under its root, and shows it by enabling
 * those same ones again. TurnOff records in turnedOff_ what it disabled, and TurnOn uses that list
 * up.
 */
#include "platform/framework/Menu.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/ui/RectTransform.h"

namespace mirewind::framework {

MW_REGISTER(Menu) {
    type.Field("menuName", &Menu::menuName)
        .Field("canvas", &Menu::canvas)
        .Field("startsOn", &Menu::startsOn)
        .Operation("TurnOn", &Menu::TurnOn)
        .Operation("TurnOff", &Menu::TurnOff);
}

engine::Canvas* Menu::GetCanvas() const {
    if (engine::Canvas* set = canvas.Get())
        return set;
    return GetComponent<engine::Canvas>();
}

engine::GameObject& Menu::Root() const {
    engine::Canvas* c = GetCanvas();
    return c ? c->gameObject() : gameObject();
}

void Menu::OnCreated() {
    // A menu turned on or off before it came into the world keeps that.
    if (!startsOn && !switched_)
        TurnOff();
}

void Menu::TurnOff() {
    // Set even when nothing changes: TurnOn on a new menu returns early below, yet must keep
    // OnCreated from turning it off.
    switched_ = true;
    // A second pass would clear the list and find those components already disabled, so TurnOn
    // could not bring them back.
    if (!on_)
        return;
    on_ = false;
    turnedOff_.clear();
    // Menus keep working while hidden, and a layout rectangle is not something that shows.
    for (engine::Component* c : Root().GetComponentsInChildren<engine::Component>(true)) {
        if (!c->Enabled() || c->Type().IsA(Menu::StaticType()) ||
            c->Type().IsA(engine::RectTransform::StaticType()))
            continue;
        // Weak handles let a component be destroyed while the menu is off; TurnOn then skips it.
        turnedOff_.push_back(c->weak_from_this());
        c->SetEnabled(false);
    }
}

void Menu::TurnOn() {
    switched_ = true;
    if (on_)
        return;
    on_ = true;
    // Taken out first, so that a component which turns the menu off again as it is enabled fills a
    // new list, not the one being walked.
    auto turnedOff = std::move(turnedOff_);
    turnedOff_.clear();
    for (const auto& weak : turnedOff)
        if (auto c = weak.lock(); c && !c->IsDestroyed())
            c->SetEnabled(true);
}

}  // namespace mirewind::framework
