/*
 * Brings the screen and the player in line with the chosen view. Run first checks that both stick
 * objects exist, then tells the heads-up display and the player's perks about the switch, and last
 * picks a layout and applies its table row by row. Each row is looked up by object name, first
 * under the root that holds the third-person stick and then in the whole world.
 */
#include "player/ActionSwitchJoystickController.h"

#include <array>
#include <string_view>

#include "core/ACUtil.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Player.h"
#include "platform/framework/PlayerSlot.h"
#include "platform/touch/TouchButton.h"
#include "platform/touch/TouchJoystick.h"
#include "player/PerkManager.h"
#include "stage/GameTimeUI.h"

namespace mirewind {

MW_REGISTER(ActionSwitchJoystickController) {
    type.Field("isFirstperson", &ActionSwitchJoystickController::isFirstperson)
        .Step(framework::Action::kCustomCategory, "Action: SwitchJoyStickControllerr",
              "FirstPerson or ThirdPerson");
}

// The table is built on the first call and shared afterwards. Its size is part of the type: a new
// row needs the 6 raised here and in the header, and a row too few would still compile but leave a
// null control name.
const std::array<ActionSwitchJoystickController::LayoutRow, 6>&
ActionSwitchJoystickController::Layouts() {
    // Which control each layout shows; the first person layout depends on the held item.
    static const std::array<LayoutRow, 6> kRows{{
        {kCameraFirst, true, true, false},
        {kCameraThird, false, false, true},
        {"Action", true, false, false},
        {"Aim", true, false, false},
        {"Reload", true, false, false},
        {"Run", false, false, true},
    }};
    return kRows;
}

// Picks the column for the layout. For "Aim" that is true with the gun and false in the other two
// layouts.
bool ActionSwitchJoystickController::LayoutRow::ShownIn(Layout layout) const {
    switch (layout) {
        case Layout::FirstPersonGun:
            return firstPersonGun;
        case Layout::FirstPersonOther:
            return firstPersonOther;
        case Layout::ThirdPerson:
            return thirdPerson;
    }
    // Reached only by a value outside the enumeration, which hides the control.
    return false;
}

namespace {

// The canvas that carries the sticks is searched first: other menus (the skill check) carry
// buttons of the same names.
engine::GameObject* FindBelow(engine::GameObject& object, std::string_view name) {
    // Depth first, the object itself before its children, so the first match in child order wins
    // when a name occurs twice.
    if (object.Name() == name)
        return &object;
    for (const auto& child : object.Children())
        if (engine::GameObject* found = FindBelow(*child, name))
            return found;
    return nullptr;
}

engine::GameObject* FindControlObject(engine::World& world, engine::GameObject& canvas,
                                      const char* name) {
    if (engine::GameObject* found = FindBelow(canvas, name))
        return found;
    return world.Find(name);
}

// A control object without its control: the layout still switches the controls that are there,
// and the scene's fault is named.
void ShowControl(engine::World& world, engine::GameObject& canvas, const char* name, bool shown) {
    engine::GameObject* object = FindControlObject(world, canvas, name);
    if (!object) {
        engine::Log::Warning("switch joystick controller: no control object \"{}\"", name);
        return;
    }
    // The stick is looked for first; on an object that carries both controls only the stick is
    // switched.
    if (auto* stick = object->GetComponent<touch::TouchJoystick>()) {
        stick->SetVisible(shown);
        return;
    }
    if (auto* button = object->GetComponent<touch::TouchButton>()) {
        button->SetVisible(shown);
        return;
    }
    engine::Log::Warning("switch joystick controller: \"{}\" has no touch control", name);
}

}  // namespace

float ActionSwitchJoystickController::Run() {
    engine::World& world = runtime().GetWorld();
    engine::GameObject* third = world.Find(kCameraThird);
    // Nothing has been changed yet at this point, so a scene that lacks either stick is left
    // untouched.
    if (!third || !world.Find(kCameraFirst))
        return 0.0f;

    if (auto* hud = world.FindComponent<GameTimeUI>())
        hud->OnSwitchPlayer(isFirstperson);

    // The perks are optional: with no current player, or one without a perk manager, the layout is
    // still switched.
    if (framework::Player* player = runtime().Service<framework::PlayerSlot>().Player()) {
        if (auto* perks = player->GetComponent<PerkManager>()) {
            if (isFirstperson)
                perks->OnSwitchPlayerToFirst();
            else
                perks->OnSwitchPlayerToThird();
        }
    }

    // The held item is read at this moment, so the global must already name the new item when the
    // step runs. It has no say in the third-person layout.
    Layout layout = Layout::ThirdPerson;
    if (isFirstperson)
        layout = ACUtil::GetGlobalInt(ACUtil::GVAR_PLAYER_TYPE) == kPlayerTypeGun
                     ? Layout::FirstPersonGun
                     : Layout::FirstPersonOther;
    // Every control is set, shown or hidden, so the result does not depend on the layout before
    // it.
    for (const LayoutRow& row : Layouts())
        ShowControl(world, third->Root(), row.control, row.ShownIn(layout));
    return 0.0f;
}

}  // namespace mirewind
