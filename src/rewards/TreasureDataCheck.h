#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ads/Reward.h"
#include "platform/ads/ShowResult.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "rewards/DataCanvas.h"
#include "rewards/UserReward.h"
#include "stage/GameTimeUI.h"

namespace mirewind {

// Pays the player for rewarded videos and runs the treasure lottery, at the entrance and in
// stages. Scene action lists call its operations and branch on Check through ActionDataCheck.
// The lottery draws from finite prize stocks kept in global variables; the wait between plays
// is kept in real time as the moment from which play is allowed again.
//
// The ad-request network reports its rewarded and closed events on a thread of its own. Those
// handlers only count the event; the reward is paid, and the next video loaded, on the main
// thread in the next frame, one reward for every rewarded event.
class TreasureDataCheck : public engine::Component {
    MW_REFLECTED(TreasureDataCheck, engine::Component)
  public:
    static constexpr int kLotteryCoinsNeeded = 100;
    static constexpr int kDrawSpan = 100;
    static constexpr int kPrizeCoins = 10;
    static constexpr int kPrizeAmmo20 = 20;
    static constexpr int kPrizeAmmo50 = 50;
    static constexpr std::int64_t kPlayWaitMillis = 1'800'000;
    static constexpr std::int64_t kMillisPerMinute = 60'000;
    // The prize (DataCanvas::INDEX_*) that a draw from 0 to kDrawSpan - 1 wins while its stock
    // lasts.
    static int PrizeOfDraw(int draw);
    static constexpr std::chrono::sys_days Jan1st1970{std::chrono::year{1970} /
                                                      std::chrono::January / 1};

    // Editor-set; when unset, the lives component on the object tagged "GameTimeCanvas".
    engine::Ref<GameTimeUI> gameTimeUi;
    // One prize model per prize index (DataCanvas::INDEX_*).
    std::vector<engine::Ref<engine::GameObject>> prizeModels;

    virtual bool Check();
    void CanDrawLottery();
    // Draws until a band with stock left is hit; with every stock empty nothing is drawn.
    void DrawLottery();
    void SetPrize(int index);

    void OnVideoAdClick();
    void OnVideoAdBeforeStage();
    void OnVideoAdContinue();
    void VideoAdsRewarded();

    // Safe from any thread: counts the reward, paid on the main thread in the next frame.
    void HandleRewardBasedVideoRewarded(const ads::Reward& reward);
    // Safe from any thread: the next treasure video is loaded on the main thread.
    void HandleRewardBasedVideoClosed();
    void HandleVideoAdResult(ads::ShowResult result);

    void CheckAnyAdsReady();
    void CheckVideoAdReady();
    void CheckRemainingMinute();
    void StoreLastPlayTimeMillis();
    // Milliseconds since Jan1st1970 on the game's wall clock (UtcClock), fraction cut off.
    std::int64_t CurrentTimeMillis() const;
    void Print();

    bool Condition() const { return condition; }
    UserReward IsStage() const { return isStage; }
    DataCanvas* GetDataCanvas() const { return dataCanvas.Get(); }
    // Rewards of the ad-request network granted but not paid yet.
    int PendingRequestNetworkRewards() const { return requestNetworkRewarded->load(); }

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;
    void OnDestroyed() override;

  private:
    void PlayRewardedVideo(UserReward reward);
    void ShowOnVideoNetwork();
    void ListenToRequestNetwork();
    // What the network's events do, on its thread; they reach only the counters given.
    static void NoteReward(std::atomic<int>& rewarded, const ads::Reward& reward);
    static void NoteClosed(std::atomic<bool>& closed);
    GameTimeUI* LivesComponent() const;

    bool condition = false;
    // Shared with the listeners on the network's thread, so that a listener outliving this
    // component (a network replaced while it held them) touches nothing that is gone.
    std::shared_ptr<std::atomic<int>> requestNetworkRewarded =
        std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> requestNetworkClosed =
        std::make_shared<std::atomic<bool>>(false);
    UserReward isStage = UserReward::ExLife;
    engine::Ref<DataCanvas> dataCanvas;
    bool listening_ = false;
};

}  // namespace mirewind
