/*
 * Turns what a running game shows after a frame into stage records and a list of draw events.
 * AfterFrame closes a stage whose scene is gone, opens one whose scene has appeared, reads the
 * captured log and then samples the open stage. Losses of bullets and lives come from comparing a
 * sample with the one before it, so frames must come in order. A stage's record grows in current_
 * and is copied to stages_ when it ends, while draws_ runs on across stages. Finish closes a stage
 * still open and hands both lists over with the summary's totals.
 */
#include "app/SimWatcher.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "app/Play.h"
#include "app/SessionWatch.h"
#include "core/ACUtil.h"
#include "encounters/EnemySimpleFollow.h"
#include "encounters/ShootingEvent.h"
#include "encounters/SpawnManager.h"
#include "encounters/Spawner.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Variables.h"
#include "player/WeaponController.h"
#include "rewards/DataCanvas.h"
#include "rewards/MoveableDoor.h"
#include "rewards/TreasureDataCheck.h"
#include "stage/GameTimeUI.h"

namespace mirewind {

namespace {

constexpr std::string_view kWatchedStage = "MainStage";
// The kill counts at which the encounter raises its spawn level (1 to 5).
constexpr int kLevelKills[] = {5, 10, 20, 40, 70};

// Indexed by the prize number from TreasureDataCheck::PrizeOfDraw, so the order counts; a name
// left out would leave a null pointer at the end.
const char* const kPrizeNames[DataCanvas::kPrizeCount] = {
    "blank",          "20 bullets",       "50 bullets",  "10 coins",     "extra life",
    "magazine level", "fire power level", "speed level", "stamina level"};

bool ReadInt(std::string_view& text, int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc())
        return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

bool Take(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// What a door's draw came to, by the lottery's own weights.
std::string DoorOutcome(int draw, int scare) {
    // The weights stack into ranges. Were they 10, 20 and 30, a draw of 25 would fail the first
    // test and pass the second, since 25 is below 10 + 20.
    if (draw < MoveableDoor::ITEM_BEAR)
        return "teddy bear";
    if (draw < MoveableDoor::ITEM_BEAR + MoveableDoor::ITEM_ORIGAMI)
        return "origami";
    if (draw < MoveableDoor::ITEM_BEAR + MoveableDoor::ITEM_ORIGAMI + MoveableDoor::ITEM_AMMO)
        return "bullets";
    return scare <= MoveableDoor::HORROR_MAX ? "scare" : "nothing";
}

}  // namespace

SimWatcher::SimWatcher() : log_(std::make_unique<engine::LogCapture>()) {}

SimWatcher::~SimWatcher() = default;

bool SimWatcher::ReadDoorLine(std::string_view line, SimDraw& draw) {
    // "door PATH: drew D", then ", scare draw E" or ", N bullets".
    if (!Take(line, "door "))
        return false;
    const auto colon = line.rfind(": drew ");
    if (colon == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(colon + 7);
    int value = 0;
    if (!ReadInt(rest, value) || value < 0 || value > 99)
        return false;
    int scare = 100;
    int bullets = 0;
    // The longer prefix is tried first: ", " also begins ", scare draw " and would send a scare
    // line into the bullets branch.
    if (Take(rest, ", scare draw ")) {
        if (!ReadInt(rest, scare))
            return false;
    } else if (Take(rest, ", ")) {
        if (!ReadInt(rest, bullets) || !Take(rest, " bullets"))
            return false;
    }
    if (!rest.empty())
        return false;
    // The draw is written once the whole line has matched, so a rejected line leaves it untouched.
    // "door A: drew 42, 6 bullets" gives value 42 and amount 6.
    draw.kind = "door";
    draw.value = value;
    draw.amount = bullets;
    draw.detail = DoorOutcome(value, scare);
    return true;
}

double SimWatcher::StageClock(engine::Runtime& runtime) const {
    return runtime.GetTime().GameTime() - (inStage_ ? stageStart_ : 0.0);
}

void SimWatcher::AfterFrame(engine::Runtime& runtime, const SessionWatch& watch) {
    lastFrame_ = runtime.GetTime().FrameCount();
    const bool staged = runtime.Scenes().ActiveSceneName() == kWatchedStage;
    if (inStage_ && !staged)
        EndStage(watch.Stages());
    if (!inStage_ && staged)
        BeginStage(runtime);
    // Read after the stage has opened or closed: a door line from the opening frame gets the new
    // stage's index, and one from the closing frame keeps the old index, since EndStage leaves
    // current_ in place.
    ReadLog(runtime);
    if (inStage_)
        WatchStage(runtime);
}

void SimWatcher::BeginStage(engine::Runtime& runtime) {
    auto& variables = runtime.Service<framework::Variables>();
    inStage_ = true;
    stageStart_ = runtime.GetTime().GameTime();
    stageStartFrame_ = runtime.GetTime().FrameCount();
    current_ = {};
    // The count of finished stages doubles as the zero-based index by which EndStage finds the
    // session watch's record.
    current_.index = static_cast<int>(stages_.size());
    current_.stage = variables.GetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER);
    coinsBefore_ = coinsNow_ = variables.GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN);
    premiumBefore_ = premiumNow_ = variables.GetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM);
    spare_ = variables.GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO);
    // -1 means no reading yet: the first sample in WatchStage sets the reference and counts
    // nothing as lost.
    magazine_ = -1;
    lives_ = extraLives_ = -1;
    levelKills_ = 0;
    zombiesSeen_.clear();
    baseSpeeds_.clear();
    for (Spawner* spawner : runtime.GetWorld().FindComponents<Spawner>(true))
        baseSpeeds_.push_back(spawner->followSpeed);
    ui_ = runtime.GetWorld().FindComponent<GameTimeUI>(true);
    gun_ = runtime.GetWorld().FindComponent<WeaponController>(true);
    encounter_ = runtime.GetWorld().FindComponent<ShootingEvent>(true);
}

