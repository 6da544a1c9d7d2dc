/*
 * Shows one prize picture at a time on an object kept across scene changes, and grants test coins.
 * SetPrize settles on a usable picture before it touches the display, so a refused request leaves
 * the earlier prize as it was.
 */
#include "rewards/DataCanvas.h"

#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioSource.h"

namespace mirewind {

using engine::Log;

MW_REGISTER(DataCanvas) {
    type.Field("prizes", &DataCanvas::prizes)
        .Field("prizePanel", &DataCanvas::prizePanel)
        .Operation("SetPrize", &DataCanvas::SetPrize)
        .Operation("Debug", &DataCanvas::Debug);
}

void DataCanvas::OnFirstEnabled() {
    runtime().GetWorld().KeepAcrossScenes(gameObject());
    PlayerData::Create();
}

void DataCanvas::SetPrize(int index) {
    if (index < 0 || index >= kPrizeCount) {
        Log::Error("prize display: there is no prize {}; nothing shown", index);
        return;
    }
    // The index is known not to be negative here, so the cast is sound; the list may still be
    // shorter than kPrizeCount, or hold an empty entry.
    engine::Image* shown =
        static_cast<size_t>(index) < prizes.size() ? prizes[index].Get() : nullptr;
    if (!shown) {
        Log::Error("prize display: no picture for prize {}; nothing shown", index);
        return;
    }
    for (const auto& prize : prizes)
        if (engine::Image* picture = prize.Get())
            picture->gameObject().SetActive(false);
    shown->gameObject().SetActive(true);
    if (engine::RectTransform* panel = prizePanel.Get())
        panel->gameObject().SetActive(true);
    if (auto* sound = shown->gameObject().GetComponent<engine::AudioSource>())
        sound->Play();
}

void DataCanvas::Debug() {
    // A record already in memory is reused, so the grant adds to its current coins; Create is
    // called only when there is none.
    PlayerData* loaded = PlayerData::instance();
    PlayerData& record = loaded ? *loaded : PlayerData::Create();
    record.coins += kDebugRecordCoins;
    if (!record.Save())
        Log::Error("prize display: the debug coins could not be saved");
    ACUtil::IncreasePremiumCoin(kDebugPremium);
    ACUtil::IncreaseCoin(kDebugCoins);
}

}  // namespace mirewind
