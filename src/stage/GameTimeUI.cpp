/*
 * Keeps the player's lives, shows them with the stock counters, and starts the cutscene that
 * follows the loss of the last life. The entrance works out the base life and stores it in a
 * global; a stage starts from that global and takes over the extra lives won beforehand, so the
 * entrance has to come first. During play the counts live in this component, and damage uses up
 * extra lives before base lives. OnFrame redraws the texts from these counts and the global
 * variables while isUpdate is set.
 */
#include "stage/GameTimeUI.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/ACUtil.h"
#include "core/TextFormat.h"
#include "platform/controller/RunAbility.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ActionParameter.h"
#include "platform/framework/Player.h"
#include "platform/framework/PlayerSlot.h"
#include "platform/framework/SceneChanger.h"
#include "platform/framework/Variables.h"
#include "rewards/AdsUtil.h"

namespace mirewind {

namespace {

using engine::Log;

constexpr const char* kStageScene = "MainStage";

// Upper kill count of each band, with what the band pays; past the last band, the top prize.
struct RewardBand {
    int upTo;
    GameTimeUI::KillReward reward;
};
// The bands must stay in ascending order, because RewardForKills takes the first one whose bound
// is not below the count. Bounds are inclusive: 7 kills take {0, 20}, 8 take {1, 30}, and 101 pass
// every band and take kTopReward.
constexpr std::array<RewardBand, 9> kRewardBands{{
    {0, {0, 0}},
    {7, {0, 20}},
    {10, {1, 30}},
    {15, {3, 50}},
    {20, {4, 100}},
    {30, {5, 150}},
    {50, {7, 200}},
    {70, {10, 500}},
    {100, {15, 500}},
}};
constexpr GameTimeUI::KillReward kTopReward{20, 1000};

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get())
        o->SetActive(shown);
}

// The picture only: an image may sit on an object that carries more of the display.
void SetShown(const engine::Ref<engine::Image>& image, bool shown) {
    if (engine::Image* i = image.Get())
        i->SetEnabled(shown);
}

}  // namespace

MW_REGISTER(GameTimeUI) {
    // The heads-up values a view shows.
    type.Shows("hud", "none")
        .State("lives", &GameTimeUI::Life)
        .State("extraLives", &GameTimeUI::ExtraLife)
        .State("spareAmmo", &GameTimeUI::SpareAmmo);
    type.Field("timeText", &GameTimeUI::timeText)
        .Field("exText", &GameTimeUI::exText)
        .Field("ShootingResult", &GameTimeUI::ShootingResult)
        .Field("continueCutscene", &GameTimeUI::continueCutscene)
        .Field("staminaValue", &GameTimeUI::staminaValue)
        .Field("staminaBase", &GameTimeUI::staminaBase)
        .Field("baseLifeImage", &GameTimeUI::baseLifeImage)
        .Field("isEntrance", &GameTimeUI::isEntrance)
        .Field("stageInfo", &GameTimeUI::stageInfo)
        .Field("inventory", &GameTimeUI::inventory)
        .Field("soulText", &GameTimeUI::soulText)
        .Field("ammoStageText", &GameTimeUI::ammoStageText)
        .Field("coinText", &GameTimeUI::coinText)
        .Field("premiumText", &GameTimeUI::premiumText)
        .Field("ammoEntranceText", &GameTimeUI::ammoEntranceText)
        .Field("exLifeText", &GameTimeUI::exLifeText)
        .Field("debugText", &GameTimeUI::debugText)
        .Operation("InitBaseLife", &GameTimeUI::InitBaseLife)
        .Operation("isExStage", &GameTimeUI::isExStage)
        .Operation("RecoveryPlayerLife", &GameTimeUI::RecoveryPlayerLife)
        .Operation("IncreasePlayerExLife", &GameTimeUI::IncreasePlayerExLife)
        .Operation("PurchaseBaseLifePowerUp", &GameTimeUI::PurchaseBaseLifePowerUp)
        .Operation("OnSwitchPlayer", &GameTimeUI::OnSwitchPlayer)
        .Operation("OnChangeStamina", &GameTimeUI::OnChangeStamina)
        .Operation("addGameExtraLife", &GameTimeUI::addGameExtraLife)
        .Operation("playerDamage", &GameTimeUI::playerDamage)
        .Operation("killedEnemy", &GameTimeUI::killedEnemy)
        .Operation("ToggleClockOptions", &GameTimeUI::ToggleClockOptions)
        .Operation("SetCanIncreaseClock", &GameTimeUI::SetCanIncreaseClock)
        .Operation("SetCanDecreaseClock", &GameTimeUI::SetCanDecreaseClock)
        .Operation("PutExLife", &GameTimeUI::PutExLife);
}

