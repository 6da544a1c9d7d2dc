#pragma once

#include <string>
#include <vector>

#include "platform/engine/Ref.h"

namespace mirewind::engine {
class Runtime;
class Text;
}  // namespace mirewind::engine

namespace mirewind {

class GameTimeManager;
class ShootingEvent;

// What was seen of one stage, for the session's summary.
struct StageRecord {
    int stage = 0;
    bool cleared = false;
    bool continued = false;  // a life came back from a continue video
    bool gaveUp = false;
    bool timeUp = false;          // the budget ran out (the stage is then given up too)
    bool shootingResult = false;  // the extra stage's result was shown
    int kills = 0;
    int finds = 0;       // teddy bears and origami found in the stage
    float timeUsed = 0;  // seconds of the budget spent
};

// Keeps the account of a session from what the screen shows and what input each frame
// applied, whoever gives the input: the autopilot, or a replay of recorded frames. So a
// session and its replay tell the same story: the stages with their kills, finds and ends, the
// videos asked for and the lottery draws seen. Called once after each frame.
class SessionWatch {
  public:
    explicit SessionWatch(engine::Runtime& runtime) : runtime_(runtime) {}

    void AfterFrame();

    const std::vector<StageRecord>& Stages() const { return stages_; }
    int StagesFinished() const { return stagesFinished_; }
    int Videos() const { return videos_; }
    int Draws() const { return draws_; }

  private:
    void EnterScene(const std::string& scene);
    void CountClicks();
    void RecordStage();
    double Now() const;

    engine::Runtime& runtime_;
    std::string scene_;
    bool inStage_ = false;
    double sceneSince_ = 0.0;
    double nextRecordAt_ = 0.0;
    double lookAgainAt_ = 0.0;
    engine::Ref<engine::Text> message_;
    engine::Ref<ShootingEvent> encounter_;
    engine::Ref<GameTimeManager> timer_;
    std::vector<StageRecord> stages_;
    int stagesFinished_ = 0;
    int videos_ = 0;
    int draws_ = 0;
};

}  // namespace mirewind
