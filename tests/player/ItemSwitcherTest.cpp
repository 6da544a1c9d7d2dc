/*
 * Tests how the held item follows the player type global. A probe component on each item records
 * the messages it gets in a shared journal and shows or hides a model, with a delay when it is put
 * away. Load sets the global, builds a player with a torch at index 0 and a gun at index 1, and
 * runs a frame so the switcher starts. The tests then change the global or call the switcher
 * directly, let time pass, and compare the journal, the models and the current index.
 */
#include "player/ItemSwitcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ACUtil.h"
#include "platform/engine/Registry.h"
#include "platform/horror/FirstPersonController.h"
#include "platform/horror/ItemState.h"
#include "platform/touch/TouchButton.h"
#include "platform/touch/TouchJoystick.h"
#include "player/WeaponFixture.h"

namespace mirewind {

// An item in hand: it writes down every message as "Name:Message", shows its model at once on
// "Select" and hides it a quarter second after "Deselect", as a put-away animation would.
class ItemSwitcherProbe : public engine::Component {
    MW_REFLECTED(ItemSwitcherProbe, engine::Component)
  public:
    // One journal for the whole process, so the order of messages between different items is kept.
    // It outlives a single test, which is why the fixture empties it before and after.
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> journal;
        return journal;
    }
    void Select() {
        Note("Select");
        Model()->SetActive(true);
    }
    void Deselect() {
        Note("Deselect");
        // The model stays active until the routine ends, so a switcher that waits for the old item
        // to vanish has something to wait for.
        StartRoutine(Hide(), "Hide");
    }
    void WallHit(bool flag) { Note(flag ? "WallHit:true" : "WallHit:false"); }
    void LoaderSetItemEnabled() {
        Note("LoaderSetItemEnabled");
        Model()->SetActive(true);
    }

  private:
    engine::GameObject* Model() const {
        // The model comes from the item's ItemState, the same reference that the scene text fills
        // in, and not from a search among the children.
        return GetComponent<horror::ItemState>()->itemObject.Get();
    }
    void Note(const char* what) { Journal().push_back(gameObject().Name() + ":" + what); }
    engine::Routine Hide() {
        co_await engine::Wait::seconds(0.25f);
        Model()->SetActive(false);
    }
};

// Registering the methods by name is what lets messages sent by name reach the probe; one left out
// here would be missing from the journal.
MW_REGISTER(ItemSwitcherProbe) {
    type.Operation("Select", &ItemSwitcherProbe::Select)
        .Operation("Deselect", &ItemSwitcherProbe::Deselect)
        .Operation("WallHit", &ItemSwitcherProbe::WallHit)
        .Operation("LoaderSetItemEnabled", &ItemSwitcherProbe::LoaderSetItemEnabled);
}

namespace {

using Journal = std::vector<std::string>;

std::string Item(const std::string& name) {
    // The model starts inactive, so an item counts as out only after Select or
    // LoaderSetItemEnabled. The path assumes that the item is a child of Player.
    return R"({"name": ")" + name + R"(", "components": [
        {"type": "ItemState", "itemObject": "Player/)" +
           name + R"(/Model"}, {"type": "ItemSwitcherProbe"}],
        "children": [{"name": "Model", "active": false}]})";
}

class ItemSwitcherTest : public test::GunTest {
  protected:
    ItemSwitcherTest() { ItemSwitcherProbe::Journal().clear(); }
    ~ItemSwitcherTest() override { ItemSwitcherProbe::Journal().clear(); }

    void Load(int playerType, bool selectCurrItem = true, const std::string& controls = "") {
        // Set before the scene loads, because the switcher takes its first index from this global
        // when it is first enabled.
        ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, playerType);
        content.Scene("Hall", R"({"objects": [
            {"name": "Player", "tag": "Player", "components": [
                {"type": "FirstPersonController"},
                {"type": "ItemSwitcher", "ItemList": ["Player/Torch", "Player/Gun"],
                 "selectCurrItem": )" +
                                  std::string(selectCurrItem ? "true" : "false") +
                                  R"(, "WallDetectAnim": "Player/Hands",
                 "HideAnim": "HandsDown", "ShowAnim": "HandsUp"}],
             "children": [)" + Item("Torch") +
                                  "," + Item("Gun") + R"(,
                {"name": "Hands", "components": [{"type": "AnimationPlayer", "clips": [
                    {"name": "HandsDown", "length": 0.3}, {"name": "HandsUp", "length": 0.3}]}]}]})" +
                                  controls + "]}");
        // A failed ASSERT leaves only Load, not the test that called it.
        ASSERT_TRUE(rt.Scenes().LoadNow("Hall"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
        Frames(1);
    }
    ItemSwitcher& Switcher() const { return *world.Find("Player")->GetComponent<ItemSwitcher>(); }
    bool Shown(const char* item) const {
        return world.Find("Player")->FindChild(item)->FindChild("Model")->ActiveSelf();
    }
    const Journal& Sent() const { return ItemSwitcherProbe::Journal(); }
};