void SimWatcher::WatchStage(engine::Runtime& runtime) {
    auto& variables = runtime.Service<framework::Variables>();
    current_.teddyBears = variables.GetLocalInt(ACUtil::STAGE_VAR_TEDDY_BEAR);
    current_.origami = variables.GetLocalInt(ACUtil::STAGE_VAR_ORIGAMI);
    // Sampled in each watched frame because EndStage has no runtime to read: the last sample taken
    // inside the stage is what it subtracts the starting amount from.
    coinsNow_ = variables.GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN);
    premiumNow_ = variables.GetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM);
    spare_ = variables.GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO);
    current_.frames = runtime.GetTime().FrameCount() - stageStartFrame_;
    current_.zombiesLeft =
        static_cast<int>(runtime.GetWorld().CountWithTag(SpawnManager::kZombieTag));

    // A magazine that went down fired; one that went up was reloaded.
    if (WeaponController* gun = gun_.Get()) {
        // A fall from 8 to 5 adds 3; a reload to 12 adds nothing and becomes the next reference.
        if (magazine_ >= 0 && gun->bulletsRemaining < magazine_)
            current_.bulletsUsed += magazine_ - gun->bulletsRemaining;
        magazine_ = gun->bulletsRemaining;
        spare_ = gun->Spare();
    }
    current_.bulletsLeft = spare_ + std::max(magazine_, 0);

    // Only what goes down counts: the display fills itself in at the stage's start, and a
    // continue gives a life back.
    if (GameTimeUI* ui = ui_.Get()) {
        if (lives_ >= 0 && ui->Life() < lives_)
            current_.livesLost += lives_ - ui->Life();
        if (extraLives_ >= 0 && ui->ExtraLife() < extraLives_)
            current_.extraLivesLost += extraLives_ - ui->ExtraLife();
        lives_ = ui->Life();
        extraLives_ = ui->ExtraLife();
    }

    if (ShootingEvent* encounter = encounter_.Get()) {
        const int killed = encounter->killed;
        current_.kills = std::max(current_.kills, killed);
        // One frame can cross several thresholds: going from 4 kills to 11 passes 5 and 10 and
        // records levels 1 and 2. levelKills_ keeps the highest count seen, so a counter that
        // falls and climbs again repeats no level.
        for (int level = 0; level < static_cast<int>(std::size(kLevelKills)); ++level)
            if (levelKills_ < kLevelKills[level] && killed >= kLevelKills[level])
                draws_.push_back(
                    {current_.index, "level", level + 1, killed, "", StageClock(runtime)});
        levelKills_ = std::max(levelKills_, killed);
    }

    // A zombie is looked at once, in the frame it was spawned: its walk is set by then.
    for (engine::GameObject* zombie : runtime.GetWorld().FindAllWithTag(SpawnManager::kZombieTag)) {
        if (!zombiesSeen_.insert(zombie->Id().Packed()).second)
            continue;
        auto* follow = zombie->GetComponent<EnemySimpleFollow>();
        if (!follow)
            continue;
        // The event's value is 0 for a walk within 0.001 of some spawner's speed at the stage's
        // start, and 1 for another speed. With no spawners found the test fails and the zombie is
        // marked 1.
        const bool base = std::any_of(baseSpeeds_.begin(), baseSpeeds_.end(), [&](float speed) {
            return std::abs(follow->walkAnimSpeed - speed) < 1e-3f;
        });
        draws_.push_back(
            {current_.index, "spawn", base ? 0 : 1, 0, zombie->Name(), StageClock(runtime)});
    }
}

