/*
 * Tests the action list steps that mark, check and draw from doors, first by running them in the
 * stage's cutscenes and then by looking up their types in the registry. The open mark set by a
 * list and the physical swing of the door are separate states, and the tests change one while
 * watching the other. What a check answered is read from the journal, which its output branch
 * writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Registry.h"
#include "platform/framework/Action.h"
#include "platform/framework/ActionListAsset.h"
#include "platform/framework/ActionRunner.h"
#include "rewards/DoorStageFixture.h"

namespace mirewind::test {
namespace {

using Lines = std::vector<std::string>;

TEST_F(DoorStageTest, TheDoorCheckFollowsTheMarkAndAnswersFalseWithoutADoor) {
    LoadStage();
    struct Case {
        const char* marking;
        const char* check;
        const char* output;
    };
    // The cases share one loaded stage and run in order, so the mark carries over: the first
    // relies on a fresh door, and the last two ask about other targets while "Door" is marked
    // open.
    const Case cases[] = {
        {nullptr, "IfDoorOpen", "closed"},         {"OpenAndLot", "IfDoorOpen", "open"},
        {"Close", "IfDoorOpen", "closed"},         {"OpenAndLot", "IfWallOpen", "closed"},
        {"OpenAndLot", "IfNothingOpen", "closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.marking ? c.marking : "unmarked") + " / " + c.check);
        if (c.marking)
            Play(c.marking);
        // OpenAndLot may have journaled a find or a scare, which would mix with the check's
        // answer.
        Shown().clear();
        Play(c.check);
        EXPECT_EQ(Shown(), Lines{c.output});
    }
}

TEST_F(DoorStageTest, AStepTakesItsDoorFromTheListsObjectParameter) {
    LoadStage();
    auto asset = rt.Assets().Find<framework::ActionListAsset>("OpenGiven");
    ASSERT_NE(asset, nullptr);
    // The object passed here fills the list's parameter, so OwnListDoor is marked and "Door" stays
    // untouched.
    rt.Service<framework::ActionRunner>().RunAsset(asset.get(), world.Find("OwnListDoor"));
    EXPECT_TRUE(DoorOn("OwnListDoor").IsOpen());
    EXPECT_FALSE(DoorOn("Door").IsOpen());
}

TEST_F(DoorStageTest, TheDoorSwingsAsAPartWhileItsOpenMarkIsTheListsAlone) {
    LoadStage();
    // The message turns the door to 90 degrees without touching the mark, so IsOpen still answers
    // false.
    world.Find("Door")->SendMessage("Open");
    rt.Run(4);
    EXPECT_FLOAT_EQ(DoorOn("Door").Openness(), 1.0f);
    EXPECT_NEAR(world.Find("Door")->transform().EulerAngles().y, 90.0f, 0.01f);
    EXPECT_FALSE(DoorOn("Door").IsOpen());
    Play("OpenAndLot");
    // The reverse case: the list has set the mark, and a Close message to the door does not take
    // it away.
    world.Find("Door")->SendMessage("Close");
    rt.Run(4);
    EXPECT_TRUE(DoorOn("Door").IsOpen());
}

TEST(DoorSteps, AreCustomStepsWithTheirEditorTexts) {
    struct Case {
        const char* type;
        const char* title;
        const char* description;
        bool check;
    };
    const Case cases[] = {
        {"ActionSetDoorStatus", "Set Door(Drawer) State.", "true Open / false Close.", false},
        {"ActionCheckDoorStatus", "Check Door(Drawer) Open or Close State",
         "Open true / Close false.", true},
        {"ActionLotsItem", "Lot Item.", "Item drawing when opening the door.", false},
        {"ActionLockerDoor", "LockerDoor", "LockerDoor.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const engine::TypeInfo* info = engine::Registry::Instance().Find(c.type);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Category(), framework::Action::kCustomCategory);
        EXPECT_EQ(info->Title(), c.title);
        EXPECT_EQ(info->Description(), c.description);
        // These fields let a step name its door directly or take it from a list parameter.
        for (const char* field : {"target", "parameterID", "constantID"})
            EXPECT_NE(info->FindField(field), nullptr) << field;
        auto step = std::static_pointer_cast<framework::Action>(info->Create());
        ASSERT_NE(step, nullptr);
        // A step that is a check chooses between a true and a false output, which of these four
        // just ActionCheckDoorStatus does.
        EXPECT_EQ(step->IsCheck(), c.check);
    }
}

}  // namespace
}  // namespace mirewind::test
