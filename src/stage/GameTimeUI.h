#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/TextMemo.h"
#include "platform/framework/Cutscene.h"

namespace mirewind {

// The player's lives for one scene and the heads-up display. At the entrance it works out the
// base lives from what was bought, shows the stock and opens or closes the stage clock; in a
// stage it takes the lives over from the entrance, spends an extra life before a life on each
// hit, and runs the continue cutscene (or, on the extra stage, the result with the kill
// reward) when the last life goes. Its object carries the tag "GameTimeCanvas".
class GameTimeUI : public engine::Component {
    MW_REFLECTED(GameTimeUI, engine::Component)
  public:
    static constexpr const char* kTag = "GameTimeCanvas";

    static constexpr int DEFAULT_BASE_LIFE = 1;
    static constexpr int CLEARED_STAGE_NUMBER = 7;
    static constexpr int SELECTED_STAGE_NUMBER = 3;
    // Local booleans of the entrance that let the stage clock move forward and back.
    static constexpr int CAN_INCREASE_CLOCK = 6;
    static constexpr int CAN_DECREASE_CLOCK = 7;

    static constexpr int kExtraStage = 7;
    static constexpr int kLastStage = 6;
    // The life gauge is full at this many lives and extra lives together.
    static constexpr float kLifeGaugeSpan = 10.0f;
    static constexpr float kStaminaLow = 0.3f;

    // What the extra stage pays for its kills.
    struct KillReward {
        int teddyBears = 0;
        int bullets = 0;
        friend bool operator==(const KillReward&, const KillReward&) = default;
    };
    static KillReward RewardForKills(int killed);
    // The three lines the result cutscene shows.
    static std::string ShootingResultText(int killed, const KillReward& reward);

    engine::Ref<engine::Text> timeText;
    engine::Ref<engine::Text> exText;
    // Parameters: 0 the result text, 1 the teddy bears, 2 the bullets.
    engine::Ref<framework::Cutscene> ShootingResult;
    engine::Ref<framework::Cutscene> continueCutscene;
    engine::Ref<engine::Image> staminaValue;
    engine::Ref<engine::Image> staminaBase;
    engine::Ref<engine::Image> baseLifeImage;
    bool isEntrance = false;
    engine::Ref<engine::GameObject> stageInfo;
    engine::Ref<engine::GameObject> inventory;
    engine::Ref<engine::Text> soulText;
    engine::Ref<engine::Text> ammoStageText;
    engine::Ref<engine::Text> coinText;
    engine::Ref<engine::Text> premiumText;
    engine::Ref<engine::Text> ammoEntranceText;
    engine::Ref<engine::Text> exLifeText;
    engine::Ref<engine::Text> debugText;

    void InitBaseLife();
    bool isExStage();
    // A continue: adds a life even after the game-over cutscene has started.
    void RecoveryPlayerLife();
    void IncreasePlayerExLife();
    void PurchaseBaseLifePowerUp();
    void OnSwitchPlayer(bool isFirstperson);
    void OnChangeStamina(float normalizeStamina);
    void addGameExtraLife();
    void playerDamage();
    void killedEnemy(int killedEnemy);
    void ToggleClockOptions();
    void SetCanIncreaseClock(bool value);
    void SetCanDecreaseClock(bool value);
    void PutExLife();

    int Life() const { return life; }
    int ExtraLife() const { return extraLife; }
    int Killed() const { return killed; }
    // The spare bullets (global GVAR_INVENTORY_AMMO), read without a warning where the
    // variable is not declared.
    int SpareAmmo() const;
    bool IsGameOver() const { return isGameOver; }

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;

  private:
    void StartAtEntrance();
    void StartInStage();
    void GameOver();
    void RunShootingResult();
    void Redraw();

    int life = 0;
    int extraLife = 0;
    bool isGameOver = false;
    bool isUpdate = true;
    int killed = 0;

    // The labels are redrawn every frame; their texts are made again only when what they show
    // has changed.
    engine::TextMemo<int> lifeDrawn_;
    engine::TextMemo<int> extraLifeDrawn_;
    engine::TextMemo<int> coinDrawn_;
    engine::TextMemo<int> premiumDrawn_;
    engine::TextMemo<int> ammoEntranceDrawn_;
    engine::TextMemo<int> exLifeDrawn_;
    engine::TextMemo<int> ammoStageDrawn_;
    engine::TextMemo<bool, int> soulDrawn_;
    engine::TextMemo<int> debugDrawn_;
};

}  // namespace mirewind
