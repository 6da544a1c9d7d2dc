/*
 * Tests the cutscene step that fades the main camera to another camera and switches the weapon
 * camera along with it. The fixture builds the cameras by hand, Step makes a configured step and
 * Reach takes it through AssignValues and then Run, the order in which a list uses it.
 * AssignValues settles which camera the step goes to, and Run starts the fade and returns how long
 * the list should wait. The main camera's last gameplay camera is the state that ties the tests
 * together, because a step that returns goes back to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/animation/AnimationPlayer.h"
#include "platform/engine/render/Camera.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/ConstantIds.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/GameCameraAnimated.h"
#include "platform/framework/GameCameraThirdPerson.h"
#include "platform/framework/MainCamera.h"
#include "platform/framework/StateHandler.h"
#include "player/ActionCameraCrossfadeForFirstPerson.h"

namespace mirewind {
namespace {

using engine::test::kFrame;
using framework::ActionParameter;
using framework::GameCamera;
using framework::MainCamera;

// The first-person rig: a main camera attached to the player's view in free play, the weapon
// camera drawing the gun, and a cutscene camera over the door.
class CrossfadeTest : public engine::test::EngineTest {
  protected:
    CrossfadeTest() {
        auto& view = world.CreateObject("Main Camera");
        view.SetTag(MainCamera::kTag);
        view.AddComponent<engine::Camera>();
        main = &view.AddComponent<MainCamera>();
        play = &world.CreateObject("First Person Cam").AddComponent<GameCamera>();
        door = &world.CreateObject("DoorCamera").AddComponent<GameCamera>();
        door->transform().SetPosition({4, 2, 4});
        auto& weaponObject = world.CreateObject("Weapon Camera");
        weaponObject.SetTag(ActionCameraCrossfadeForFirstPerson::kWeaponCameraTag);
        weapon = &weaponObject.AddComponent<engine::Camera>();
        // Attached while no cutscene runs, which makes this the last gameplay camera that the
        // returning steps look for.
        main->SetGameCamera(play);
    }

    std::shared_ptr<ActionCameraCrossfadeForFirstPerson> Step(GameCamera* camera, float time,
                                                              bool returnToLast) {
        auto step = std::make_shared<ActionCameraCrossfadeForFirstPerson>();
        step->linkedCamera = engine::Ref<GameCamera>(camera);
        step->transitionTime = time;
        step->returnToLast = returnToLast;
        return step;
    }

    // Assigns and runs the step as a list reaches it, in a cutscene.
    float Reach(ActionCameraCrossfadeForFirstPerson& step,
                const std::vector<ActionParameter>& parameters = {}) {
        // Cameras attached during a cutscene are not remembered as gameplay cameras, so the flag
        // has to be on before Run attaches one.
        rt.Service<framework::StateHandler>().SetCutsceneRunning(true);
        // Run on a step that is already running ends its wait, so the flag is cleared to make this
        // the first run.
        step.isRunning = false;
        step.AssignValues(parameters);
        return step.Run();
    }

    MainCamera* main = nullptr;
    GameCamera* play = nullptr;
    GameCamera* door = nullptr;
    engine::Camera* weapon = nullptr;
};

TEST_F(CrossfadeTest, FadingAwayAndBackSwitchesTheWeaponCamera) {
    struct Case {
        const char* name;
        bool returnToLast;
        float time;
        bool weaponOn;
    };
    const Case cases[] = {
        {"away over a second", false, 1.0f, false},
        {"away at once", false, 0.0f, false},
        {"back over a second", true, 1.0f, true},
        {"back at once", true, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cutscene flag is still on from the earlier cases when the two "back" cases attach
        // the door, so the last gameplay camera stays the play camera.
        main->SetGameCamera(c.returnToLast ? door : play);
        // Starts in the opposite of the expected state, so that the check below proves a switch:
        // for "away" the weapon camera begins on and must end off.
        weapon->SetEnabled(!c.weaponOn);
        // The returning step gets no linked camera at all; its target can come only from the last
        // gameplay camera.
        auto step = Step(c.returnToLast ? nullptr : door, c.time, c.returnToLast);
        Reach(*step);
        EXPECT_EQ(main->AttachedCamera(), c.returnToLast ? play : door);
        EXPECT_EQ(weapon->Enabled(), c.weaponOn);
        EXPECT_EQ(main->CrossfadeTime(), c.time);
        EXPECT_EQ(main->LastGameplayCamera(), play) << "the cutscene's camera became play's";
    }
}

TEST_F(CrossfadeTest, ReturnToLastOverridesTheLinkedCamera) {
    // Has to come before the door is attached. In free play the door itself would become the last
    // gameplay camera, and the step would return to it.
    rt.Service<framework::StateHandler>().SetCutsceneRunning(true);
    main->SetGameCamera(door);
    auto step = Step(door, 0.0f, true);
    step->AssignValues({});
    EXPECT_EQ(step->Camera(), play);
    EXPECT_EQ(step->linkedCamera.Get(), door) << "the editor's camera is kept";
}

TEST_F(CrossfadeTest, WaitsForTheFadeOnlyWhenTheListWaitsAndTheFadeTakesTime) {
    struct Case {
        float time;
        bool willWait;
        float firstRun;
    };
    // The wait equals the fade time only if both conditions hold: 1.5 seconds with waiting gives
    // 1.5, without waiting 0, and a cut of 0 seconds gives 0 even with waiting.
    for (Case c : {Case{1.5f, true, 1.5f}, Case{1.5f, false, 0.0f}, Case{0.0f, true, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.time) + (c.willWait ? " waiting" : " not waiting"));
        main->SetGameCamera(play);
        auto step = Step(door, c.time, false);
        step->willWait = c.willWait;
        EXPECT_EQ(Reach(*step), c.firstRun);
        EXPECT_EQ(step->isRunning, c.firstRun > 0.0f);
        if (c.firstRun > 0.0f) {
            EXPECT_EQ(step->Run(), 0.0f) << "the second run ends the wait";
            EXPECT_FALSE(step->isRunning);
        }
    }
}

TEST_F(CrossfadeTest, InACutsceneTheListGoesOnOnceTheFadeIsOver) {
    auto& cutscene = world.CreateObject("DoorScene").AddComponent<framework::Cutscene>();
    // The second step has no camera of its own and returns to the play camera, so the cutscene
    // leaves the view as it found it.
    cutscene.actions = {Step(door, 1.0f, false), Step(nullptr, 0.5f, true)};
    cutscene.Interact();
    EXPECT_EQ(main->AttachedCamera(), door);
    EXPECT_FALSE(weapon->Enabled());
    // The frame counts fit an eighth of a second a frame: the fade of 1 second covers eight
    // frames, so the second step is not reached after seven, and its 0.5 seconds cover four more.
    rt.Run(7);
    EXPECT_EQ(main->AttachedCamera(), door);
    rt.Run(1);
    EXPECT_EQ(main->AttachedCamera(), play);
    EXPECT_TRUE(weapon->Enabled());
    rt.Run(4);
    EXPECT_FALSE(cutscene.IsRunning());
    EXPECT_EQ(main->LastGameplayCamera(), play);
}

TEST_F(CrossfadeTest, ACameraAlreadyAttachedOrNoneChangesNothing) {
    // The cast gives both list entries the same type; with a bare nullptr the element type of the
    // braced list could not be deduced.
    for (GameCamera* camera : {play, static_cast<GameCamera*>(nullptr)}) {
        SCOPED_TRACE(camera ? "attached" : "none");
        auto step = Step(camera, 1.0f, false);
        EXPECT_EQ(Reach(*step), 0.0f);
        EXPECT_TRUE(weapon->Enabled()) << "the gun vanished for a cut that did not happen";
        EXPECT_FALSE(main->IsCrossfading());
        EXPECT_FALSE(step->isRunning);
    }
}

TEST_F(CrossfadeTest, WithoutAWeaponCameraTheFadeStillRuns) {
    // The whole object goes, so the search by tag finds nothing. That is an accepted setup, which
    // is why no warning may be logged.
    world.DestroyImmediate(weapon->gameObject());
    auto step = Step(door, 1.0f, false);
    EXPECT_EQ(Reach(*step), 1.0f);
    EXPECT_EQ(main->AttachedCamera(), door);
    EXPECT_TRUE(main->IsCrossfading());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

TEST_F(CrossfadeTest, SkipCutsAtOnceAndLeavesTheWeaponCamera) {
    for (bool returnToLast : {false, true}) {
        SCOPED_TRACE(returnToLast ? "back" : "away");
        main->SetGameCamera(returnToLast ? door : play);
        // Set to the state that a normal run would change: on when fading away, off when coming
        // back. If Skip touched the weapon camera, the last check of the loop would see it.
        weapon->SetEnabled(!returnToLast);
        // The door is linked in both passes. In the second pass returnToLast overrides it, and the
        // step ends on the play camera.
        auto step = Step(door, 2.0f, returnToLast);
        rt.Service<framework::StateHandler>().SetCutsceneRunning(true);
        // Skip is called without Reach, so the camera has to be settled here first.
        step->AssignValues({});
        step->Skip();
        EXPECT_EQ(main->AttachedCamera(), returnToLast ? play : door);
        EXPECT_FALSE(main->IsCrossfading());
        EXPECT_FALSE(main->IsMoving());
        EXPECT_EQ(weapon->Enabled(), !returnToLast) << "skip switched the weapon camera";
    }
}

TEST_F(CrossfadeTest, ThePreparedCameraIsResetOrStartsItsClip) {
    auto& orbitObject = world.CreateObject("Orbit");
    auto& orbit = orbitObject.AddComponent<framework::GameCameraThirdPerson>();
    orbit.target = engine::Ref<engine::GameObject>(&world.CreateObject("Body"));
    // With no pitch the full distance lies in the horizontal plane, which lets the position check
    // below compare z with the plain distance.
    orbit.initialPitch = 0.0f;
    // Turned away from its initial angles, so that a missing reset would show in the spin and the
    // position.
    orbit.SetRotation(120.0f, 40.0f);
    auto& dollyObject = world.CreateObject("Dolly");
    auto& dolly = dollyObject.AddComponent<framework::GameCameraAnimated>();
    dolly.clip = "Sweep";
    auto& clips = dollyObject.AddComponent<engine::AnimationPlayer>();
    // The clip state is filled in by hand, and its name has to match the dolly's clip, because
    // that name is what gets played.
    engine::AnimationClipState sweep;
    sweep.name = "Sweep";
    sweep.length = 2.0f;
    clips.clips = {sweep};

    Reach(*Step(&orbit, 0.0f, false));
    EXPECT_EQ(orbit.ResetCount(), 1);
    EXPECT_EQ(orbit.Spin(), orbit.initialSpin);
    EXPECT_NEAR(orbit.transform().Position().z, -orbit.distance, 1e-4f) << "not moved to target";

    Reach(*Step(&dolly, 0.0f, false));
    EXPECT_EQ(clips.PlayCount("Sweep"), 1);
    EXPECT_TRUE(clips.IsPlaying("Sweep"));

    main->SetGameCamera(play);
    orbit.SetRotation(90.0f, 0.0f);
    auto skipped = Step(&orbit, 3.0f, false);
    skipped->AssignValues({});
    skipped->Skip();
    // One reset came from the run at the top of the test and the second from this Skip, although
    // Run was never called on the skipped step.
    EXPECT_EQ(orbit.ResetCount(), 2) << "a skipped cut still starts the camera right";
}

TEST_F(CrossfadeTest, TheCameraComesFromTheParameterThenTheConstantId) {
    rt.Service<framework::ConstantIds>().Register(41, door->gameObject());
    auto& side = world.CreateObject("SideCamera").AddComponent<GameCamera>();
    ActionParameter given = ActionParameter::OfObject(&side.gameObject(), 0);

    // The three sources lead to three different cameras, so each check tells which one won: the
    // parameter gives the side camera, the constant ID 41 the door and the linked camera play.
    auto step = Step(play, 0.0f, false);
    step->parameterID = 0;
    step->constantID = 41;
    step->AssignValues({given});
    EXPECT_EQ(step->Camera(), &side);

    step->AssignValues({});
    EXPECT_EQ(step->Camera(), door);

    // A constant ID of 0 means that none is set, so the step falls back to its linked camera.
    step->constantID = 0;
    step->AssignValues({});
    EXPECT_EQ(step->Camera(), play);

    auto& bare = world.CreateObject("NoCamera");
    // An object handed over by parameter counts even if it has no camera. The result is null with
    // a warning, not a fallback to the linked play camera.
    step->AssignValues({ActionParameter::OfObject(&bare, 0)});
    EXPECT_EQ(step->Camera(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "has no game camera"));
}

TEST_F(CrossfadeTest, WithoutAMainCameraTheStepWarnsAndFinishes) {
    // With nothing to attach a camera to, Run must return 0 so that the list goes on, and must
    // leave the gun visible because no cut took place.
    world.DestroyImmediate(main->gameObject());
    auto step = Step(door, 1.0f, false);
    EXPECT_EQ(Reach(*step), 0.0f);
    EXPECT_TRUE(weapon->Enabled());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no main camera"));
}

}  // namespace
}  // namespace mirewind