TEST_F(ItemSwitcherTest, FirstEnabledBringsOutThePlayerTypesItem) {
    Load(1);
    EXPECT_EQ(Switcher().currentItem, 1);
    EXPECT_EQ(Sent(), (Journal{"Gun:Select"}));
}

TEST_F(ItemSwitcherTest, FirstEnabledWithoutSelectCurrItemOnlyTakesTheIndex) {
    Load(1, false);
    EXPECT_EQ(Switcher().currentItem, 1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ItemSwitcherTest, PlayerTypeChangePutsTheHeldItemAwayBeforeTheNextComesOut) {
    Load(0);
    ASSERT_TRUE(Shown("Torch"));
    // Nothing calls the switcher here; it notices the changed global by itself in the next frame.
    ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, 1);
    Frames(1);
    EXPECT_TRUE(Switcher().Switching());
    EXPECT_EQ(Sent(), (Journal{"Torch:Select", "Torch:Deselect"}));
    // The torch is still on its way down.
    Seconds(0.2f);
    // Hiding takes 0.25 seconds. After 0.2 the gun must still be waiting, and another 0.1 takes
    // the torch past its end, so the gun comes out.
    EXPECT_EQ(Sent().size(), 2u);
    Seconds(0.1f);
    EXPECT_EQ(Sent(), (Journal{"Torch:Select", "Torch:Deselect", "Gun:Select"}));
    EXPECT_FALSE(Shown("Torch"));
    EXPECT_TRUE(Shown("Gun"));
    EXPECT_EQ(Switcher().currentItem, 1);
    EXPECT_FALSE(Switcher().Switching());
}

TEST_F(ItemSwitcherTest, ChangesDuringASwitchArePickedUpAfterIt) {
    Load(0);
    ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, 1);
    Frames(1);
    // The global changes again while the torch is on its way down. The switch under way is
    // finished first, so the gun is selected and then put away, although -1 was already set before
    // it came out.
    ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, -1);
    Seconds(0.2f);
    EXPECT_TRUE(Switcher().Switching());
    Seconds(0.2f);
    EXPECT_EQ(Switcher().currentItem, -1);
    EXPECT_EQ(Sent(), (Journal{"Torch:Select", "Torch:Deselect", "Gun:Select", "Gun:Deselect"}));
}

// The on-screen controls of the stage: both joysticks and the four buttons.
std::string Controls() {
    // Each entry begins with a comma, because Load appends this text directly after the Player
    // object in the scene's list.
    std::string out;
    for (const char* stick : {"Camera First", "Camera Third"})
        out += std::string(R"(, {"name": ")") + stick +
               R"(", "components": [{"type": "TouchJoystick"}]})";
    for (const char* button : {"Action", "Aim", "Reload", "Run"})
        out += std::string(R"(, {"name": ")") + button +
               R"(", "components": [{"type": "TouchButton"}]})";
    return out;
}

TEST_F(ItemSwitcherTest, EveryChangeOfTheHeldItemSwitchesToTheFirstPersonLayoutForIt) {
    Load(0, true, Controls());
    // The name may belong to a button or a stick, so the button is tried first and the stick is
    // assumed otherwise.
    const auto shown = [this](const char* name) {
        engine::GameObject* o = world.Find(name);
        if (auto* button = o->GetComponent<touch::TouchButton>())
            return button->IsVisible();
        return o->GetComponent<touch::TouchJoystick>()->IsVisible();
    };
    ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, 1);
    // One frame is enough: the layout changes when the switch begins, while the torch still needs
    // its quarter second to go down.
    Frames(1);
    EXPECT_TRUE(shown("Action"));
    EXPECT_TRUE(shown("Aim"));
    EXPECT_TRUE(shown("Reload"));
    EXPECT_TRUE(shown("Camera First"));
    EXPECT_FALSE(shown("Camera Third"));
    EXPECT_FALSE(shown("Run"));
    // Lets the switch to the gun finish, since a change made during it would be picked up only
    // afterwards and the single frame below would be too short.
    Seconds(0.4f);
    ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, -1);
    Frames(1);
    EXPECT_FALSE(shown("Action"));
    EXPECT_FALSE(shown("Aim"));
    EXPECT_FALSE(shown("Reload"));
    EXPECT_TRUE(shown("Camera First"));
    EXPECT_FALSE(shown("Run"));
}

