/*
 * Drives a gun through a shooting range built from scene text: drawing, hiding, reloading, firing
 * modes, hits, recoil, aiming, upgrade levels and restoring. Tests vary a small setup record, load
 * the scene, usually draw the gun, send presses or messages, and let time pass before they check.
 * Shots are judged by what reaches the target: damages kept by a probe component, marks parented
 * to the hit part, or a push on its body. Reserve bullets and levels live in global variables, so
 * a test sets them before the moment when the gun reads them. Most waits are chosen against the
 * clip lengths in the scene.
 */
#include "player/WeaponController.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

#include "core/ACUtil.h"
#include "platform/engine/Registry.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/render/ScreenDraws.h"
#include "platform/framework/Player.h"
#include "player/WeaponFixture.h"

namespace mirewind {

// Stands in for a zombie's health: keeps every damage it is sent.
class WeaponDamageProbe : public engine::Component {
    MW_REFLECTED(WeaponDamageProbe, engine::Component)
  public:
    // One entry for each damage received, in order of arrival, so a test can tell ten hits of 20
    // from a single hit of 200.
    std::vector<int> hits;
    void ApplyDamage(int amount) { hits.push_back(amount); }
};

// Registering the type lets scene text create it by name, and registering the operation lets a
// damage message find the method by name.
MW_REGISTER(WeaponDamageProbe) {
    type.Operation("ApplyDamage", &WeaponDamageProbe::ApplyDamage);
}

namespace {

using Mode = WeaponController::fireMode;

// The defaults describe an ordinary shot at a body: semi-automatic, 20 bullets, a flesh target. A
// test changes just the fields it is about.
struct GunSetup {
    std::string mode = "Semi";
    std::string aim = "Simple";
    int bullets = 20;
    // The tag of the part of the target that the sights are on.
    std::string targetTag = "Zombie";
    // Puts a body without gravity on the target's root, so that a shot and not falling is what
    // sets it moving.
    bool targetBody = false;
    // Kept as text because it is pasted unquoted into the scene, where it has to read as a number;
    // this also lets a test pass "-0.1".
    std::string fireRate = "0.1";
};

// The player looks along +z from one unit up; ten units ahead stands a target whose "Part"
// child is what the ray meets, and whose root takes the damage.
std::string Scene(const GunSetup& g) {
    // The leading comma belongs to the fragment because it follows the probe in the component
    // list; without a body the string is empty and the list stays valid.
    const std::string body =
        g.targetBody ? R"(, {"type": "Rigidbody", "useGravity": false})" : std::string();
    // The part's centre is at (0, 1, 10) in the world, level with the camera, and its box is 0.2
    // deep, so the front face lies at z = 9.9. The clip lengths set the waits used below: 0.5
    // seconds for drawing and hiding, 1.0 for reloading. The mark table covers the tags "Wall",
    // "Zombie" and "Head"; any other tag gets neither a mark nor damage.
    return R"({"objects": [
        {"name": "Player", "tag": "Player", "components": [{"type": "Player"}]},
        {"name": "Cam", "tag": "MainCamera", "position": [0, 1, 0],
         "components": [{"type": "Camera", "fieldOfView": 60}]},
        {"name": "GunCam", "tag": "WeaponCamera", "components": [{"type": "Camera", "fieldOfView": 60}]},
        {"name": "Kick"},
        {"name": "Gun", "components": [
            {"type": "ItemState", "itemObject": "Gun/Model"},
            {"type": "AudioSource", "playOnAwake": false},
            {"type": "WeaponController", "firstMode": ")" +
           g.mode + R"(", "aimMode": ")" + g.aim + R"(",
             "mainCamera": "Cam", "wepCamera": "GunCam", "bulletsRemaining": )" +
           std::to_string(g.bullets) + R"(, "layerMask": -1, "fireRateFirstMode": )" + g.fireRate +
           R"(, "aimPosition": [0, -0.1, 0.2], "shotsPerBurst": 3,
             "burstTime": 0.1, "pelletsPerShot": 10, "kickGO": "Kick", "aSource": "Gun",
             "soundDraw": "Cock", "soundFire": "Bang", "soundEmpty": "Click", "scopeTexture": "Scope",
             "muzzleFlash": "Gun/Model/muzzle_flash", "muzzleLight": "Gun/Model/muzzle_flash",
             "Bulletmarks": [
                {"Tag": "Wall", "BulletHole": {"template": "Mark"}},
                {"Tag": "Zombie", "isFlesh": true},
                {"Tag": "Head", "isFlesh": true}]}],
         "children": [{"name": "Model", "active": false, "position": [0.3, -0.3, 0.5],
            "components": [
                {"type": "AnimationPlayer", "clips": [
                    {"name": "Fire", "length": 0.25}, {"name": "Draw", "length": 0.5},
                    {"name": "Hide", "length": 0.5}, {"name": "Reload", "length": 1.0}]},
                {"type": "Renderer", "mesh": "pistol"}],
            "children": [{"name": "muzzle_flash", "components": [
                {"type": "Renderer", "mesh": "flash"}, {"type": "Light"}]}]}]},
        {"name": "Target", "position": [0, 0, 10], "components": [{"type": "WeaponDamageProbe"})" +
           body + R"(],
         "children": [{"name": "Part", "tag": ")" +
           g.targetTag + R"(", "position": [0, 1, 0],
            "components": [{"type": "BoxCollider", "size": [2, 2, 0.2]}]}]}]})";
}

