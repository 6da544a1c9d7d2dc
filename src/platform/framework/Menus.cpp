/*
 * Switches menus by name, searching the world anew on each call, so no pointer to a menu is kept
 * here that could outlive it.
 */
#include "platform/framework/Menus.h"

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Menu.h"

namespace mirewind::framework {

Menu* Menus::Find(std::string_view name) const {
    // Menus whose name was left empty would all match an empty name, so it finds none.
    if (name.empty())
        return nullptr;
    for (Menu* menu : runtime_.GetWorld().FindComponents<Menu>(true))
        if (menu->menuName == name)
            return menu;
    return nullptr;
}

bool Menus::TurnOn(std::string_view name) {
    Menu* menu = Find(name);
    if (!menu) {
        engine::Log::Warning("no menu named \"{}\" to turn on", name);
        return false;
    }
    menu->TurnOn();
    return true;
}

bool Menus::TurnOff(std::string_view name) {
    Menu* menu = Find(name);
    if (!menu) {
        engine::Log::Warning("no menu named \"{}\" to turn off", name);
        return false;
    }
    menu->TurnOff();
    return true;
}

}  // namespace mirewind::framework