// A count of 0 or less lands in the first band, which pays nothing.
GameTimeUI::KillReward GameTimeUI::RewardForKills(int killedCount) {
    for (const RewardBand& band : kRewardBands)
        if (killedCount <= band.upTo)
            return band.reward;
    return kTopReward;
}

// Builds the message for the player in Japanese: the kill count on the first line, then the teddy
// bears and the bullets. The numbers come from the same reward that is handed to the cutscene, so
// the text and the payout agree.
std::string GameTimeUI::ShootingResultText(int killedCount, const KillReward& reward) {
    return "君が倒した数は" + TextFormat::Plain(killedCount) + "体。\n報酬:ぬいぐるみ" +
           TextFormat::Plain(reward.teddyBears) + "個\n弾丸" + TextFormat::Plain(reward.bullets) +
           "発";
}

void GameTimeUI::OnFirstEnabled() {
    if (isEntrance)
        StartAtEntrance();
    else
        StartInStage();
}

void GameTimeUI::StartAtEntrance() {
    // Coming back from the stage scene is what requests the interstitial; reaching the entrance
    // from another scene does not.
    if (runtime().Service<framework::SceneChanger>().PreviousSceneName() == kStageScene)
        AdsUtil::RequestInterstitial();
    InitBaseLife();
    // Extra lives won here wait in the global for the next stage; coming back to the entrance
    // without playing one must still show them.
    extraLife = ACUtil::GetGlobalInt(ACUtil::GVAR_INCREASED_EX_LIFE);
    SetShown(stageInfo, false);
    SetShown(inventory, true);
}

void GameTimeUI::StartInStage() {
    // The base life is read, not worked out again, so the stage relies on InitBaseLife having
    // stored it.
    life = ACUtil::GetGlobalInt(ACUtil::GVAR_MAX_BASE_LIFE);
    // Has to be copied before the global is set to zero below, or the extra lives would be lost on
    // entering the stage.
    extraLife = ACUtil::GetGlobalInt(ACUtil::GVAR_INCREASED_EX_LIFE);
    // Extra lives won at the entrance are for one stage only.
    ACUtil::SetGlobalInt(ACUtil::GVAR_INCREASED_EX_LIFE, 0);
    SetShown(stageInfo, true);
    SetShown(inventory, false);
}

void GameTimeUI::OnFrame() {
    if (isUpdate)
        Redraw();
}

// Each text is drawn with the values it is made from listed after the function that makes it. A
// function that comes to use another value needs that value in its list too.
void GameTimeUI::Redraw() {
    lifeDrawn_.Draw(
        timeText, [this] { return TextFormat::Plain(life); }, life);
    // Extra and base lives fill the same gauge. The sum is cast to float first, so the division
    // keeps its fraction.
    if (engine::Image* gauge = baseLifeImage.Get())
        gauge->SetFillAmount(static_cast<float>(extraLife + life) / kLifeGaugeSpan);
    // With no extra lives the text is empty, so no zero is shown.
    extraLifeDrawn_.Draw(
        exText, [this] { return extraLife > 0 ? TextFormat::Plus(extraLife) : std::string(); },
        extraLife);
    if (isEntrance) {
        const int coin = ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN);
        coinDrawn_.Draw(
            coinText, [coin] { return TextFormat::Grouped(coin); }, coin);
        const int premium = ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM);
        premiumDrawn_.Draw(
            premiumText, [premium] { return TextFormat::Grouped(premium); }, premium);
        const int ammo = ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO);
        ammoEntranceDrawn_.Draw(
            ammoEntranceText, [ammo] { return TextFormat::Grouped(ammo); }, ammo);
        const int exLife = ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_EX_LIFE);
        exLifeDrawn_.Draw(
            exLifeText, [exLife] { return TextFormat::Plain(exLife); }, exLife);
    } else {
        const int ammo = ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO);
        ammoStageDrawn_.Draw(
            ammoStageText, [ammo] { return TextFormat::Ammo(ammo); }, ammo);
        const bool extraStage = isExStage();
        // The extra stage shows no souls, so the stage's count is not read there.
        const int souls = extraStage ? 0 : ACUtil::GetLocalInt(ACUtil::STAGE_VAR_SOUL);
        // The stage kind is listed beside the count because souls is 0 on the extra stage as well
        // as on an ordinary stage with none collected, and the two texts differ.
        soulDrawn_.Draw(
            soulText,
            [extraStage, souls] {
                return extraStage ? TextFormat::SoulOnExtraStage() : TextFormat::Soul(souls);
            },
            extraStage, souls);
    }
    const int stage = ACUtil::GetGlobalInt(SELECTED_STAGE_NUMBER);
    debugDrawn_.Draw(
        debugText, [stage] { return TextFormat::Plain(stage); }, stage);
}