class WeaponControllerTest : public test::GunTest {
  protected:
    // The scene's mark table refers to this template by name, so it is provided before any test
    // loads the range.
    WeaponControllerTest() {
        content.Template(
            "Mark", R"({"name": "Mark", "components": [{"type": "Renderer", "mesh": "hole"}]})");
    }

    // Loads the range and runs one frame, so that the gun has been enabled and has taken its
    // starting state. Globals the gun reads when it is made must be set before this call.
    void Load(const GunSetup& setup = {}) {
        content.Scene("Range", Scene(setup));
        ASSERT_TRUE(rt.Scenes().LoadNow("Range"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
        Frames(1);
    }
    // Brings the gun out and waits out the draw.
    void Draw() {
        world.Find("Gun")->SendMessage("Select");
        // Slightly more than the 0.5 seconds of the draw clip, after which the gun counts as
        // selected.
        Seconds(0.55f);
        ASSERT_TRUE(Gun().Selected());
    }

    // These helpers look their objects up afresh on each call and do not check the result, so they
    // may be used only after a successful load.
    WeaponController& Gun() const { return *world.Find("Gun")->GetComponent<WeaponController>(); }
    engine::GameObject& Model() const { return *world.Find("Gun")->FindChild("Model"); }
    engine::AnimationPlayer& Anim() const {
        return *Model().GetComponent<engine::AnimationPlayer>();
    }
    std::vector<int>& Hits() const {
        return world.Find("Target")->GetComponent<WeaponDamageProbe>()->hits;
    }
    // Counts plays of the fire clip alone, since the gun has other sounds, such as the one for
    // drawing.
    size_t FireSounds() const {
        size_t n = 0;
        for (const auto& play : world.Find("Gun")->GetComponent<engine::AudioSource>()->Plays())
            n += play.clip == "Bang" ? 1 : 0;
        return n;
    }
};

TEST_F(WeaponControllerTest, DefaultsAreTheNewComponentsValues) {
    // Made without a scene, so these are the values a gun keeps for fields that scene data leaves
    // out. The range has to set the mode and the layer mask itself: the defaults are a mode that
    // does not fire and an empty mask.
    WeaponController gun;
    EXPECT_EQ(gun.firstMode, Mode::None);
    EXPECT_EQ(gun.aimMode, WeaponController::Aim::Simple);
    EXPECT_EQ(gun.bulletsRemaining, 0);
    EXPECT_EQ(gun.bulletsPerMag, 20);
    EXPECT_EQ(gun.damage, 20);
    EXPECT_FLOAT_EQ(gun.fireRateFirstMode, 0.1f);
    EXPECT_FLOAT_EQ(gun.range, 250.0f);
    EXPECT_FLOAT_EQ(gun.aimSpeed, 0.25f);
    EXPECT_EQ(gun.FOV, 40);
    EXPECT_EQ(gun.shotsPerBurst, 3);
    EXPECT_FLOAT_EQ(gun.burstTime, 0.07f);
    EXPECT_EQ(gun.pelletsPerShot, 10);
    EXPECT_EQ(gun.fireAnim, "Fire");
    EXPECT_EQ(gun.reloadAnim, "Reload");
    EXPECT_EQ(gun.layerMask, engine::LayerMask::Nothing());
}

TEST_F(WeaponControllerTest, NegativeFireRateIsBadSceneData) {
    GunSetup setup;
    setup.fireRate = "-0.1";
    // Loads directly instead of through the helper, which would fail the test as soon as the scene
    // is refused.
    content.Scene("Range", Scene(setup));
    EXPECT_FALSE(rt.Scenes().LoadNow("Range"));
    const auto& errors = rt.Loader().LastErrors();
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("fireRateFirstMode"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("must be at least 0"), std::string::npos) << errors[0];
    // One bad field refuses the scene as a whole, so no gun is left behind with the rest of its
    // values.
    EXPECT_EQ(world.Find("Gun"), nullptr);
}

TEST_F(WeaponControllerTest, FirstEnabledTakesTheStartingState) {
    Load();
    EXPECT_EQ(Gun().CurrentMode(), Mode::Semi);
    EXPECT_FLOAT_EQ(Gun().FireRate(), 0.1f);
    EXPECT_EQ(Gun().Spare(), WeaponController::kSpareAtStart);
    // The scene does not name an animation player for this field; the gun finds the one on its
    // item model, although the model is still inactive.
    EXPECT_EQ(Gun().weaponAnim.Get(), &Anim());
    EXPECT_FALSE(Gun().Selected());
}

TEST_F(WeaponControllerTest, SelectDrawsThenTheGunIsOut) {
    Load();
    world.Find("Gun")->SendMessage("Select");
    EXPECT_TRUE(Model().ActiveSelf());
    EXPECT_TRUE(Gun().Drawing());
    EXPECT_EQ(Anim().LastPlayed(), "Draw");
    // 0.4 seconds is still inside the 0.5-second draw clip; the further 0.15 brings the total to
    // 0.55 and past its end.
    Seconds(0.4f);
    EXPECT_FALSE(Gun().Selected());
    Seconds(0.15f);
    EXPECT_TRUE(Gun().Selected());
    EXPECT_FALSE(Gun().Drawing());
    EXPECT_TRUE(Gun().CanSwitchMode());
}

TEST_F(WeaponControllerTest, DeselectHidesAndPutsTheModelAway) {
    Load();
    Draw();
    world.Find("Gun")->SendMessage("Deselect");
    // The gun stops being selected at once, but its model stays active until the hide clip has
    // played, so the two states must not be taken for one.
    EXPECT_FALSE(Gun().Selected());
    EXPECT_EQ(Anim().LastPlayed(), "Hide");
    EXPECT_TRUE(Model().ActiveSelf());
    Seconds(0.55f);
    EXPECT_FALSE(Model().ActiveSelf());
}

TEST_F(WeaponControllerTest, DeselectWhileDrawingWaitsForTheDrawThenGoes) {
    Load();
    world.Find("Gun")->SendMessage("Select");
    Frames(2);
    world.Find("Gun")->SendMessage("Deselect");
    // Leaves room for the rest of the 0.5-second draw and the 0.5-second hide that follows it,
    // about one second together.
    Seconds(1.2f);
    EXPECT_FALSE(Gun().Selected());
    EXPECT_FALSE(Model().ActiveSelf());
}

// One reload: bullets in the magazine and in reserve before, the same two after, and whether the
// reload clip plays at all.
struct ReloadCase {
    const char* name;
    int magazine;
    int spare;
    int expectMagazine;
    int expectSpare;
    bool animates;
};

class WeaponReloadTest : public WeaponControllerTest,
                         public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(WeaponReloadTest, LoadsFromTheSpareBullets) {
    const ReloadCase& c = GetParam();
    GunSetup setup;
    setup.bullets = c.magazine;
    Load(setup);
    Draw();
    // Set after the draw and before the press, as the reload works from the global's current
    // value.
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO, c.spare);
    Press("Reload");
    EXPECT_EQ(Anim().PlayCount("Reload"), c.animates ? 1 : 0);
    Seconds(1.05f);
    EXPECT_FALSE(Gun().Reloading());
    EXPECT_EQ(Gun().bulletsRemaining, c.expectMagazine);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO), c.expectSpare);
    // The gun's own reserve count has to agree with the global after the reload.
    EXPECT_EQ(Gun().Spare(), c.expectSpare);
}

