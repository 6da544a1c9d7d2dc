#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/SimSession.h"
#include "platform/engine/Ref.h"

namespace mirewind::engine {
class LogCapture;
class Runtime;
}  // namespace mirewind::engine

namespace mirewind {

class SessionWatch;
class GameTimeUI;
class ShootingEvent;
class WeaponController;
struct PlaySummary;
struct StageRecord;

// Tallies a session for the balance lab from what the game shows after each frame: the scene,
// the game variables, the heads-up display's lives, the gun's magazine, the encounter's kills,
// the zombies walking, and the log lines the lotteries write. It touches nothing.
class SimWatcher {
  public:
    SimWatcher();
    ~SimWatcher();
    SimWatcher(const SimWatcher&) = delete;
    SimWatcher& operator=(const SimWatcher&) = delete;

    void AfterFrame(engine::Runtime& runtime, const SessionWatch& watch);
    // The stages and draws seen, and the session's totals from its summary.
    void Finish(const PlaySummary& summary, SimSession& session);

    // A line a lottery writes, read into a draw (false when the line is not one).
    static bool ReadDoorLine(std::string_view line, SimDraw& draw);

  private:
    void BeginStage(engine::Runtime& runtime);
    void WatchStage(engine::Runtime& runtime);
    void EndStage(const std::vector<StageRecord>& seenStages);
    void ReadLog(engine::Runtime& runtime);
    double StageClock(engine::Runtime& runtime) const;

    std::unique_ptr<engine::LogCapture> log_;
    bool inStage_ = false;
    double stageStart_ = 0;
    std::int64_t stageStartFrame_ = 0;
    std::int64_t lastFrame_ = 0;
    int coinsBefore_ = 0;
    int premiumBefore_ = 0;
    int coinsNow_ = 0;
    int premiumNow_ = 0;
    int magazine_ = -1;
    int spare_ = 0;
    int lives_ = -1;
    int extraLives_ = -1;
    int levelKills_ = 0;
    std::vector<float> baseSpeeds_;
    std::unordered_set<std::uint64_t> zombiesSeen_;
    engine::Ref<GameTimeUI> ui_;
    engine::Ref<WeaponController> gun_;
    engine::Ref<ShootingEvent> encounter_;
    SimStage current_;
    std::vector<SimStage> stages_;
    std::vector<SimDraw> draws_;
};

}  // namespace mirewind
