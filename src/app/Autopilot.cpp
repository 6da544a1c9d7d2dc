#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "core/ACUtil.h"
#include "encounters/EnemyHealth.h"
#include "encounters/SpawnManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputQueue.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/physics/PhysicsSystem.h"
#include "platform/engine/render/Camera.h"
#include "platform/engine/ui/Button.h"
#include "platform/framework/Hotspot.h"
#include "platform/framework/Hotspots.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Player.h"
#include "platform/framework/PlayerSlot.h"
#include "platform/framework/StateHandler.h"
#include "platform/framework/Variables.h"
#include "platform/touch/TouchButton.h"
#include "platform/touch/TouchControls.h"
#include "platform/touch/TouchJoystick.h"
#include "player/WeaponController.h"

namespace mirewind {

namespace {

// How long the autopilot looks at a screen before it presses on, and between presses.
constexpr double kThinkSeconds = 1.0;
// The third-person stick's throw while walking, and how near counts as there.
constexpr float kWalkThrow = 0.12f;
constexpr float kArrived = 0.4f;
// Seconds without getting nearer before a waypoint is given up.
constexpr double kStuckSeconds = 10.0;
// Aiming: degrees of error at which the stick is fully thrown, and close enough to fire.
constexpr float kFullThrowDegrees = 20.0f;
constexpr float kFireDegrees = 0.8f;
constexpr double kShotInterval = 0.3;
// A player holding fire while something stands in the way looks again this much later.
constexpr double kHoldFireSeconds = 0.1;
// How often the nearest zombie is picked again while the one aimed at lives.
constexpr double kRetargetSeconds = 0.25;
// A glance: how long what is not on screen stays unlooked-for.
constexpr double kGlanceSeconds = 0.25;

const char* const kItemTag = "Item";
// Pickups further out than this lie off the school's floor.
constexpr float kFloorHalf = 19.0f;
const char* const kStalker = "Ghosts/Stalker";
// How near the stalker may come before the player runs, and how hard.
constexpr float kDodgeDistance = 3.0f;
constexpr float kDodgeThrow = 0.2f;
constexpr double kDodgeRun = 1.5;
constexpr double kDodgeRest = 4.0;
const char* const kEntranceButtons = "GameTimeCanvas/SafeArea/";
const char* const kZones[] = {"Zones/SkillCheckZone", "Zones/GhostZone", "Zones/EncounterZone"};
const char* const kExit = "Zones/ExitZone";
const char* const kUseButton = "StageHUD/UseButton";
const char* const kContinueButton = "ContinueMenu/Panel/ContinueButton";
const char* const kResultBackButton = "ResultMenu/Panel/BackButton";
const char* const kSkillCheckAction = "SkillCheckMenu/Action";
const char* const kFirstPersonCamera = "Player/FirstPersonRig/First Person Cam";
const char* const kWalkStick = "Camera Third";
const char* const kLookStick = "Camera First";

float Degrees(float radians) {
    return radians * 57.2957795f;
}

float WrapDegrees(float angle) {
    while (angle > 180.0f)
        angle -= 360.0f;
    while (angle < -180.0f)
        angle += 360.0f;
    return angle;
}

}  // namespace

Autopilot::Autopilot(engine::Runtime& runtime, std::uint32_t seed)
    : runtime_(runtime), random_(seed) {}

double Autopilot::Now() const {
    return runtime_.GetTime().GameTime();
}

float Autopilot::Uniform(float low, float high) {
    return engine::Random::Unit(random_) * (high - low) + low;
}

engine::GameObject* Autopilot::FindPath(std::string_view path) const {
    // What the autopilot looks at stays where it is while a scene is open: each path is
    // searched for once (again only if what it found has gone).
    auto known = found_.find(path);
    if (known != found_.end()) {
        if (engine::GameObject* object = known->second.Get())
            return object;
    }
    const auto slash = path.find('/');
    engine::GameObject* object = runtime_.GetWorld().Find(path.substr(0, slash));
    if (object && slash != std::string_view::npos)
        object = object->FindChild(path.substr(slash + 1));
    if (object)
        found_.insert_or_assign(std::string(path), object);
    return object;
}

template <typename T, typename Search>
T* Autopilot::Watch(Watched<T>& slot, Search search) {
    if (T* seen = slot.found.Get())
        return seen;
    if (Now() < slot.lookAgainAt)
        return nullptr;
    T* seen = search();
    slot.found = seen;
    if (!seen)
        slot.lookAgainAt = Now() + kGlanceSeconds;
    return seen;
}

template <typename T>
T* Autopilot::Look(Watched<T>& slot, std::string_view path) {
    return Watch(slot, [&]() -> T* {
        engine::GameObject* object = FindPath(path);
        if constexpr (std::is_same_v<T, engine::GameObject>)
            return object;
        else
            return object ? object->GetComponent<T>() : nullptr;
    });
}

template <typename T>
T* Autopilot::Seen(Watched<T>& slot) {
    return Watch(slot, [&] { return runtime_.GetWorld().FindComponent<T>(true); });
}

touch::TouchJoystick* Autopilot::Stick(Watched<touch::TouchJoystick>& slot, std::string_view name) {
    return Watch(slot, [&] { return runtime_.Service<touch::TouchControls>().FindJoystick(name); });
}

bool Autopilot::Shown(const engine::Button* button) {
    return button && button->gameObject().ActiveInHierarchy() && button->IsActiveAndEnabled() &&
           button->Interactable();
}

bool Autopilot::Click(engine::Button* button, std::string_view path) {
    if (!Shown(button))
        return false;
    engine::Log::Info("autopilot: press {}", path);
    // Shown is what a click asks for, so the click is taken at the next frame's input point.
    Input().Click(button->Id());
    return true;
}

engine::InputQueue& Autopilot::Input() {
    return runtime_.Service<engine::InputQueue>();
}

bool Autopilot::Click(const std::string& path) {
    engine::GameObject* object = FindPath(path);
    return Click(object ? object->GetComponent<engine::Button>() : nullptr, path);
}

// The button the kit gives first for that name (a shown one, when several share it) is kept
// and tapped again while it can be touched; only then is the kit asked again.
void Autopilot::Tap(Watched<touch::TouchButton>& slot, std::string_view touchButton) {
    const auto answers = [](const touch::TouchButton* b) {
        return b && b->IsVisible() && b->IsActiveAndEnabled();
    };
    touch::TouchButton* button = slot.found.Get();
    if (!answers(button)) {
        button = runtime_.Service<touch::TouchControls>().FindButton(touchButton);
        slot.found = button;
        if (!answers(button))
            return;
    }
    Input().Touch(button->Id(), engine::TouchPhase::Down);
    tapped_.emplace_back(button);
}

// A tapped button is let go the frame after, where it was pressed.
void Autopilot::ReleaseTaps() {
    for (const auto& tapped : tapped_)
        if (touch::TouchButton* button = tapped.Get())
            Input().Touch(button->Id(), engine::TouchPhase::Up);
    tapped_.clear();
}

void Autopilot::Tick() {
    ReleaseTaps();
    static const std::string kNoScene;
    const engine::Scene* active = runtime_.GetWorld().ActiveScene();
    const std::string& scene = active ? active->Name() : kNoScene;
    if (scene != scene_)
        EnterScene(scene);
    if (Now() - sceneSince_ < kThinkSeconds)
        return;
    switch (screen_) {
        case Screen::Title:
            if (Now() >= nextActionAt_ && Click("StartButton"))
                nextActionAt_ = Now() + 1e9;
            break;
        case Screen::Entrance:
            TickEntrance();
            break;
        case Screen::Stage:
            TickStage();
            break;
        case Screen::Shop:
        case Screen::Missions:
            TickMenuScene();
            break;
        case Screen::Other:
            break;
    }
}

void Autopilot::EnterScene(const std::string& scene) {
    if (screen_ == Screen::Stage)
        ++stagesFinished_;
    scene_ = scene;
    screen_ = scene == "Title"       ? Screen::Title
              : scene == "Entrance"  ? Screen::Entrance
              : scene == "MainStage" ? Screen::Stage
              : scene == "Shop"      ? Screen::Shop
              : scene == "Missions"  ? Screen::Missions
                                     : Screen::Other;
    sceneSince_ = Now();
    found_.clear();
    sight_ = {};
    nextActionAt_ = Now() + kThinkSeconds;
    if (scene == "Entrance") {
        entranceStep_ = 0;
    } else if (scene == "MainStage") {
        videosWatched_ = false;
        clockTurned_ = false;
        route_.clear();
        nextWaypoint_ = 0;
        walking_ = false;
        inSkillCheck_ = false;
        target_.Reset();
        holdingTarget_ = false;
        retargetAt_ = 0.0;
        stuckSince_ = Now();
    }
}

void Autopilot::TickEntrance() {
    if (Now() < nextActionAt_)
        return;
    const std::string at = kEntranceButtons;
    bool acted = false;
    switch (entranceStep_++) {
        case 0:
            // Once a session, the shop's video, for the coins the treasure door asks. First,
            // because the right to open the door that the treasure video gives lasts only
            // while the entrance is open.
            if (!shopVisited_ && Click(at + "Menus/Shop")) {
                shopVisited_ = true;
                acted = true;
            }
            break;
        case 1:
            // The videos, once after each stage (and before the first).
            if (!videosWatched_ && Click(at + "Videos/ExLifeVideo"))
                acted = true;
            break;
        case 2:
            if (!videosWatched_ && Click(at + "Videos/TreasureVideo"))
                acted = true;
            videosWatched_ = true;
            break;
        case 3:
            acted = Click(at + "Treasure/Door");
            break;
        case 4:
            // A draw opens the prize menu, which stays up until it is closed.
            acted = Click("PrizeCanvas/Panel/Close");
            break;
        case 5:
            if (!missionsVisited_ && Click(at + "Menus/Missions")) {
                missionsVisited_ = true;
                acted = true;
            }
            break;
        case 6:
            // After a cleared stage, the next one on the clock (it only turns to stages
            // that are open).
            if (!clockTurned_ && stagesFinished_ > 0) {
                clockTurned_ = true;
                acted = Click(at + "StageClock/Up");
            }
            break;
        case 7:
            acted = Click(at + "Go");
            break;
        default:
            // The way on did not open (a cutscene held it): try again.
            entranceStep_ = 7;
            break;
    }
    nextActionAt_ = Now() + (acted ? 2.0 : 0.2);
}

void Autopilot::TickMenuScene() {
    if (Now() < nextActionAt_)
        return;
    if (screen_ == Screen::Shop) {
        if (!shopVideoWatched_ && Click("ShopCanvas/Header/Video")) {
            shopVideoWatched_ = true;
        } else {
            Click("ShopCanvas/Close");
        }
    } else if (screen_ == Screen::Missions) {
        Click("MissionCanvas/MissionPanel/CloseButton");
    }
    nextActionAt_ = Now() + 2.0;
}

void Autopilot::PlanStage() {
    framework::Player* player = runtime_.Service<framework::PlayerSlot>().Player();
    if (!player)
        return;
    // Doors, drawers, lockers and the pickups lying on the floor, in the order a player would
    // take them: always the nearest one not yet planned.
    std::vector<Waypoint> left;
    for (framework::Hotspot* hotspot : runtime_.Service<framework::Hotspots>().All())
        left.push_back(
            {Goal::Hotspot, hotspot->gameObject().Path(), hotspot->transform().Position()});
    for (engine::GameObject* item : runtime_.GetWorld().FindAllWithTag(kItemTag)) {
        const glm::vec3 where = item->transform().Position();
        if (std::abs(where.x) <= kFloorHalf && std::abs(where.z) <= kFloorHalf)
            left.push_back({Goal::Item, item->Path(), where});
    }
    glm::vec3 from = player->Position();
    const auto ground = [](const glm::vec3& a, const glm::vec3& b) {
        return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
    };
    while (!left.empty()) {
        auto nearest =
            std::min_element(left.begin(), left.end(), [&](const auto& a, const auto& b) {
                return ground(a.where, from) < ground(b.where, from);
            });
        route_.push_back(*nearest);
        from = nearest->where;
        left.erase(nearest);
    }
    for (const char* zone : kZones)
        if (engine::GameObject* object = FindPath(zone); object && object->ActiveInHierarchy())
            route_.push_back({Goal::Zone, zone, object->transform().Position()});
    route_.push_back({Goal::Exit, kExit, glm::vec3(0.0f)});
    if (engine::GameObject* exit = FindPath(kExit))
        route_.back().where = exit->transform().Position();
    route_.push_back({Goal::Done, "", glm::vec3(0.0f)});
}

void Autopilot::TickStage() {
    if (route_.empty())
        PlanStage();
    // Menus that wait for a choice.
    if (Now() >= nextActionAt_) {
        if (Click(Look(sight_.continueButton, kContinueButton), kContinueButton)) {
            nextActionAt_ = Now() + kThinkSeconds;
            return;
        }
        if (Click(Look(sight_.resultBack, kResultBackButton), kResultBackButton)) {
            nextActionAt_ = Now() + kThinkSeconds;
            return;
        }
    }
    AnswerSkillCheck();
    if (inSkillCheck_) {
        StopWalking();
        return;
    }
    // The first-person stick is on screen while the gun is out.
    if (touch::TouchJoystick* look = Stick(sight_.lookStick, kLookStick);
        look && look->IsVisible()) {
        StopWalking();
        Fight(*look);
        return;
    }
    if (!runtime_.Service<framework::StateHandler>().IsInGameplay() ||
        nextWaypoint_ >= route_.size()) {
        StopWalking();
        return;
    }
    Waypoint& next = route_[nextWaypoint_];
    framework::Player* player = runtime_.Service<framework::PlayerSlot>().Player();
    if (!player || next.goal == Goal::Done) {
        StopWalking();
        return;
    }
    if (Dodge(player->Position()))
        return;
    if (next.goal == Goal::Exit) {
        // The exit opens once the encounter is over; until then, wait where we are.
        engine::GameObject* exit = Look(sight_.exit, kExit);
        if (!exit || !exit->ActiveInHierarchy()) {
            StopWalking();
            return;
        }
    }
    const glm::vec3 position = player->Position();
    if (glm::length(position - lastPosition_) > 0.05f) {
        lastPosition_ = position;
        stuckSince_ = Now();
    }
    if (Now() - stuckSince_ > kStuckSeconds) {
        engine::Log::Info("autopilot: giving up on {}", next.path);
        ++nextWaypoint_;
        stuckSince_ = Now();
        return;
    }
    if (next.goal == Goal::Hotspot) {
        const bool near =
            Walk(next.where, kWalkThrow) ||
            glm::length(glm::vec2(position.x - next.where.x, position.z - next.where.z)) < 1.0f;
        engine::Button* use = Look(sight_.useButton, kUseButton);
        if (near && Now() >= nextActionAt_ && Shown(use)) {
            StopWalking();
            Click(use, kUseButton);
            ++nextWaypoint_;
            nextActionAt_ = Now() + 1.5;
        }
        return;
    }
    if (Walk(next.where, kWalkThrow)) {
        ++nextWaypoint_;
        nextActionAt_ = Now() + 0.5;
    }
}

bool Autopilot::Dodge(const glm::vec3& position) {
    // The stalking ghost jumps at the player: one that comes near is run from, straight away
    // from it, until it is left behind.
    framework::Menu* ghosts = Watch(
        sight_.ghosts, [this] { return runtime_.Service<framework::Menus>().Find("Ghosts"); });
    engine::GameObject* ghost = Look(sight_.stalker, kStalker);
    if (!ghosts || !ghosts->IsOn() || !ghost || !ghost->ActiveInHierarchy())
        return false;
    // A short run, then on along the way for a while: a ghost that keeps up is not outrun.
    if (!dodging_ && Now() < nextDodgeAt_)
        return false;
    if (dodging_ && Now() >= dodgeUntil_) {
        dodging_ = false;
        nextDodgeAt_ = Now() + kDodgeRest;
        return false;
    }
    const glm::vec3 from = ghost->transform().Position();
    glm::vec2 away(position.x - from.x, position.z - from.z);
    const float distance = glm::length(away);
    if (distance > kDodgeDistance)
        return false;
    if (distance < 0.01f)
        away = glm::vec2(1.0f, 0.0f);
    // Not off the floor.
    glm::vec3 target =
        position + glm::vec3(away.x, 0.0f, away.y) / std::max(distance, 0.01f) * 3.0f;
    target.x = std::clamp(target.x, -kFloorHalf, kFloorHalf);
    target.z = std::clamp(target.z, -kFloorHalf, kFloorHalf);
    if (!dodging_) {
        engine::Log::Info("autopilot: dodging the ghost");
        dodgeUntil_ = Now() + kDodgeRun;
    }
    dodging_ = true;
    Walk(target, kDodgeThrow);
    return true;
}

bool Autopilot::Walk(const glm::vec3& target, float speed) {
    touch::TouchJoystick* stick = Stick(sight_.walkStick, kWalkStick);
    framework::Player* player = runtime_.Service<framework::PlayerSlot>().Player();
    if (!stick || !player)
        return false;
    const glm::vec3 position = player->Position();
    const glm::vec2 offset(target.x - position.x, target.z - position.z);
    const float distance = glm::length(offset);
    if (distance < kArrived) {
        StopWalking();
        return true;
    }
    // Slow down near the target so one update does not step past it.
    const float motor = 0.3f;
    const float throwAmount = std::min(speed, distance / motor);
    Input().Touch(stick->Id(), engine::TouchPhase::Move, offset / distance * throwAmount);
    walking_ = true;
    return false;
}

void Autopilot::StopWalking() {
    if (!walking_)
        return;
    if (touch::TouchJoystick* stick = Stick(sight_.walkStick, kWalkStick))
        Input().Touch(stick->Id(), engine::TouchPhase::Up);
    walking_ = false;
}

void Autopilot::AnswerSkillCheck() {
    // The menu's own Action button, on screen while the check runs.
    touch::TouchButton* button = Look(sight_.skillCheckAction, kSkillCheckAction);
    const bool showing = button && button->gameObject().ActiveInHierarchy() &&
                         button->IsActiveAndEnabled() && button->IsVisible();
    if (!showing) {
        inSkillCheck_ = false;
        return;
    }
    if (!inSkillCheck_) {
        inSkillCheck_ = true;
        // A player's thumb is not always quick enough: now and then the press comes late.
        skillCheckPressAt_ = Now() + Uniform(0.3f, 3.6f);
    }
    if (skillCheckPressAt_ >= 0.0 && Now() >= skillCheckPressAt_) {
        Input().Touch(button->Id(), engine::TouchPhase::Down);
        tapped_.emplace_back(button);
        skillCheckPressAt_ = -1.0;
    }
}

bool Autopilot::InLineOfFire(const glm::vec3& eye, const glm::vec3& forward,
                             const engine::GameObject& target) {
    // A player holds fire while a falling zombie stands between the gun and the next one.
    auto* gun = Seen(sight_.gun);
    const auto hit = runtime_.Service<engine::PhysicsSystem>().Raycast(
        eye, forward, gun ? gun->range : 100.0f,
        gun ? gun->layerMask : engine::LayerMask::Everything());
    engine::GameObject* struck = hit ? hit->gameObject() : nullptr;
    return struck && (struck == &target || struck->IsChildOf(target));
}

engine::GameObject* Autopilot::ChooseTarget(const glm::vec3& eye) {
    // The nearest zombie, picked again a few times a second; in between the sights stay on the
    // one picked while it is there. One that has gone is replaced at once.
    engine::GameObject* held = target_.Get();
    const bool there =
        held && held->ActiveInHierarchy() && held->CompareTag(SpawnManager::kZombieTag);
    if (Now() < retargetAt_) {
        if (there)
            return held;
        if (!holdingTarget_)
            return nullptr;
    }
    engine::GameObject* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (engine::GameObject* zombie :
         runtime_.GetWorld().FindAllWithTag(SpawnManager::kZombieTag)) {
        const float distance = glm::length(zombie->transform().Position() - eye);
        if (distance < best) {
            best = distance;
            nearest = zombie;
        }
    }
    retargetAt_ = Now() + kRetargetSeconds;
    holdingTarget_ = nearest != nullptr;
    if (!nearest) {
        target_.Reset();
        return nullptr;
    }
    if (nearest != held || !there) {
        target_ = nearest;
        aimHead_ = Uniform(0.0f, 1.0f) < 0.7f;
    }
    return nearest;
}

void Autopilot::Fight(touch::TouchJoystick& look) {
    engine::GameObject* camera = Look(sight_.camera, kFirstPersonCamera);
    if (!camera)
        return;
    auto* gun = Seen(sight_.gun);
    if (gun && gun->bulletsRemaining == 0 && Now() >= nextShotAt_) {
        Tap(sight_.reload, "Reload");
        nextShotAt_ = Now() + 0.5;
        Input().Touch(look.Id(), engine::TouchPhase::Up);
        return;
    }
    auto* lens = Watch(sight_.lens, [&] { return camera->GetComponent<engine::Camera>(); });
    const glm::vec3 eye = lens ? lens->RayOrigin() : camera->transform().Position();
    engine::GameObject* target = ChooseTarget(eye);
    if (!target) {
        Input().Touch(look.Id(), engine::TouchPhase::Up);
        return;
    }
    const glm::vec3 aimAt =
        target->transform().Position() + glm::vec3(0.0f, aimHead_ ? 1.65f : 1.0f, 0.0f);
    const glm::vec3 to = aimAt - eye;
    const glm::vec3 forward = camera->transform().Forward();
    const float yawError =
        WrapDegrees(Degrees(std::atan2(to.x, to.z)) - Degrees(std::atan2(forward.x, forward.z)));
    const float pitchError = Degrees(std::atan2(to.y, glm::length(glm::vec2(to.x, to.z)))) -
                             Degrees(std::asin(std::clamp(forward.y, -1.0f, 1.0f)));
    Input().Touch(look.Id(), engine::TouchPhase::Move,
                  glm::vec2(std::clamp(yawError / kFullThrowDegrees, -1.0f, 1.0f),
                            std::clamp(pitchError / kFullThrowDegrees, -1.0f, 1.0f)));
    if (std::abs(yawError) < kFireDegrees && std::abs(pitchError) < kFireDegrees &&
        Now() >= nextShotAt_) {
        if (InLineOfFire(eye, forward, *target)) {
            Tap(sight_.fire, "Action");
            nextShotAt_ = Now() + kShotInterval;
        } else {
            nextShotAt_ = Now() + kHoldFireSeconds;
        }
    }
}

}  // namespace mirewind