// A magazine holds 20. With 5 loaded and 30 in reserve, 15 move over and 15 stay; with 10 in
// reserve, all 10 move and the magazine ends at 15. A full magazine or an empty reserve moves
// nothing and plays no clip.
INSTANTIATE_TEST_SUITE_P(Cases, WeaponReloadTest,
                         ::testing::Values(ReloadCase{"FullMagazine", 20, 50, 20, 50, false},
                                           ReloadCase{"SpareShort", 5, 10, 15, 0, true},
                                           ReloadCase{"OneSpare", 5, 1, 6, 0, true},
                                           ReloadCase{"SpareEnough", 5, 30, 20, 15, true},
                                           ReloadCase{"NoSpare", 5, 0, 5, 0, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WeaponControllerTest, ReloadTakesTheAnimationsLengthAndKeepsBulletsPickedUpMeanwhile) {
    GunSetup setup;
    setup.bullets = 5;
    Load(setup);
    Draw();
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO, 30);
    Press("Reload");
    Seconds(0.5f);
    EXPECT_TRUE(Gun().Reloading());
    // Halfway through the one-second clip nothing has moved yet; the bullets change hands at its
    // end.
    EXPECT_EQ(Gun().bulletsRemaining, 5);
    // Going from 30 to 50 stands for 20 bullets picked up during the reload.
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO, 50);
    Seconds(0.55f);
    EXPECT_EQ(Gun().bulletsRemaining, 20);
    // The 15 loaded are taken from the reserve as it is at the end: 50 - 15 = 35. Writing back a
    // result worked out at the start would leave 15 and lose the pickup.
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO), 15 + 20);
}

