/*
 * Turns one menu on or off through the menu service. AssignValues settles the name before Run uses
 * it.
 */
#include "platform/framework/actions/ActionMenu.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Menus.h"

namespace mirewind::framework {

MW_REGISTER(ActionMenu) {
    type.Field("menuName", &ActionMenu::menuName)
        .Field("parameterID", &ActionMenu::parameterID)
        .Field("turnOn", &ActionMenu::turnOn)
        .Step("Menu", "Turn menu on or off", "Shows or hides a menu by its name.");
}

void ActionMenu::AssignValues(const std::vector<ActionParameter>& parameters) {
    resolved_ = AssignString(parameters, parameterID, menuName);
}

float ActionMenu::Run() {
    auto& menus = runtime().Service<Menus>();
    if (turnOn)
        menus.TurnOn(resolved_);
    else
        menus.TurnOff(resolved_);
    // The step returns zero and leaves isRunning alone, so the list does not wait for the menu.
    return 0.0f;
}

}  // namespace mirewind::framework