void SimWatcher::ReadLog(engine::Runtime& runtime) {
    // The lines are taken into a local vector before the capture is cleared, so the loop has them
    // to itself and the next frame does not count them again.
    const std::vector<engine::LogLine> lines = log_->Lines();
    if (lines.empty())
        return;
    log_->Clear();
    // A treasure draw writes one "i:" line per draw in a single frame: the last one paid,
    // the ones before it fell on empty stocks.
    int lotteryDraws = 0;
    int lastLottery = 0;
    for (const engine::LogLine& line : lines) {
        std::string_view text = line.text;
        SimDraw door;
        // The view is passed by value, so a failed door match leaves text whole for the "i:" test.
        if (ReadDoorLine(text, door)) {
            door.stageIndex = current_.index;
            door.at = StageClock(runtime);
            draws_.push_back(std::move(door));
        } else if (Take(text, "i:") && ReadInt(text, lastLottery) && text.empty()) {
            ++lotteryDraws;
        } else if (inStage_ && line.text == "on video ad continue") {
            ++current_.videos;
        }
    }
    if (lotteryDraws > 0) {
        // Three "i:" lines in a frame make one event with an amount of 2, the draws before the
        // paying one. Its stage index is the number of stages ended so far, and its time is the
        // whole game clock, not the stage's.
        const int prize = TreasureDataCheck::PrizeOfDraw(lastLottery);
        draws_.push_back({static_cast<int>(stages_.size()), "treasure", prize, lotteryDraws - 1,
                          kPrizeNames[prize], runtime.GetTime().GameTime()});
    }
}

void SimWatcher::EndStage(const std::vector<StageRecord>& seenStages) {
    inStage_ = false;
    current_.coinsBanked = coinsNow_ - coinsBefore_;
    current_.premiumBanked = premiumNow_ - premiumBefore_;
    current_.outcome = "unfinished";
    if (current_.index < static_cast<int>(seenStages.size())) {
        const StageRecord& seen = seenStages[static_cast<size_t>(current_.index)];
        current_.continued = seen.continued;
        current_.timeUsed = seen.timeUsed;
        current_.kills = std::max(current_.kills, seen.kills);
        // The first flag that is set decides, so a stage marked both cleared and out of time is
        // recorded as cleared.
        current_.outcome = seen.shootingResult ? "shooting result"
                           : seen.cleared      ? "cleared"
                           : seen.timeUp       ? "time up"
                           : seen.gaveUp       ? "given up"
                                               : "unfinished";
    }
    stages_.push_back(current_);
}

void SimWatcher::Finish(const PlaySummary& summary, SimSession& session) {
    // The session stopped inside a stage: what the session watch saw of it is in the summary.
    if (inStage_)
        EndStage(summary.stages);
    session.stagesPlayed = static_cast<int>(stages_.size());
    session.cleared = summary.stagesCleared;
    session.kills = summary.kills;
    session.finds = summary.finds;
    session.coins = summary.coins;
    session.premium = summary.premium;
    session.bullets = summary.bullets;
    session.lives = summary.lives;
    session.extraLives = summary.extraLives;
    session.videos = summary.videos;
    session.draws = summary.draws;
    session.timeUsed = summary.timeUsed;
    session.frames = summary.frames;
    session.gameSeconds = summary.gameSeconds;
    session.realSeconds = summary.realSeconds;
    session.stages = stages_;
    session.events = draws_;
}

}  // namespace mirewind
