#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"

namespace mirewind {

// The treasure lottery's prize display: one picture per prize, framed by a panel, each with
// the sound it plays when shown. It survives scene changes, so a prize won just before the
// entrance is left still shows.
class DataCanvas : public engine::Component {
    MW_REFLECTED(DataCanvas, engine::Component)
  public:
    // Prize indices, shared with the prize models of the lottery.
    static constexpr int INDEX_LOSE = 0;
    static constexpr int INDEX_AMMO20 = 1;
    static constexpr int INDEX_AMMO50 = 2;
    static constexpr int INDEX_COIN = 3;
    static constexpr int INDEX_EX_LIFE = 4;
    static constexpr int INDEX_MAGAZINE = 5;
    static constexpr int INDEX_FIRE_POWER = 6;
    static constexpr int INDEX_SPEED = 7;
    static constexpr int INDEX_STAMINA = 8;
    static constexpr int kPrizeCount = 9;

    static constexpr int kDebugRecordCoins = 1000;
    static constexpr int kDebugPremium = 10;
    static constexpr int kDebugCoins = 50;

    // One per prize index; each picture's object carries an audio source.
    std::vector<engine::Ref<engine::Image>> prizes;
    engine::Ref<engine::RectTransform> prizePanel;

    // An index outside 0..8 or without a picture is logged and shows nothing.
    void SetPrize(int index);
    // A test grant: coins on the progress record (saved) and on the game variables.
    void Debug();

  protected:
    void OnFirstEnabled() override;
};

}  // namespace mirewind