// The expected numbers are totals after two quick presses, not per press.
struct RateCase {
    const char* name;
    const char* mode;
    size_t hitsAfterBoth;
    int bulletsUsed;
    size_t fireSounds;
};

class WeaponFireRateTest : public WeaponControllerTest,
                           public ::testing::WithParamInterface<RateCase> {};

TEST_P(WeaponFireRateTest, SecondPressInsideTheRateFiresNothing) {
    const RateCase& c = GetParam();
    GunSetup setup;
    setup.mode = c.mode;
    Load(setup);
    Draw();
    Press("Action");
    Press("Action");
    EXPECT_EQ(Hits().size(), c.hitsAfterBoth);
    EXPECT_EQ(Gun().bulletsRemaining, 20 - c.bulletsUsed);
    EXPECT_EQ(FireSounds(), c.fireSounds);
    EXPECT_EQ(Anim().LastPlayed(), "Fire");
    // Once the rate has passed, the next press fires again.
    Frames(2);
    Press("Action");
    // The third press adds as many hits as the first, so the total doubles and the second press is
    // shown to have added none.
    EXPECT_EQ(Hits().size(), c.hitsAfterBoth * 2);
}

// A shotgun shell is one bullet but 10 pellets, hence 10 hits for 1 bullet used. Its expected
// count of fire sounds over the two presses is 2, where the other modes have 1.
INSTANTIATE_TEST_SUITE_P(Modes, WeaponFireRateTest,
                         ::testing::Values(RateCase{"Semi", "Semi", 1, 1, 1},
                                           RateCase{"Auto", "Auto", 1, 1, 1},
                                           RateCase{"Shotgun", "Shotgun", 10, 1, 2}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WeaponControllerTest, NoneModeDoesNotFire) {
    GunSetup setup;
    setup.mode = "None";
    Load(setup);
    Draw();
    Press("Action");
    EXPECT_TRUE(Hits().empty());
    EXPECT_EQ(Gun().bulletsRemaining, 20);
}

TEST_F(WeaponControllerTest, BurstWithTwoLeftFiresTwoAndWaitsTheWholeBurst) {
    GunSetup setup;
    setup.mode = "Burst";
    setup.bullets = 2;
    Load(setup);
    Draw();
    Press("Action");
    EXPECT_TRUE(Gun().Bursting());
    Seconds(0.25f);
    EXPECT_TRUE(Gun().Bursting());
    EXPECT_EQ(Hits().size(), 2u);
    EXPECT_EQ(Gun().bulletsRemaining, 0);
    Seconds(0.1f);
    EXPECT_FALSE(Gun().Bursting());
    EXPECT_EQ(Hits().size(), 2u);
}

struct DamageCase {
    const char* name;
    const char* mode;
    const char* tag;
    std::vector<int> hits;
};

class WeaponDamageTest : public WeaponControllerTest,
                         public ::testing::WithParamInterface<DamageCase> {};

// The ray meets the child part, while the probe sits on the target's root, so a recorded hit shows
// that the damage message climbed the hierarchy.
TEST_P(WeaponDamageTest, FleshTakesTheDamageUpwards) {
    const DamageCase& c = GetParam();
    GunSetup setup;
    setup.mode = c.mode;
    setup.targetTag = c.tag;
    Load(setup);
    Draw();
    Press("Action");
    EXPECT_EQ(Hits(), c.hits);
    // The hit is logged by the single-ray modes; a shotgun blast must leave no such line.
    EXPECT_TRUE(log.Contains("Hit: Part") == (std::string(c.mode) != "Shotgun"));
}

// A head hit arrives as 100 where a body hit is the gun's 20. The wall is in the mark table but is
// not flesh, so it takes no damage. The shotgun sends its 10 pellets as separate hits of 20.
INSTANTIATE_TEST_SUITE_P(Targets, WeaponDamageTest,
                         ::testing::Values(DamageCase{"Head", "Semi", "Head", {100}},
                                           DamageCase{"Body", "Semi", "Zombie", {20}},
                                           DamageCase{"Wall", "Semi", "Wall", {}},
                                           DamageCase{"ShotgunBody", "Shotgun", "Zombie",
                                                      std::vector<int>(10, 20)}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WeaponControllerTest, WallGetsAMarkOnTheSurfaceParentedToIt) {
    GunSetup setup;
    setup.targetTag = "Wall";
    Load(setup);
    Draw();
    // Fixes the first random number of the shot, which becomes the scale of the mark checked
    // below.
    rt.GetRandom().QueueFloat(0.75f);
    Press("Action");
    engine::GameObject* part = world.Find("Target")->FindChild("Part");
    // Fatal on failure, because the next line reads the first child.
    ASSERT_EQ(part->ChildCount(), 1u);
    engine::GameObject* mark = part->Child(0);
    EXPECT_EQ(mark->Name(), "Mark");
    // The ray meets the front face at z = 9.9; the mark sits 0.02 off it, toward the gun.
    EXPECT_NEAR(mark->transform().Position().z, 9.88f, 1e-4f);
    EXPECT_NEAR(mark->transform().LossyScale().x, 0.75f, 1e-5f);
    // Its up axis is the surface's normal.
    EXPECT_NEAR(glm::dot(mark->transform().Up(), glm::vec3(0, 0, -1)), 1.0f, 1e-5f);
}

TEST_F(WeaponControllerTest, UntaggedHitPushesTheBodyButLeavesNoMark) {
    GunSetup setup;
    setup.targetTag = "Untagged";
    setup.targetBody = true;
    Load(setup);
    Draw();
    Press("Action");
    // The push is read from the body's velocity after one more frame; a positive z points away
    // from the gun.
    Frames(1);
    auto* body = world.Find("Target")->GetComponent<engine::Rigidbody>();
    EXPECT_GT(body->Velocity().z, 0.0f);
    EXPECT_EQ(world.Find("Target")->FindChild("Part")->ChildCount(), 0u);
    EXPECT_TRUE(Hits().empty());
}

TEST_F(WeaponControllerTest, RecoilKicksUpAndToARandomSide) {
    GunSetup setup;
    setup.targetTag = "Untagged";
    Load(setup);
    Draw();
    // The mark's scale is drawn first, then the sideways kick.
    rt.GetRandom().QueueFloat(0.5f);
    // Reaches the kick only because the scale is drawn even for an untagged hit, which leaves no
    // mark. If that draw were skipped, the kick would get 0.5 instead.
    rt.GetRandom().QueueFloat(0.25f);
    Press("Action");
    const glm::quat kick = world.Find("Kick")->transform().LocalRotation();
    const glm::quat expected = engine::Transform::FromEuler({-0.5f, -0.25f, 0.0f});
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(kick, expected)), 1.0f, 1e-6f);
}

