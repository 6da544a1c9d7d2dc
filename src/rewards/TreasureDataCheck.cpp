/*
 * Plays rewarded videos and pays for them, draws the treasure lottery and keeps the wait between
 * plays. Starting a video first records in isStage what it is for, and VideoAdsRewarded reads that
 * when the reward is due. The video-ad network reports through a callback that pays directly,
 * while the ad-request network only raises shared counters that OnFrame empties. DrawLottery picks
 * a band from one table, pays through global variables and shows the prize with SetPrize. The
 * checks leave their answers in local variables, or in the condition that Check returns.
 */
#include "rewards/TreasureDataCheck.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "platform/ads/RequestAds.h"
#include "platform/ads/VideoAds.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Menus.h"
#include "platform/touch/TouchControls.h"
#include "rewards/AdsUtil.h"
#include "rewards/UtcClock.h"

namespace mirewind {

using engine::Log;

MW_REGISTER(TreasureDataCheck) {
    type.Field("gameTimeUi", &TreasureDataCheck::gameTimeUi)
        .Field("prizeModels", &TreasureDataCheck::prizeModels)
        .Operation("Check", &TreasureDataCheck::Check)
        .Operation("CanDrawLottery", &TreasureDataCheck::CanDrawLottery)
        .Operation("DrawLottery", &TreasureDataCheck::DrawLottery)
        .Operation("SetPrize", &TreasureDataCheck::SetPrize)
        .Operation("OnVideoAdClick", &TreasureDataCheck::OnVideoAdClick)
        .Operation("OnVideoAdBeforeStage", &TreasureDataCheck::OnVideoAdBeforeStage)
        .Operation("OnVideoAdContinue", &TreasureDataCheck::OnVideoAdContinue)
        .Operation("VideoAdsRewarded", &TreasureDataCheck::VideoAdsRewarded)
        .Operation("CheckAnyAdsReady", &TreasureDataCheck::CheckAnyAdsReady)
        .Operation("CheckVideoAdReady", &TreasureDataCheck::CheckVideoAdReady)
        .Operation("CheckRemainingMinute", &TreasureDataCheck::CheckRemainingMinute)
        .Operation("StoreLastPlayTimeMillis", &TreasureDataCheck::StoreLastPlayTimeMillis)
        .Operation("Print", &TreasureDataCheck::Print);
}

namespace {

constexpr const char* kPrizeMenu = "PrizePrefab";
constexpr const char* kRunButton = "Run";

// How DrawLottery pays a band: LevelUp and Amount both raise a variable, but LevelUp shows the
// prize first and Amount pays first. Blank raises nothing and only uses up stock.
enum class PrizeKind { LevelUp, Amount, Blank };

// One band of the draw: the draws up to `upTo` win prize `index` while its stock lasts.
struct Band {
    // Inclusive; the band begins just after the upTo of the band before it.
    int upTo;
    int index;
    // The global variable that counts how many of this prize are left.
    int stockId;
    PrizeKind kind;
    // The variable a level-up raises by one, or that an amount prize adds `amount` to.
    int effectId;
    int amount;
};

// Must stay in ascending order of upTo and end at kDrawSpan - 1, because BandOf takes the first
// match. The five level-up bands cover 10 draws each (0..49), coins 50..64, the smaller ammunition
// prize 65..79, the larger 80..89 and the blank 90..99.
constexpr std::array<Band, DataCanvas::kPrizeCount> kBands{{
    {9, DataCanvas::INDEX_MAGAZINE, ACUtil::GVAR_PRIZE_LV_MAGAZINE, PrizeKind::LevelUp,
     ACUtil::GVAR_LV_MAGAZINE, 1},
    {19, DataCanvas::INDEX_FIRE_POWER, ACUtil::GVAR_PRIZE_LV_FIRE_POWER, PrizeKind::LevelUp,
     ACUtil::GVAR_LV_FIRE_POWER, 1},
    {29, DataCanvas::INDEX_SPEED, ACUtil::GVAR_PRIZE_LV_SPEED, PrizeKind::LevelUp,
     ACUtil::GVAR_LV_SPEED, 1},
    {39, DataCanvas::INDEX_STAMINA, ACUtil::GVAR_PRIZE_LV_STAMINA, PrizeKind::LevelUp,
     ACUtil::GVAR_LV_STAMINA, 1},
    {49, DataCanvas::INDEX_EX_LIFE, ACUtil::GVAR_PRIZE_EX_LIFE, PrizeKind::LevelUp,
     ACUtil::GVAR_INVENTORY_EX_LIFE, 1},
    {64, DataCanvas::INDEX_COIN, ACUtil::GVAR_PRIZE_COIN, PrizeKind::Amount,
     ACUtil::GVAR_INVENTORY_COIN, TreasureDataCheck::kPrizeCoins},
    {79, DataCanvas::INDEX_AMMO20, ACUtil::GVAR_PRIZE_AMMO20, PrizeKind::Amount,
     ACUtil::GVAR_INVENTORY_AMMO, TreasureDataCheck::kPrizeAmmo20},
    {89, DataCanvas::INDEX_AMMO50, ACUtil::GVAR_PRIZE_AMMO50, PrizeKind::Amount,
     ACUtil::GVAR_INVENTORY_AMMO, TreasureDataCheck::kPrizeAmmo50},
    {99, DataCanvas::INDEX_LOSE, ACUtil::GVAR_PRIZE_LOSE, PrizeKind::Blank, 0, 0},
}};

// A draw of 12 is past the first band's 9 but within the second's 19, so it wins INDEX_FIRE_POWER.
// A negative draw falls into the first band.
const Band& BandOf(int draw) {
    for (const Band& band : kBands)
        if (draw <= band.upTo)
            return band;
    // Reached only for a draw above the last upTo, which then counts as the blank.
    return kBands.back();
}

// Accepts the text only when all of it is one decimal number that fits 64 bits. An empty text,
// "12a" or a number too large gives nullopt instead of a partial value.
std::optional<std::int64_t> ParseMillis(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace

void TreasureDataCheck::OnFirstEnabled() {
    framework::Menu* menu = runtime().Service<framework::Menus>().Find(kPrizeMenu);
    engine::Canvas* canvas = menu ? menu->GetCanvas() : nullptr;
    // The display is looked up through the prize menu's canvas. When any link is missing the
    // reference stays empty, and SetPrize then switches only the models.
    dataCanvas =
        engine::Ref<DataCanvas>(canvas ? canvas->gameObject().GetComponent<DataCanvas>() : nullptr);
    if (!dataCanvas)
        Log::Warning("treasure: no prize display on the canvas of menu \"{}\"", kPrizeMenu);
    AdsUtil::Initialize();
}

void TreasureDataCheck::OnFrame() {
    // The exchange takes the whole count and leaves zero in one step, so a reward reported
    // meanwhile is neither lost nor paid twice; it waits for the next frame. A count of 2 pays
    // twice.
    for (int owed = requestNetworkRewarded->exchange(0); owed > 0; --owed) {
        Log::Info("paying the reward of the ad-request network");
        VideoAdsRewarded();
    }
    // A flag rather than a count: several closings between two frames ask for just one new video.
    if (requestNetworkClosed->exchange(false))
        AdsUtil::RequestRewardedVideoTreasure();
}

void TreasureDataCheck::OnDestroyed() {
    // Set once this component has registered with the ad-request network; without that there is
    // nothing to undo.
    if (!listening_)
        return;
    // While the run is being torn down its services are already gone, and the network with
    // them: there is nobody left to stop listening to.
    auto* service = runtime().FindService<ads::RequestAds>();
    if (!service)
        return;
    ads::RewardedVideoAd& video = service->Network().RewardedVideo();
    video.onAdRewarded.StopListening(this);
    video.onAdClosed.StopListening(this);
}

bool TreasureDataCheck::Check() {
    Log::Info("check");
    return condition;
}

// Leaves its answer in condition, which Check returns, so it has to run before Check. It only
// compares: having exactly 100 coins is enough, and none are taken here.
void TreasureDataCheck::CanDrawLottery() {
    // The stored coins decide, not what the record in memory holds unsaved.
    condition = PlayerData::Create().coins >= kLotteryCoinsNeeded;
}

int TreasureDataCheck::PrizeOfDraw(int draw) {
    return BandOf(draw).index;
}

void TreasureDataCheck::DrawLottery() {
    bool anyStock = false;
    for (const Band& band : kBands)
        anyStock = anyStock || ACUtil::GetGlobalInt(band.stockId) > 0;
    // The redraw below only ends on a band with stock left.
    if (!anyStock) {
        Log::Warning("lottery: every prize stock is empty; nothing drawn");
        return;
    }
    engine::Random& random = runtime().GetRandom();
    // Redrawing shares out the chances of empty bands among the rest in proportion to their
    // widths. If only coins (15 draws) and the blank (10) have stock, coins win 15 times in 25, or
    // 60 percent.
    for (;;) {
        const int draw = random.Range(0, kDrawSpan);
        Log::Info("i:{}", draw);
        const Band& band = BandOf(draw);
        // An empty stock leads to another draw before anything is shown or paid, so no stock is
        // taken below zero here.
        if (ACUtil::GetGlobalInt(band.stockId) <= 0)
            continue;
        switch (band.kind) {
            case PrizeKind::LevelUp:
                SetPrize(band.index);
                ACUtil::IncreaseGlobalVar(band.stockId, -1);
                // The amount is 1 in the level-up rows, so the level or extra life rises by one.
                ACUtil::IncreaseGlobalVar(band.effectId, band.amount);
                break;
            case PrizeKind::Amount:
                ACUtil::IncreaseGlobalVar(band.effectId, band.amount);
                SetPrize(band.index);
                ACUtil::IncreaseGlobalVar(band.stockId, -1);
                break;
            case PrizeKind::Blank:
                SetPrize(band.index);
                ACUtil::IncreaseGlobalVar(band.stockId, -1);
                break;
        }
        return;
    }
}

// Only shows a prize; stocks and rewards are DrawLottery's concern. The index is checked first, so
// an invalid one leaves the current models alone.
void TreasureDataCheck::SetPrize(int index) {
    if (index < 0 || index >= DataCanvas::kPrizeCount) {
        Log::Error("treasure: there is no prize {}; nothing shown", index);
        return;
    }
    for (const auto& model : prizeModels)
        if (engine::GameObject* shown = model.Get())
            shown->SetActive(false);
    // The list may be shorter than the number of prizes. A missing model is logged, but the prize
    // display is still asked to show the prize.
    engine::GameObject* model =
        static_cast<size_t>(index) < prizeModels.size() ? prizeModels[index].Get() : nullptr;
    if (model)
        model->SetActive(true);
    else
        Log::Error("treasure: no prize model for prize {}", index);
    if (DataCanvas* canvas = dataCanvas.Get())
        canvas->SetPrize(index);
}

void TreasureDataCheck::OnVideoAdClick() {
    PlayRewardedVideo(UserReward::Treasure);
}

void TreasureDataCheck::OnVideoAdBeforeStage() {
    Log::Info("on video ad before stage");
    PlayRewardedVideo(UserReward::ExLife);
}

// Goes straight to the video-ad network, without asking UseRequestNetwork as the other two videos
// do.
void TreasureDataCheck::OnVideoAdContinue() {
    Log::Info("on video ad continue");
    isStage = UserReward::Continue;
    ShowOnVideoNetwork();
}

void TreasureDataCheck::PlayRewardedVideo(UserReward reward) {
    // Recorded before the video starts, because the reward arrives later and carries no word of
    // what it was for.
    isStage = reward;
    if (!AdsUtil::UseRequestNetwork()) {
        ShowOnVideoNetwork();
        return;
    }
    // Listening comes before Show so that no event of this video can be missed.
    ListenToRequestNetwork();
    runtime().Service<ads::RequestAds>().Network().RewardedVideo().Show();
}

void TreasureDataCheck::ShowOnVideoNetwork() {
    // The result comes frames later; the scene, and this component with it, may be gone.
    ads::ShowOptions options;
    options.resultCallback = [self = engine::Ref<TreasureDataCheck>(this)](ads::ShowResult result) {
        if (TreasureDataCheck* treasure = self.Get())
            treasure->HandleVideoAdResult(result);
        else
            Log::Warning("treasure: the video ended after its scene was left; nothing paid");
    };
    AdsUtil::ShowVideoAdTreasure(std::move(options));
}

void TreasureDataCheck::ListenToRequestNetwork() {
    ads::RewardedVideoAd& video = runtime().Service<ads::RequestAds>().Network().RewardedVideo();
    // Passing this names the listener for StopListening in OnDestroyed. The callback itself
    // captures only a copy of the shared pointer, which keeps the counter alive.
    video.onAdRewarded.Listen(this, [rewarded = requestNetworkRewarded](const ads::Reward& r) {
        NoteReward(*rewarded, r);
    });
    video.onAdClosed.Listen(this, [closed = requestNetworkClosed] { NoteClosed(*closed); });
    listening_ = true;
}

void TreasureDataCheck::NoteReward(std::atomic<int>& rewarded, const ads::Reward& reward) {
    rewarded.fetch_add(1);
    Log::Info("ad-request network rewarded: {} {}", reward.type, reward.amount);
}

void TreasureDataCheck::NoteClosed(std::atomic<bool>& closed) {
    closed.store(true);
    Log::Info("closed");
}

// Raises the same counter as the registered listener, so the payment still waits for OnFrame.
void TreasureDataCheck::HandleRewardBasedVideoRewarded(const ads::Reward& reward) {
    NoteReward(*requestNetworkRewarded, reward);
}

void TreasureDataCheck::HandleRewardBasedVideoClosed() {
    NoteClosed(*requestNetworkClosed);
}

// Every result is logged, but only a video watched to its end pays. The payment is made at once,
// without the counters used for the ad-request network.
void TreasureDataCheck::HandleVideoAdResult(ads::ShowResult result) {
    AdsUtil::LogVideoResult(result);
    if (result == ads::ShowResult::Finished)
        VideoAdsRewarded();
}

// The assigned reference wins; the search by tag is the fallback. The result is null when no
// object has the tag or the tagged one carries no such component, so callers must check it.
GameTimeUI* TreasureDataCheck::LivesComponent() const {
    if (GameTimeUI* lives = gameTimeUi.Get())
        return lives;
    engine::GameObject* tagged = runtime().GetWorld().FindWithTag(GameTimeUI::kTag);
    return tagged ? tagged->GetComponent<GameTimeUI>() : nullptr;
}

// Pays one reward, chosen by isStage: Treasure lets the entrance door open and adds one premium
// coin, ExLife adds a life, and Continue restores the player's life.
void TreasureDataCheck::VideoAdsRewarded() {
    Log::Info("動画広告のリワード権利獲得");
    // Handled first because it needs no lives component; the other two rewards cannot be paid
    // without one.
    if (isStage == UserReward::Treasure) {
        ACUtil::SetLocalBool(ACUtil::ENTRANCE_VAR_CAN_OPEN_DOOR, true);
        ACUtil::IncreasePremiumCoin(1);
        return;
    }
    GameTimeUI* lives = LivesComponent();
    if (!lives) {
        Log::Error("treasure: no lives component in this scene; the {} reward is not paid",
                   isStage == UserReward::ExLife ? "extra-life" : "continue");
        return;
    }
    if (isStage == UserReward::ExLife)
        lives->IncreasePlayerExLife();
    else
        lives->RecoveryPlayerLife();
}

void TreasureDataCheck::CheckAnyAdsReady() {
    ACUtil::SetLocalBool(ACUtil::ENTRANCE_VAR_ANY_ADS_READY, AdsUtil::AnyAdsReady());
}

// Asks the video-ad network alone, the one that OnVideoAdContinue plays on.
void TreasureDataCheck::CheckVideoAdReady() {
    ACUtil::SetLocalBool(ACUtil::STAGE_VAR_VIDEO_ADS_READY,
                         runtime().Service<ads::VideoAds>().Network().IsReady());
}

// Turns the stored moment into whole minutes from now and puts them in a local variable. When the
// stored text cannot be used, the variable keeps its earlier value.
void TreasureDataCheck::CheckRemainingMinute() {
    const std::string stored = ACUtil::GetGlobalString(ACUtil::GVAR_CAN_PLAY_TIME_MILLIS);
    Log::Info("millis:{}", stored);
    const std::optional<std::int64_t> moment = ParseMillis(stored);
    if (!moment) {
        Log::Error("treasure: the stored play moment \"{}\" is not a number of milliseconds",
                   stored);
        return;
    }
    // Stored text can hold any 64-bit number, so the subtraction is checked for overflow, and the
    // minutes are checked against the range of int before the cast below.
    std::int64_t left = 0;
    if (__builtin_sub_overflow(*moment, CurrentTimeMillis(), &left) ||
        left / kMillisPerMinute > std::numeric_limits<int>::max() ||
        left / kMillisPerMinute < std::numeric_limits<int>::min()) {
        Log::Error("treasure: the stored play moment {} is out of range", stored);
        return;
    }
    // Integer division cuts toward zero: less than a minute either side reads 0.
    const int minutes = static_cast<int>(left / kMillisPerMinute);
    Log::Info("remaining:{}", minutes);
    // Right after StoreLastPlayTimeMillis this is 30 at most. Ninety seconds later 1,710,000 ms
    // are left, which reads 28; ninety seconds past the moment reads -1.
    ACUtil::SetLocalInt(ACUtil::ENTRANCE_VAR_REMAINING_MINUTE, minutes);
}

// Stores the moment when play is allowed again, 30 minutes ahead, rather than the present time.
// The plain decimal text is the form ParseMillis reads back.
void TreasureDataCheck::StoreLastPlayTimeMillis() {
    ACUtil::SetGlobalString(ACUtil::GVAR_CAN_PLAY_TIME_MILLIS,
                            std::to_string(CurrentTimeMillis() + kPlayWaitMillis));
}

std::int64_t TreasureDataCheck::CurrentTimeMillis() const {
    // Subtracting the epoch turns the clock's time point into a duration, which can then be cut to
    // milliseconds.
    const auto sinceEpoch = runtime().Service<UtcClock>().Now() - Jan1st1970;
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

void TreasureDataCheck::Print() {
    Log::Info(
        "Run button down: {}",
        runtime().Service<touch::TouchControls>().GetButtonDown(kRunButton) ? "True" : "False");
}

}  // namespace mirewind
