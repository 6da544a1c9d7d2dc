#include "platform/framework/Services.h"

#include "platform/engine/Runtime.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/ConstantIds.h"
#include "platform/framework/FrameworkSettings.h"
#include "platform/framework/InputFunctions.h"
#include "platform/framework/Languages.h"
#include "platform/framework/MainCamera.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Player.h"
#include "platform/framework/QuickTimeEvents.h"
#include "platform/framework/SaveSystem.h"
#include "platform/framework/SceneChanger.h"
#include "platform/framework/StateHandler.h"
#include "platform/framework/Variables.h"

namespace mirewind::framework {

Services& Services::Get() {
    return engine::Runtime::Current().Service<Services>();
}

StateHandler& Services::State() {
    return runtime_.Service<StateHandler>();
}

framework::SceneChanger& Services::SceneChanger() {
    return runtime_.Service<framework::SceneChanger>();
}

framework::Menus& Services::Menus() {
    return runtime_.Service<framework::Menus>();
}

FrameworkSettings& Services::Settings() {
    return runtime_.Service<FrameworkSettings>();
}

framework::ConstantIds& Services::ConstantIds() {
    return runtime_.Service<framework::ConstantIds>();
}

framework::Variables& Services::Variables() {
    return runtime_.Service<framework::Variables>();
}

framework::Languages& Services::Languages() {
    return runtime_.Service<framework::Languages>();
}

SaveSystem& Services::Saves() {
    return runtime_.Service<SaveSystem>();
}

ActionRunner& Services::Runner() {
    return runtime_.Service<ActionRunner>();
}

framework::QuickTimeEvents& Services::QuickTimeEvents() {
    return runtime_.Service<framework::QuickTimeEvents>();
}

InputFunctions& Services::Input() {
    return runtime_.Service<InputFunctions>();
}

framework::MainCamera* Services::MainCamera() {
    engine::GameObject* tagged = runtime_.GetWorld().FindWithTag(framework::MainCamera::kTag);
    return tagged ? tagged->GetComponent<framework::MainCamera>() : nullptr;
}

framework::Player* Services::Player() {
    if (framework::Player* player = player_.Get())
        return player;
    if (engine::GameObject* tagged = runtime_.GetWorld().FindWithTag(framework::Player::kTag))
        return tagged->GetComponent<framework::Player>();
    return nullptr;
}

void Services::SetPlayer(framework::Player* player) {
    player_ = engine::Ref<framework::Player>(player);
}

void Services::ForgetPlayer(const framework::Player& player) {
    if (player_.Weak().lock().get() == &player)
        player_.Reset();
}

}  // namespace mirewind::framework