TEST_F(ItemSwitcherTest, MinusOnePutsTheHeldItemAway) {
    Load(1);
    ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, -1);
    Frames(1);
    EXPECT_EQ(Switcher().currentItem, -1);
    EXPECT_EQ(Sent(), (Journal{"Gun:Select", "Gun:Deselect"}));
    Seconds(0.3f);
    EXPECT_FALSE(Shown("Gun"));
}

TEST_F(ItemSwitcherTest, WithNoItemActiveASelectionIsSentAtOnce) {
    Load(-1);
    // No frame is stepped after this call, so the message must come from the call itself. With
    // nothing to put away there is no wait, and no switch is left open.
    Switcher().selectItem(0);
    EXPECT_FALSE(Switcher().Switching());
    EXPECT_EQ(Switcher().currentItem, 0);
    EXPECT_EQ(Sent(), (Journal{"Torch:Select"}));
}

TEST_F(ItemSwitcherTest, DeselectWithNothingOutWarnsAndSendsNothing) {
    Load(-1);
    Switcher().DeselectItems();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Switcher().currentItem, -1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no item is out to put away"));
}

TEST_F(ItemSwitcherTest, IndexOutsideTheListWarnsOnceAndSendsNothing) {
    Load(0);
    ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, 7);
    // The global stays at 7 for five frames, yet one warning is expected: the same bad value must
    // not be reported in each frame. The torch stays in hand.
    Frames(5);
    EXPECT_EQ(Sent(), (Journal{"Torch:Select"}));
    EXPECT_EQ(Switcher().currentItem, 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "item 7, but the item list has 2 items"));
    // A caller's bad index is refused the same way.
    Switcher().selectItem(-3);
    Switcher().SetItemSwitcher(2);
    EXPECT_EQ(Sent(), (Journal{"Torch:Select"}));
    EXPECT_EQ(Switcher().currentItem, 0);
}

TEST_F(ItemSwitcherTest, RestoreSendsTheLoaderMessage) {
    Load(-1, false);
    // Restoring sends its own message in place of Select, so an item can be put straight into the
    // hand without being drawn. The current index follows as usual.
    Switcher().SetItemSwitcher(1);
    EXPECT_EQ(Sent(), (Journal{"Gun:LoaderSetItemEnabled"}));
    EXPECT_EQ(Switcher().currentItem, 1);
}

TEST_F(ItemSwitcherTest, LadderHidesAndShowsTheHeldItemOnce) {
    Load(1);
    auto* controller = world.Find("Player")->GetComponent<horror::FirstPersonController>();
    auto* hands = world.Find("Player")->FindChild("Hands")->GetComponent<engine::AnimationPlayer>();
    controller->SetOnLadder(true);
    // The repeated call must change nothing: one WallHit message and one log line for both.
    controller->SetOnLadder(true);
    EXPECT_EQ(Sent(), (Journal{"Gun:Select", "Gun:WallHit:true"}));
    EXPECT_EQ(hands->LastPlayed(), "HandsDown");
    size_t ons = 0;
    // Compared as a whole line, because the text logged on leaving also contains "On Ladder".
    for (const auto& line : log.Lines())
        ons += line.text == "On Ladder" ? 1 : 0;
    EXPECT_EQ(ons, 1u);
    controller->SetOnLadder(false);
    EXPECT_EQ(Sent().back(), "Gun:WallHit:false");
    EXPECT_EQ(hands->LastPlayed(), "HandsUp");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "On Ladder False"));
}

TEST_F(ItemSwitcherTest, LadderWithNoItemOutDoesNothing) {
    Load(-1);
    world.Find("Player")->GetComponent<horror::FirstPersonController>()->SetOnLadder(true);
    EXPECT_TRUE(Sent().empty());
    // The controller is on the ladder, but the switcher does not take that over without an item in
    // hand, so there is nothing to bring back later.
    EXPECT_FALSE(Switcher().OnLadder());
    EXPECT_FALSE(log.Contains("On Ladder"));
}

}  // namespace
}  // namespace mirewind
