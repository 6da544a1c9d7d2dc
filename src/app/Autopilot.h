#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Ref.h"

namespace mirewind::engine {
class Button;
class Camera;
class GameObject;
class InputQueue;
class Runtime;
}  // namespace mirewind::engine

namespace mirewind::framework {
class Menu;
}

namespace mirewind::touch {
class TouchButton;
class TouchJoystick;
}  // namespace mirewind::touch

namespace mirewind {

class WeaponController;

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
//
// Like a player it looks a few times a second where that is enough (which zombie to aim at,
// what it has found) and holds the sticks in between, and reacts at once where the game asks
// it (a menu, the skill check, the ghost, the sights on a target). What it watches is found
// once a scene and kept, so that a frame costs it no search, string or allocation (only the
// zombies are listed afresh, at each pick).
class Autopilot {
  public:
    Autopilot(engine::Runtime& runtime, std::uint32_t seed);

    // Called once per frame, after the frame: the input it gives is sampled at the start of
    // the next one.
    void Tick();

    int StagesFinished() const { return stagesFinished_; }

  private:
    enum class Goal { Hotspot, Item, Zone, Exit, Done };
    enum class Screen { Title, Entrance, Stage, Shop, Missions, Other };
    struct Waypoint {
        Goal goal;
        std::string path;  // the object to reach
        glm::vec3 where{0.0f};
    };
    // Something the autopilot looks at each frame: found once and kept while it lives. What is
    // not there is looked for again only a glance later, so that a scene without it does not
    // cost a search every frame.
    template <typename T>
    struct Watched {
        engine::Ref<T> found;
        double lookAgainAt = 0.0;
    };
    // What a stage shows that the autopilot watches, forgotten with each scene.
    struct StageSight {
        Watched<engine::Button> useButton;
        Watched<engine::Button> continueButton;
        Watched<engine::Button> resultBack;
        Watched<touch::TouchButton> skillCheckAction;
        Watched<touch::TouchButton> fire;
        Watched<touch::TouchButton> reload;
        Watched<touch::TouchJoystick> walkStick;
        Watched<touch::TouchJoystick> lookStick;
        Watched<engine::GameObject> camera;
        Watched<engine::Camera> lens;
        Watched<framework::Menu> ghosts;
        Watched<engine::GameObject> stalker;
        Watched<engine::GameObject> exit;
        Watched<WeaponController> gun;
    };

    void EnterScene(const std::string& scene);
    void TickEntrance();
    void TickStage();
    void TickMenuScene();
    void PlanStage();
    bool Walk(const glm::vec3& target, float speed);
    bool Dodge(const glm::vec3& position);
    void StopWalking();
    void Fight(touch::TouchJoystick& look);
    engine::GameObject* ChooseTarget(const glm::vec3& eye);
    bool InLineOfFire(const glm::vec3& eye, const glm::vec3& forward,
                      const engine::GameObject& target);
    void AnswerSkillCheck();

    // Where the autopilot's input goes: the record of the next frame.
    engine::InputQueue& Input();
    // Clicks an interface button at that path if it is shown and can be clicked.
    bool Click(const std::string& path);
    bool Click(engine::Button* button, std::string_view path);
    static bool Shown(const engine::Button* button);
    engine::GameObject* FindPath(std::string_view path) const;
    // The watched thing if it is still there, else what `search` finds now (at most once a
    // glance while nothing is found).
    template <typename T, typename Search>
    T* Watch(Watched<T>& slot, Search search);
    // The object at that path, or that object's component of type T.
    template <typename T>
    T* Look(Watched<T>& slot, std::string_view path);
    // The scene's one component of that type.
    template <typename T>
    T* Seen(Watched<T>& slot);
    touch::TouchJoystick* Stick(Watched<touch::TouchJoystick>& slot, std::string_view name);
    void Tap(Watched<touch::TouchButton>& slot, std::string_view touchButton);
    void ReleaseTaps();
    double Now() const;
    float Uniform(float low, float high);

    engine::Runtime& runtime_;
    std::mt19937 random_;
    std::string scene_;
    Screen screen_ = Screen::Other;
    double sceneSince_ = 0.0;
    double nextActionAt_ = 0.0;
    int entranceStep_ = 0;
    bool videosWatched_ = false;
    bool clockTurned_ = false;
    bool shopVisited_ = false;
    bool shopVideoWatched_ = false;
    bool missionsVisited_ = false;

    // Stage state.
    StageSight sight_;
    std::vector<Waypoint> route_;
    size_t nextWaypoint_ = 0;
    bool walking_ = false;
    bool dodging_ = false;
    double dodgeUntil_ = 0.0;
    double nextDodgeAt_ = 0.0;
    double skillCheckPressAt_ = -1.0;
    bool inSkillCheck_ = false;
    // The zombie aimed at; whether the last pick found one, and when to pick again.
    engine::Ref<engine::GameObject> target_;
    bool holdingTarget_ = false;
    double retargetAt_ = 0.0;
    bool aimHead_ = false;
    double nextShotAt_ = 0.0;
    std::vector<engine::Ref<touch::TouchButton>> tapped_;
    double stuckSince_ = 0.0;
    glm::vec3 lastPosition_{0.0f};

    // What the entrance and the menus are looked at by, asked at a player's pace.
    mutable std::map<std::string, engine::Ref<engine::GameObject>, std::less<>> found_;

    int stagesFinished_ = 0;
};

}  // namespace mirewind
