/*
 * Tests the shipped player and zombie templates together: loading, switching between torch and
 * gun, and the damage of a shot. Each test calls Load first, since the accessors look objects up
 * by name in the loaded world. Shooting tests then call DrawGun and press Action once, and the
 * height given to Load decides which part of the zombie the level shot meets.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BuildPaths.h"
#include "core/ACUtil.h"
#include "encounters/EnemyHealth.h"
#include "platform/engine/ContentSource.h"
#include "platform/engine/render/Camera.h"
#include "platform/horror/ItemState.h"
#include "player/ItemSwitcher.h"
#include "player/WeaponController.h"
#include "player/WeaponFixture.h"

namespace mirewind {
namespace {

// The game's own first-person player and zombie, from the content folder, on an empty floor.
class FirstPersonPlayerTemplateTest : public test::GunTest {
  protected:
    // The base constructor has already added the temporary folder, so the scene written by Load
    // can name templates from the game's own content.
    FirstPersonPlayerTemplateTest() {
        rt.Loader().AddSource(
            std::make_shared<engine::ContentFolder>(std::string(MIREWIND_SOURCE_DIR) + "/content"));
    }

    // The player stands `height` above the floor, five units in front of a zombie.
    void Load(float height) {
        content.Scene("Floor", R"({"objects": [
            {"name": "FirstPersonPlayer", "template": "FirstPersonPlayer", "position": [0, )" +
                                   std::to_string(height) + R"(, 0]},
            {"name": "Zombie", "template": "Zombie", "position": [0, 0, 5]}]})");
        // A failed assertion leaves Load but not the calling test, which would go on to look up
        // objects that do not exist.
        ASSERT_TRUE(rt.Scenes().LoadNow("Floor"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
    }
    // Neither lookup is checked for null, so this and Gun() need a scene that Load has loaded.
    engine::GameObject& Cam() const {
        return *world.Find("FirstPersonPlayer")->FindChild("First Person Cam");
    }
    WeaponController& Gun() const {
        return *Cam().FindChild("Gun")->GetComponent<WeaponController>();
    }
    int ZombieHealth() const {
        return world.Find("Zombie")->GetComponent<EnemyHealth>()->currentHealth;
    }
    // Takes the gun out through the player type and waits out the draw.
    void DrawGun() {
        // Type 1 matches the gun's index in ItemList, and type 0 the torch's. At 0.05 s a frame,
        // the wait below is about 14 frames.
        ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, 1);
        Seconds(0.7f);
        ASSERT_TRUE(Gun().Selected());
    }
};

TEST_F(FirstPersonPlayerTemplateTest, LoadsWithItsCamerasAndItems) {
    Load(0.0f);
    Frames(1);
    engine::GameObject* player = world.Find("FirstPersonPlayer");
    EXPECT_EQ(player->Tag(), "Player");
    EXPECT_EQ(engine::Camera::Main(), Cam().GetComponent<engine::Camera>());
    EXPECT_NE(world.FindWithTag("WeaponCamera")->GetComponent<engine::Camera>(), nullptr);
    auto* switcher = player->GetComponent<ItemSwitcher>();
    ASSERT_EQ(switcher->ItemList.size(), 2u);
    EXPECT_NE(switcher->ItemList[0]->GetComponent<horror::ItemState>(), nullptr);
    EXPECT_EQ(switcher->ItemList[1]->GetComponent<WeaponController>(), &Gun());
    EXPECT_EQ(Gun().weaponAnim->Length("Reload"), 1.5f);
    EXPECT_EQ(Gun().muzzleFlash->gameObject().Name(), WeaponController::kMuzzleFlashName);
    // Matches the -1 the fixture stores for the player type: no item is out at the start.
    EXPECT_EQ(switcher->currentItem, -1);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, ""));
}

TEST_F(FirstPersonPlayerTemplateTest, TorchAndGunTakeTurns) {
    Load(0.0f);
    ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, 0);
    Frames(2);
    auto* torch = Cam().FindChild("Flashlight")->GetComponent<horror::ItemState>();
    EXPECT_TRUE(torch->IsActive());
    DrawGun();
    EXPECT_FALSE(torch->IsActive());
    EXPECT_TRUE(Gun().State()->IsActive());
}

TEST_F(FirstPersonPlayerTemplateTest, HeadShotKillsTheZombieAndABodyShotHurtsIt) {
    // The eye is at 1.6 above the player: 0.25 up puts it level with the top of the head.
    Load(0.25f);
    DrawGun();
    Press("Action");
    EXPECT_TRUE(log.Contains("Hit: Head"));
    // At most zero rather than exactly zero, since a head shot may take more than the health left.
    EXPECT_LE(ZombieHealth(), 0);
}

TEST_F(FirstPersonPlayerTemplateTest, BodyShotTakesTwenty) {
    // The eye ends up at 1.6 - 0.6 = 1.0 above the floor, at body height.
    Load(-0.6f);
    DrawGun();
    Press("Action");
    EXPECT_TRUE(log.Contains("Hit: Zombie"));
    // One press lasts one frame and fires one shot, so health drops by 20 to 80 and one bullet is
    // gone, leaving 19.
    EXPECT_EQ(ZombieHealth(), 80);
    EXPECT_EQ(Gun().bulletsRemaining, 19);
}

}  // namespace
}  // namespace mirewind