TEST_F(WeaponControllerTest, EmptyMagazineClicksAtTheCamera) {
    GunSetup setup;
    setup.bullets = 0;
    Load(setup);
    Draw();
    // Point sounds are recorded for the class and not for one source, so earlier ones are dropped
    // to leave the click alone in the list.
    engine::AudioSource::ClearPointPlays();
    Press("Action");
    EXPECT_TRUE(Hits().empty());
    ASSERT_EQ(engine::AudioSource::PointPlays().size(), 1u);
    const auto& click = engine::AudioSource::PointPlays()[0];
    EXPECT_EQ(click.clip, "Click");
    EXPECT_FLOAT_EQ(click.volume, 0.3f);
    // This is the camera's position; the gun itself stands at the origin.
    EXPECT_EQ(click.position, glm::vec3(0, 1, 0));
}

TEST_F(WeaponControllerTest, MuzzleFlashesAfterAShotAndGoesOut) {
    Load();
    Draw();
    auto* flash = Model().FindChild("muzzle_flash")->GetComponent<engine::Renderer>();
    // The flash starts hidden even though its renderer is part of the model that was just drawn.
    EXPECT_FALSE(flash->IsVisible());
    Press("Action");
    Frames(1);
    EXPECT_TRUE(flash->IsVisible());
    Seconds(0.3f);
    EXPECT_FALSE(flash->IsVisible());
}

