/*
 * Checks how the horror kit's components work together in a small scene with a player, a torch and
 * a ladder. Torch, hands, inventory and save loader do not change the held item themselves: they
 * ask the selector registered with the ItemSelection service, and a recording one lists those
 * requests in order. The ladder tests move the player in and out of a trigger box and follow what
 * the controller tells its listeners. Each test has to call Load() first, since the fixture builds
 * no scene by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Registry.h"
#include "platform/horror/FirstPersonController.h"
#include "platform/horror/Flashlight.h"
#include "platform/horror/InteractionManager.h"
#include "platform/horror/Inventory.h"
#include "platform/horror/ItemSelection.h"
#include "platform/horror/ItemSelector.h"
#include "platform/horror/ItemState.h"
#include "platform/horror/LadderZone.h"
#include "platform/horror/SaveLoader.h"

namespace mirewind::horror {
namespace {

// Takes the kit's requests in place of a game's switcher.
class RecordingSelector : public ItemSelector {
  public:
    // Both kinds of request go into one list, so their order relative to each other can be checked
    // too.
    std::vector<std::string> calls;
    void selectItem(int id) override { calls.push_back("select " + std::to_string(id)); }
    void SetItemSwitcher(int id) override { calls.push_back("restore " + std::to_string(id)); }
};

class HorrorKitTest : public engine::test::EngineTest {
  protected:
    // The tests lean on these numbers. The ladder's box is 4 high and centred 2 up, so it spans y
    // from 0 to 4 and x and z from -0.5 to 0.5; the player starts well outside it at z -5.
    void Load() {
        content.Scene("Kit", R"({"objects": [
            {"name": "Player", "position": [0, 0, -5], "components": [
                {"type": "FirstPersonController"},
                {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8},
                {"type": "Rigidbody", "isKinematic": true},
                {"type": "InteractionManager"}, {"type": "Inventory"},
                {"type": "SaveLoader", "heldItem": 1}]},
            {"name": "Torch", "components": [
                {"type": "ItemState", "itemObject": "Torch/Beam"},
                {"type": "Flashlight", "itemIndex": 0}],
             "children": [{"name": "Beam", "active": false, "components": [{"type": "Light"}]}]},
            {"name": "Ladder", "components": [
                {"type": "BoxCollider", "isTrigger": true, "size": [1, 4, 1], "center": [0, 2, 0]},
                {"type": "LadderZone"}]}]})");
        ASSERT_TRUE(rt.Scenes().LoadNow("Kit"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
        rt.Step();
    }
    // Both lookups are dereferenced unchecked, so the object must be in the scene and carry a T.
    template <typename T>
    T& On(const char* name) const {
        return *world.Find(name)->GetComponent<T>();
    }
    RecordingSelector selector;
};

TEST_F(HorrorKitTest, KitPiecesAskTheRegisteredSelector) {
    Load();
    rt.Service<ItemSelection>().Register(selector);
    EXPECT_TRUE(On<Flashlight>("Torch").SwitchOn());
    On<InteractionManager>("Player").TakeItem(1);
    On<InteractionManager>("Player").FreeHands();
    On<Inventory>("Player").UseItem(0);
    EXPECT_TRUE(On<SaveLoader>("Player").RestoreHeldItem());
    // In order: the torch's itemIndex 0, the item taken, -1 for empty hands, the item used, and
    // the save loader's heldItem 1.
    EXPECT_EQ(selector.calls, (std::vector<std::string>{"select 0", "select 1", "select -1",
                                                        "select 0", "restore 1"}));
    rt.Service<ItemSelection>().Unregister(selector);
    EXPECT_EQ(rt.Service<ItemSelection>().Current(), nullptr);
}

TEST_F(HorrorKitTest, RequestsWithoutASelectorWarn) {
    Load();
    EXPECT_FALSE(On<Flashlight>("Torch").SwitchOn());
    EXPECT_FALSE(On<SaveLoader>("Player").RestoreHeldItem());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no item switcher to select item 0"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no item switcher to restore item 1"));
}

TEST_F(HorrorKitTest, NothingHeldMeansNothingToRestore) {
    Load();
    rt.Service<ItemSelection>().Register(selector);
    // A selector is registered here, so the false answer comes from the empty hands and not from a
    // missing selector.
    On<SaveLoader>("Player").heldItem = -1;
    EXPECT_FALSE(On<SaveLoader>("Player").RestoreHeldItem());
    EXPECT_TRUE(selector.calls.empty());
}

TEST_F(HorrorKitTest, ItemIsActiveWhileItsModelShows) {
    Load();
    auto& state = On<ItemState>("Torch");
    EXPECT_FALSE(state.IsActive());
    world.Find("Torch")->SendMessage("Select");
    EXPECT_TRUE(state.IsActive());
    world.Find("Torch")->SendMessage("Deselect");
    EXPECT_FALSE(state.IsActive());
    // With no model to look at, the item counts as inactive.
    state.itemObject = nullptr;
    EXPECT_FALSE(state.IsActive());
}

TEST_F(HorrorKitTest, LadderZoneTellsTheControllerOnAndOff) {
    Load();
    std::vector<bool> heard;
    auto& controller = On<FirstPersonController>("Player");
    const int id = controller.AddLadderListener([&heard](bool on) { heard.push_back(on); });
    // The position is set directly, so frames must run before the trigger notices the player.
    world.Find("Player")->transform().SetPosition({0, 0.5f, 0});
    rt.Run(2);
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    EXPECT_TRUE(controller.OnLadder());
    // Climbing inside the zone is no new entry.
    world.Find("Player")->transform().SetPosition({0, 2.5f, 0});
    rt.Run(2);
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    world.Find("Player")->transform().SetPosition({0, 0.5f, -5});
    rt.Run(2);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(controller.OnLadder());
    controller.RemoveLadderListener(id);
    // This is a change from off to on, which a listener still registered would have heard as a
    // third entry.
    controller.SetOnLadder(true);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(HorrorKitTest, LadderZoneGoingAwayLetsThePlayerOff) {
    Load();
    std::vector<bool> heard;
    On<FirstPersonController>("Player").AddLadderListener(
        [&heard](bool on) { heard.push_back(on); });
    world.Find("Player")->transform().SetPosition({0, 0.5f, 0});
    rt.Run(2);
    // No frame runs after this, so the listeners must be told during the disabling itself.
    On<LadderZone>("Ladder").SetEnabled(false);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace mirewind::horror
