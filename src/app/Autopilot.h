#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Ref.h"

namespace mirewind::engine {
class GameObject;
class Runtime;
}  // namespace mirewind::engine

namespace mirewind {

class GameTimeManager;
class ShootingEvent;
class WeaponController;

// What the autopilot saw of one stage, for the session's summary.
struct StageRecord {
    int stage = 0;
    bool cleared = false;
    bool continued = false;  // a life came back from a continue video
    bool gaveUp = false;
    bool shootingResult = false;  // the extra stage's result was shown
    int kills = 0;
    int finds = 0;       // teddy bears and origami found in the stage
    float timeUsed = 0;  // seconds of the budget spent
};

// Plays the game as a player's thumbs would: it drags the touch kit's sticks, presses its
// buttons and clicks the interface's buttons; it never calls a component directly. It looks at
// the world to decide (where things are, which buttons are shown, what the screen says), as a
// player looks at the screen. Deterministic for a seed.
//
// The plan: at the title, start; at the entrance, watch the extra-life video and the treasure
// video (again after each stage), visit the shop once for its video's coins, open the treasure
// door for a lottery draw while it is allowed, look at the missions once, turn the clock to
// the next stage after one, and go; in a stage, walk to every
// door, drawer and locker and open it, walk through the skill check (pressing Action at a
// player's varying moment), past the ghosts, into the shooting encounter, shoot every zombie
// (turning the view with the first-person stick, for the head or the body), reload when the
// magazine is empty, take a continue when it is offered, and walk out through the exit once
// the encounter is over.
class Autopilot {
  public:
    Autopilot(engine::Runtime& runtime, std::uint32_t seed);

    // Called once per frame, after the frame: the input it gives is sampled at the start of
    // the next one.
    void Tick();

    // Stages entered so far and what happened in each (the last may still be running).
    const std::vector<StageRecord>& Stages() const { return stages_; }
    int StagesFinished() const { return stagesFinished_; }
    // The autopilot's own account of what it did: videos started, lottery draws seen.
    int VideosStarted() const { return videos_; }
    int LotteryDraws() const { return draws_; }

  private:
    enum class Goal { Hotspot, Item, Zone, Exit, Done };
    struct Waypoint {
        Goal goal;
        std::string path;  // the object to reach
        glm::vec3 where{0.0f};
    };

    void EnterScene(const std::string& scene);
    void TickEntrance();
    void TickStage();
    void TickMenuScene();
    void PlanStage();
    bool Walk(const glm::vec3& target, float speed);
    bool Dodge(const glm::vec3& position);
    void StopWalking();
    void Fight();
    bool InLineOfFire(const glm::vec3& eye, const glm::vec3& forward,
                      const engine::GameObject& target);
    void AnswerSkillCheck();
    void RecordStage();

    // Clicks an interface button at that path if it is shown and can be clicked.
    bool Click(const std::string& path);
    bool Shown(const std::string& path) const;
    engine::GameObject* FindPath(const std::string& path) const;
    // The scene's one component of that type, found once and kept while it lives.
    template <typename T>
    T* Seen(engine::Ref<T>& slot) const;
    void Tap(const std::string& touchButton);
    void ReleaseTaps();
    double Now() const;
    float Uniform(float low, float high);

    engine::Runtime& runtime_;
    std::mt19937 random_;
    std::string scene_;
    double sceneSince_ = 0.0;
    double nextActionAt_ = 0.0;
    int entranceStep_ = 0;
    bool videosWatched_ = false;
    bool clockTurned_ = false;
    bool shopVisited_ = false;
    bool shopVideoWatched_ = false;
    bool missionsVisited_ = false;

    // Stage state.
    std::vector<Waypoint> route_;
    size_t nextWaypoint_ = 0;
    std::set<std::string> used_;
    bool walking_ = false;
    bool dodging_ = false;
    double dodgeUntil_ = 0.0;
    double nextDodgeAt_ = 0.0;
    double skillCheckPressAt_ = -1.0;
    bool inSkillCheck_ = false;
    std::string targetZombie_;
    bool aimHead_ = false;
    double nextShotAt_ = 0.0;
    std::vector<std::string> tapped_;
    double stuckSince_ = 0.0;
    glm::vec3 lastPosition_{0.0f};

    mutable std::map<std::string, engine::Ref<engine::GameObject>, std::less<>> found_;
    mutable engine::Ref<ShootingEvent> encounter_;
    mutable engine::Ref<GameTimeManager> timer_;
    mutable engine::Ref<WeaponController> gun_;

    std::vector<StageRecord> stages_;
    int stagesFinished_ = 0;
    int videos_ = 0;
    int draws_ = 0;
};

}  // namespace mirewind