// Counts up from DEFAULT_BASE_LIFE on each call, one more for each of the two flags that is set,
// so calling it again does not stack lives. With both flags set the result is the default plus 2.
// It also puts the current life back to that full value.
void GameTimeUI::InitBaseLife() {
    life = DEFAULT_BASE_LIFE;
    if (ACUtil::GetGlobalBool(ACUtil::GVAR_PURCHASED_KIOSK_LIFE))
        ++life;
    if (ACUtil::GetGlobalBool(ACUtil::GVAR_THIRD_EXTRA_PERSON))
        ++life;
    ACUtil::SetGlobalInt(ACUtil::GVAR_MAX_BASE_LIFE, life);
}

bool GameTimeUI::isExStage() {
    return ACUtil::GetGlobalInt(SELECTED_STAGE_NUMBER) == kExtraStage;
}

// Has no isGameOver check, unlike addGameExtraLife, so it can raise life from 0 to 1 after the
// last one was lost. The stage variable records that the reward was given.
void GameTimeUI::RecoveryPlayerLife() {
    Log::Info("RecoveryPlayerLife");
    ++life;
    ACUtil::SetLocalBool(ACUtil::STAGE_VAR_REWARDED, true);
    isUpdate = true;
}

void GameTimeUI::IncreasePlayerExLife() {
    Log::Info("IncreasePlayerExLife");
    ++extraLife;
    // The global is raised along with the component's own count, because the next stage reads the
    // global when it starts.
    ACUtil::IncreaseGlobalVar(ACUtil::GVAR_INCREASED_EX_LIFE, 1);
    isUpdate = true;
}

void GameTimeUI::PurchaseBaseLifePowerUp() {
    // The flag must be set first, since InitBaseLife reads it to count the additional life.
    // Running this again leaves the total the same.
    ACUtil::SetGlobalBool(ACUtil::GVAR_PURCHASED_KIOSK_LIFE, true);
    InitBaseLife();
}

void GameTimeUI::OnSwitchPlayer(bool isFirstperson) {
    SetShown(staminaBase, !isFirstperson);
    SetShown(staminaValue, !isFirstperson);
    // First person hides the gauge and stops here, so a listener set earlier stays in place.
    if (isFirstperson)
        return;
    framework::Player* player = runtime().Service<framework::PlayerSlot>().Player();
    // No current player and a player without the ability both end up as null and share the warning
    // below.
    controller::RunAbility* run = player ? player->GetComponent<controller::RunAbility>() : nullptr;
    if (!run) {
        Log::Warning(
            "GameTimeUI: the current player has no run ability; the stamina gauge "
            "stays as it is");
        return;
    }
    // The gauge may go with its scene while the player's ability lives on.
    engine::Ref<GameTimeUI> self(this);
    run->SetStaminaListener([self](float normalized) {
        if (GameTimeUI* ui = self.Get())
            ui->OnChangeStamina(normalized);
    });
}

void GameTimeUI::OnChangeStamina(float normalizeStamina) {
    engine::Image* gauge = staminaValue.Get();
    if (!gauge)
        return;
    gauge->SetFillAmount(normalizeStamina);
    // Stamina exactly at kStaminaLow still shows green.
    gauge->SetColor(normalizeStamina >= kStaminaLow ? engine::Color::Green()
                                                    : engine::Color::Red());
}

