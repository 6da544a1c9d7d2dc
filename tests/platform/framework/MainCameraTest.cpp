/*
 * Attaches game cameras to a main camera, by a cut, a timed move or a crossfade, then steps the
 * runtime and checks where the view stands. The scene graph carries the state: a test moves a game
 * camera's transform, and the main camera's own transform shows the result after the call or after
 * a frame. The later tests leave the main camera out and check how a game camera poses itself from
 * its target, or plays a clip on its object.
 */
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/animation/AnimationPlayer.h"
#include "platform/engine/render/Camera.h"
#include "platform/framework/GameCameraAnimated.h"
#include "platform/framework/GameCameraThirdPerson.h"
#include "platform/framework/MainCamera.h"
#include "platform/framework/PlayerSlot.h"
#include "platform/framework/StateHandler.h"

namespace mirewind::framework {
namespace {

using engine::test::kFrame;

// A main camera and two game cameras placed apart: the player's view and a cutscene's.
class MainCameraTest : public engine::test::EngineTest {
  protected:
    // The two poses differ in every coordinate, so a view position tells which camera it came
    // from. The x values 0 and 8 also let the travel test read the share of the way covered as x /
    // 8. No firstCamera is set here; a test that wants one sets it before its first step.
    MainCameraTest() {
        auto& view = world.CreateObject("Main Camera");
        view.SetTag(MainCamera::kTag);
        view.AddComponent<engine::Camera>();
        main = &view.AddComponent<MainCamera>();
        play = &world.CreateObject("PlayCamera").AddComponent<GameCamera>();
        play->transform().SetPosition({0, 1.5f, 0});
        scene = &world.CreateObject("SceneCamera").AddComponent<GameCamera>();
        scene->transform().SetPosition({8, 3, -4});
        scene->transform().SetEulerAngles({0, 90, 0});
    }

    // The state handler's flag decides whether an attached camera is remembered as the last
    // gameplay camera.
    void InCutscene(bool on) { rt.Service<StateHandler>().SetCutsceneRunning(on); }
    glm::vec3 ViewPosition() const { return main->transform().Position(); }