// The levels in the globals before the gun is made, then the magazine size and damage it should
// have.
struct LevelCase {
    const char* name;
    int magazineLevel;
    bool extra;
    int powerLevel;
    int magazine;
    int damage;
};

class WeaponLevelTest : public WeaponControllerTest,
                        public ::testing::WithParamInterface<LevelCase> {};

TEST_P(WeaponLevelTest, LevelsCountWhenTheGunIsMade) {
    const LevelCase& c = GetParam();
    // The globals are set before the load because the gun applies them once, when it is made; a
    // change after that leaves its values alone.
    ACUtil::SetGlobalInt(ACUtil::GVAR_LV_MAGAZINE, c.magazineLevel);
    ACUtil::SetGlobalBool(ACUtil::GVAR_THIRD_EXTRA_PERSON, c.extra);
    ACUtil::SetGlobalInt(ACUtil::GVAR_LV_FIRE_POWER, c.powerLevel);
    Load();
    EXPECT_EQ(Gun().bulletsPerMag, c.magazine);
    EXPECT_EQ(Gun().damage, c.damage);
    // A level won later waits for the next gun.
    ACUtil::SetGlobalInt(ACUtil::GVAR_LV_MAGAZINE, c.magazineLevel + 4);
    Frames(2);
    EXPECT_EQ(Gun().bulletsPerMag, c.magazine);
}