void GameTimeUI::addGameExtraLife() {
    // Once the last life has been lost, a life gained this way is ignored, and bringing the player
    // back is left to RecoveryPlayerLife.
    if (isGameOver)
        return;
    ++life;
    isUpdate = true;
}

// Takes one life per call, extra lives first. From 1 extra life and 2 base lives, three hits leave
// 0 and 2, then 0 and 1, then 0 and 0, and the third runs GameOver.
void GameTimeUI::playerDamage() {
    if (extraLife > 0) {
        --extraLife;
    } else if (life > 1) {
        --life;
    } else if (life == 1 || !isGameOver) {
        life = 0;
        GameOver();
    }
    // Otherwise the last life is gone and its cutscene has run: there is nothing left to lose,
    // and going below zero would leave a continue with no life to play on.
    isUpdate = true;
}

void GameTimeUI::GameOver() {
    if (isExStage()) {
        RunShootingResult();
    } else if (framework::Cutscene* c = continueCutscene.Get()) {
        c->Interact();
    } else {
        Log::Warning("GameTimeUI: continueCutscene is not set; the last life is lost without it");
    }
    // Set even when no cutscene could run, so further hits at 0 lives do not repeat the warning.
    isGameOver = true;
}

void GameTimeUI::RunShootingResult() {
    framework::Cutscene* c = ShootingResult.Get();
    if (!c) {
        Log::Warning("GameTimeUI: ShootingResult is not set; the kills go unrewarded");
        return;
    }
    const KillReward reward = RewardForKills(killed);
    // The parameters are numbered 0 for the message, 1 for the teddy bears and 2 for the bullets;
    // the cutscene has to expect the same numbers and types.
    c->Interact({framework::ActionParameter::OfString(ShootingResultText(killed, reward), 0),
                 framework::ActionParameter::OfInteger(reward.teddyBears, 1),
                 framework::ActionParameter::OfInteger(reward.bullets, 2)});
}

void GameTimeUI::killedEnemy(int killedCount) {
    // Replaces the stored count and does not add to it, so the caller passes the running total.
    killed = killedCount;
}

// Decides which way the stage clock may be turned from the selected stage. With 3 stages cleared
// and a last stage beyond 4, stage 4 allows going back only, stage 1 forward only, and stages 2
// and 3 both ways.
void GameTimeUI::ToggleClockOptions() {
    const int cleared = ACUtil::GetGlobalInt(CLEARED_STAGE_NUMBER);
    const int selected = ACUtil::GetGlobalInt(SELECTED_STAGE_NUMBER);
    // Needs its own case: with nothing cleared, a selected stage 1 is greater than 0 and would
    // otherwise be allowed to go back.
    if (cleared == 0) {
        SetCanDecreaseClock(false);
        SetCanIncreaseClock(false);
        return;
    }
    // A negative count leaves both options as they were.
    if (cleared < 0)
        return;
    // Tested before the first stage, so the last stage cannot be passed however many stages are
    // cleared.
    if (selected > cleared || selected == kLastStage) {
        SetCanIncreaseClock(false);
        SetCanDecreaseClock(true);
    } else if (selected == 1) {
        SetCanIncreaseClock(true);
        SetCanDecreaseClock(false);
    } else {
        SetCanIncreaseClock(true);
        SetCanDecreaseClock(true);
    }
}

void GameTimeUI::SetCanIncreaseClock(bool value) {
    ACUtil::SetLocalBool(CAN_INCREASE_CLOCK, value);
}

void GameTimeUI::SetCanDecreaseClock(bool value) {
    ACUtil::SetLocalBool(CAN_DECREASE_CLOCK, value);
}

void GameTimeUI::PutExLife() {
    // Copies the count as it is now; a later change to extraLife reaches the entrance variable at
    // the next call.
    ACUtil::SetLocalInt(ACUtil::ENTRANCE_VAR_EX_LIFE_COUNT, extraLife);
}

int GameTimeUI::SpareAmmo() const {
    framework::GameVariable* ammo =
        runtime().Service<framework::Variables>().FindGlobal(ACUtil::GVAR_INVENTORY_AMMO);
    // A variable that is absent or of another type reads as 0, so the display still has a number
    // to show.
    if (!ammo || ammo->type != framework::VariableType::Integer)
        return 0;
    ammo->Refresh();
    return ammo->GetInteger();
}

}  // namespace mirewind