    MainCamera* main = nullptr;
    GameCamera* play = nullptr;
    GameCamera* scene = nullptr;
};

TEST_F(MainCameraTest, FoundThroughTheTag) {
    EXPECT_EQ(MainCamera::Find(rt.GetWorld()), main);
    main->gameObject().SetTag("Untagged");
    EXPECT_EQ(MainCamera::Find(rt.GetWorld()), nullptr);
}

TEST_F(MainCameraTest, FirstCameraIsAttachedAsThePlayStarts) {
    // This has to be set before the first step, because that step starts the play and attaches the
    // camera.
    main->firstCamera = engine::Ref<GameCamera>(play);
    rt.Step();
    EXPECT_EQ(main->AttachedCamera(), play);
    EXPECT_EQ(main->LastGameplayCamera(), play);
    EXPECT_EQ(ViewPosition(), glm::vec3(0, 1.5f, 0));
}

TEST_F(MainCameraTest, CrossfadeAttachesAtOnceAndFadesOverGameTime) {
    rt.Step();
    main->Crossfade(1.0f, scene);
    EXPECT_EQ(main->AttachedCamera(), scene);
    EXPECT_EQ(ViewPosition(), glm::vec3(8, 3, -4)) << "a crossfade does not travel";
    EXPECT_TRUE(main->IsCrossfading());
    EXPECT_EQ(main->CrossfadeProgress(), 0.0f);

    // A frame lasts 1/8 s, so four frames are half of the 1 s fade. After seven it stands at 7/8
    // and still runs, and the eighth ends it.
    rt.Run(4);
    EXPECT_FLOAT_EQ(main->CrossfadeProgress(), 0.5f);
    rt.Run(3);
    EXPECT_TRUE(main->IsCrossfading());
    rt.Run(1);
    EXPECT_FALSE(main->IsCrossfading());
    EXPECT_EQ(main->CrossfadeProgress(), 1.0f);
}

TEST_F(MainCameraTest, FadesFollowGameTimeNotFrames) {
    rt.Step();
    // At half speed a frame adds 1/16 s of game time, so eight frames bring the 1 s fade to 0.5.
    // Counted in real time it would be over.
    rt.GetTime().SetTimeScale(0.5f);
    main->Crossfade(1.0f, scene);
    rt.Run(8);
    EXPECT_FLOAT_EQ(main->CrossfadeProgress(), 0.5f);
}

TEST_F(MainCameraTest, SetGameCameraAtOnceEndsACrossfade) {
    rt.Step();
    main->Crossfade(2.0f, scene);
    // Without a time this is a cut. No frame runs before the checks, so the view, the fade and the
    // move method must all be settled within the call.
    main->SetGameCamera(play);
    EXPECT_EQ(main->AttachedCamera(), play);
    EXPECT_FALSE(main->IsCrossfading());
    EXPECT_FALSE(main->IsMoving());
    EXPECT_EQ(main->CurrentMoveMethod(), MoveMethod::Linear);
    EXPECT_EQ(ViewPosition(), glm::vec3(0, 1.5f, 0));
}

TEST_F(MainCameraTest, SetGameCameraWithATimeTravelsByTheMoveMethod) {
    struct Case {
        MoveMethod method;
        float halfway;  // share of the way covered after half the time
    };
    for (Case c : {Case{MoveMethod::Linear, 0.5f}, Case{MoveMethod::Smooth, 0.5f},
                   Case{MoveMethod::EaseIn, 0.25f}, Case{MoveMethod::EaseOut, 0.75f}}) {
        SCOPED_TRACE(static_cast<int>(c.method));
        // The cut puts the view back at x = 0, so that each method travels the whole way from the
        // same start.
        main->SetGameCamera(play);
        main->SetGameCamera(scene, 1.0f, c.method);
        // The journey starts from where the view stands, and nothing is covered until a frame
        // runs.
        EXPECT_EQ(ViewPosition(), glm::vec3(0, 1.5f, 0));
        rt.Run(4);
        // Half the time has passed: EaseIn has covered 0.5 * 0.5 = 0.25 of the 8 units and stands
        // at x = 2, EaseOut has covered 1 - 0.25 = 0.75 and stands at x = 6. Linear and Smooth
        // meet at x = 4.
        EXPECT_NEAR(ViewPosition().x, 8.0f * c.halfway, 1e-4f);
        rt.Run(4);
        EXPECT_FALSE(main->IsMoving());
        EXPECT_NEAR(ViewPosition().x, 8.0f, 1e-4f);
    }
}

TEST_F(MainCameraTest, TheViewFollowsTheAttachedCameraEveryFrame) {
    main->SetGameCamera(play);
    // The camera moves after it was attached, so the view has to read its pose again in the frame;
    // a pose copied once on attaching would be out of date.
    play->transform().SetPosition({2, 2, 2});
    rt.Step();
    EXPECT_EQ(ViewPosition(), glm::vec3(2, 2, 2));
}

TEST_F(MainCameraTest, LastGameplayCameraIsTheLastOneAttachedInFreePlay) {
    main->SetGameCamera(play);
    InCutscene(true);
    main->Crossfade(0.5f, scene);
    EXPECT_EQ(main->AttachedCamera(), scene);
    EXPECT_EQ(main->LastGameplayCamera(), play) << "a cutscene's camera replaced the play one";

    // Leaving the cutscene with its camera still attached does not turn that camera into a
    // gameplay one.
    InCutscene(false);
    rt.Run(2);
    EXPECT_EQ(main->LastGameplayCamera(), play) << "only attaching in free play counts";
    // The scene camera is attached already, yet attaching it again outside a cutscene records it.
    main->SetGameCamera(scene);
    EXPECT_EQ(main->LastGameplayCamera(), scene);
}

TEST_F(MainCameraTest, LastGameplayCameraIsNoneOnceDestroyed) {
    main->SetGameCamera(play);
    world.Destroy(play->gameObject());
    rt.Step();
    // Both getters must answer null after the frame, not a pointer to the destroyed component.
    EXPECT_EQ(main->LastGameplayCamera(), nullptr);
    EXPECT_EQ(main->AttachedCamera(), nullptr);
}

TEST(GameCameraTest, MoveCameraInstantTakesTheTargetsPoseWithTheOffset) {
    engine::Runtime rt{engine::test::TestSettings()};
    auto& head = rt.GetWorld().CreateObject("Head");
    head.transform().SetPosition({1, 1, 1});
    head.transform().SetEulerAngles({0, 90, 0});
    auto& camera = rt.GetWorld().CreateObject("Cam").AddComponent<GameCamera>();
    camera.MoveCameraInstant();
    EXPECT_EQ(camera.transform().Position(), glm::vec3(0)) << "no target: stays where it is";

    camera.target = engine::Ref<engine::GameObject>(&head);
    // The offset is in the target's own axes. A yaw of 90 degrees turns +z to +x, so {0, 0, -2}
    // becomes {-2, 0, 0}, and added to {1, 1, 1} it gives {-1, 1, 1}.
    camera.offset = {0, 0, -2};
    camera.MoveCameraInstant();
    EXPECT_NEAR(camera.transform().Position().x, -1.0f, 1e-5f);
    EXPECT_NEAR(camera.transform().Position().z, 1.0f, 1e-5f);
    // Two unit vectors with a dot product of 1 point the same way, so the rotation was taken over
    // too.
    EXPECT_NEAR(glm::dot(camera.transform().Forward(), head.transform().Forward()), 1.0f, 1e-5f);
}

TEST(GameCameraTest, ThirdPersonResetRotationPutsItBehindTheTarget) {
    engine::Runtime rt{engine::test::TestSettings()};
    auto& player = rt.GetWorld().CreateObject("Player");
    auto& camera = rt.GetWorld().CreateObject("Orbit").AddComponent<GameCameraThirdPerson>();
    camera.target = engine::Ref<engine::GameObject>(&player);
    camera.distance = 4.0f;
    camera.initialPitch = 0.0f;
    // Starts well away from the initial angles, so a reset that did nothing would show.
    camera.SetRotation(180.0f, 30.0f);
    camera.ResetRotation();
    EXPECT_EQ(camera.Spin(), 0.0f);
    EXPECT_EQ(camera.Pitch(), 0.0f);
    EXPECT_EQ(camera.ResetCount(), 1);
    camera.MoveCameraInstant();
    // The unturned target faces +z, so behind it at distance 4 is z = -4, looking along +z.
    EXPECT_NEAR(camera.transform().Position().z, -4.0f, 1e-5f);
    EXPECT_NEAR(camera.transform().Forward().z, 1.0f, 1e-5f) << "looks at the target";
}

TEST(GameCameraTest, AnimatedCameraPlaysItsClipFromTheStart) {
    // Declared before the runtime, so it is destroyed after it and also hears what is logged while
    // the runtime ends.
    engine::LogCapture log;
    engine::Runtime rt{engine::test::TestSettings()};
    auto& object = rt.GetWorld().CreateObject("Dolly");
    auto& camera = object.AddComponent<GameCameraAnimated>();
    camera.clip = "Sweep";
    camera.PlayClip();
    camera.PlayClip();
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u) << "no player: warn once";

    auto& player = object.AddComponent<engine::AnimationPlayer>();
    engine::AnimationClipState sweep;
    sweep.name = "Sweep";
    sweep.length = 3.0f;
    player.clips = {sweep};
    camera.PlayClip();
    // The frames in between move the clip on from zero, so a time of 0 afterwards can only come
    // from the replay.
    rt.Run(4);
    camera.PlayClip();
    EXPECT_TRUE(player.IsPlaying("Sweep"));
    EXPECT_EQ(player.Time("Sweep"), 0.0f) << "a replay starts the shot over";
}

}  // namespace
}  // namespace mirewind::framework