// Magazine level 3 turns 20 bullets into 23 and leaves damage alone. Power level 2 together with
// the extra flag raises damage from 20 to 50 and leaves the magazine alone.
INSTANTIATE_TEST_SUITE_P(Levels, WeaponLevelTest,
                         ::testing::Values(LevelCase{"None", 0, false, 0, 20, 20},
                                           LevelCase{"Magazine3", 3, false, 0, 23, 20},
                                           LevelCase{"Power2Extra", 0, true, 2, 20, 50}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WeaponControllerTest, AimMovesTheGunZoomsAndSlowsThePlayer) {
    Load();
    Draw();
    auto* cam = world.Find("Cam")->GetComponent<engine::Camera>();
    auto* player = world.Find("Player")->GetComponent<framework::Player>();
    Press("Aim");
    EXPECT_TRUE(Gun().Aiming());
    Seconds(0.3f);
    // An exact match, so the movement has to end on the aim position itself and not merely close
    // to it.
    EXPECT_EQ(Model().transform().LocalPosition(), Gun().aimPosition);
    // Tests the direction of the zoom and not a final angle, so it holds even if the view is still
    // narrowing.
    EXPECT_LT(cam->fieldOfView, 60.0f);
    EXPECT_LT(world.Find("GunCam")->GetComponent<engine::Camera>()->fieldOfView, 60.0f);
    EXPECT_FLOAT_EQ(player->walkSpeedScale, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(player->runSpeedScale, 2.0f / 3.0f);
    const float zoomed = cam->fieldOfView;
    // The aim press is a toggle: the second one lowers the gun and gives the player back the full
    // walking speed.
    Press("Aim");
    EXPECT_FALSE(Gun().Aiming());
    Seconds(0.3f);
    EXPECT_EQ(Model().transform().LocalPosition(), glm::vec3(0.3f, -0.3f, 0.5f));
    EXPECT_GT(cam->fieldOfView, zoomed);
    EXPECT_FLOAT_EQ(player->walkSpeedScale, 1.0f);
}

TEST_F(WeaponControllerTest, SniperHidesTheGunAndDrawsTheScope) {
    GunSetup setup;
    setup.aim = "Sniper";
    Load(setup);
    Draw();
    auto* gunModel = Model().GetComponent<engine::Renderer>();
    auto* flash = Model().FindChild("muzzle_flash")->GetComponent<engine::Renderer>();
    Press("Aim");
    // The scope does not appear with the press; the gun is raised first, and nothing is drawn over
    // the screen until then.
    EXPECT_FALSE(Gun().InScope());
    EXPECT_TRUE(rt.Service<engine::ScreenDraws>().ThisFrame().empty());
    Seconds(0.3f);
    EXPECT_TRUE(Gun().InScope());
    EXPECT_FALSE(gunModel->Enabled());
    const auto& draws = rt.Service<engine::ScreenDraws>().ThisFrame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].sprite, "Scope");
    Press("Aim");
    EXPECT_FALSE(Gun().InScope());
    EXPECT_TRUE(gunModel->Enabled());
    // Leaving the scope turns the gun's renderer on again but must leave the muzzle flash off.
    // Switching on all renderers under the model would show a flash without a shot.
    EXPECT_FALSE(flash->Enabled());
    EXPECT_TRUE(rt.Service<engine::ScreenDraws>().ThisFrame().empty());
}

TEST_F(WeaponControllerTest, WallHitStopsTheGunUntilFreed) {
    Load();
    Draw();
    world.Find("Gun")->SendMessage("WallHit", true);
    Press("Action");
    EXPECT_TRUE(Hits().empty());
    world.Find("Gun")->SendMessage("WallHit", false);
    // Fires straight away: the press that was blocked used no bullet and started no waiting time.
    Press("Action");
    EXPECT_EQ(Hits().size(), 1u);
}

TEST_F(WeaponControllerTest, LoaderRestoresTheGunAsHeld) {
    Load();
    // The model has no idle clip of its own, so an existing one is borrowed for the restored gun
    // to play.
    Gun().idleAnim = "Fire";
    world.Find("Gun")->SendMessage("LoaderSetItemEnabled");
    EXPECT_TRUE(Model().ActiveSelf());
    // Restoring skips the draw: the gun is selected without any time passing and can fire at the
    // next press.
    EXPECT_TRUE(Gun().Selected());
    EXPECT_FALSE(Gun().Drawing());
    Press("Action");
    EXPECT_EQ(Hits().size(), 1u);
}

}  // namespace
}  // namespace mirewind
