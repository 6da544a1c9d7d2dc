/*
 * Checks that ActionLockerDoor, aimed at one part of a locker, finds the locker component near it
 * and runs that locker's action list. The list's single step is a DoorTestRecord, which receives
 * the opened object as parameter 0, so the shared journal shows which locker opened and how often.
 * Tests either run a step built by hand through OpenThrough or play the scene's "OpenLocker"
 * cutscene, then compare the journal's lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/EngineFixture.h"
#include "platform/framework/Cutscene.h"
#include "rewards/ActionLockerDoor.h"
#include "rewards/DoorTestRecord.h"
#include "rewards/LockerDoor.h"

namespace mirewind::test {
namespace {

using Lines = std::vector<std::string>;

// Lockers as stages build them: the step is aimed at the handle, the locker component sits
// on another part of the same locker. The list it runs writes "opened:OBJECT".
class LockerDoorTest : public engine::test::EngineTest {
  protected:
    LockerDoorTest() {
        DoorTestRecord::Journal().clear();
        content.Assets("Lists", R"([{"type": "ActionListAsset", "name": "LockerOpened",
            "useParameters": true,
            "parameters": [{"label": "locker", "parameterType": "GameObject"}],
            "actions": [{"type": "DoorTestRecord", "label": "opened", "parameterID": 0}]}])");
        content.Scene("MainStage", R"({"objects": [
            {"name": "Locker", "children": [{"name": "Handle"},
                {"name": "Door", "components": [{"type": "LockerDoor",
                    "assetList": "LockerOpened"}]}]},
            {"name": "TwoLockers", "children": [{"name": "Handle"},
                {"name": "Left", "components": [{"type": "LockerDoor",
                    "assetList": "LockerOpened"}]},
                {"name": "Right", "components": [{"type": "LockerDoor",
                    "assetList": "LockerOpened"}]}]},
            {"name": "OwnLocker", "components": [{"type": "LockerDoor",
                "assetList": "LockerOpened"}], "children": [{"name": "Handle"}]},
            {"name": "Unwired", "children": [{"name": "Handle"},
                {"name": "Door", "components": [{"type": "LockerDoor"}]}]},
            {"name": "Shelf", "children": [{"name": "Board"}]},
            {"name": "Lonely", "components": [{"type": "LockerDoor",
                "assetList": "LockerOpened"}]},
            {"name": "OpenLocker", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionLockerDoor", "target": "Locker/Handle"}]}]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("MainStage"));
        rt.Step();
    }
    // The journal is static and outlives the fixture, so it is emptied at both ends of a test.
    ~LockerDoorTest() override { DoorTestRecord::Journal().clear(); }

    // "Root" or "Root/Child".
    engine::GameObject* Object(std::string_view path) const {
        // Without a slash, find gives npos and substr(0, npos) is the whole path, so the root
        // itself is returned; "Locker/Handle" splits at 6.
        const auto slash = path.find('/');
        engine::GameObject* root = world.Find(path.substr(0, slash));
        return root && slash != std::string_view::npos ? root->FindChild(path.substr(slash + 1))
                                                       : root;
    }
    void OpenThrough(const char* target) {
        ActionLockerDoor step;
        step.target = engine::Ref<engine::GameObject>(target ? Object(target) : nullptr);
        // Catches a path that names nothing: it would leave the target empty, and the cases that
        // expect no lines would pass without testing the search.
        ASSERT_EQ(!target, !step.target);
        step.AssignValues({});
        EXPECT_EQ(step.Run(), 0.0f);
    }
};

TEST_F(LockerDoorTest, TheStepOpensTheFirstLockerUnderItsTargetsParent) {
    struct Case {
        const char* target;
        Lines journal;
    };
    // The search begins at the target's parent, which counts itself: "OwnLocker" is found from its
    // handle, but "Lonely" has no parent and stays shut despite its own component. Of two lockers
    // the first child wins, and one without a list writes nothing.
    const Case cases[] = {
        {"Locker/Handle", {"opened:Door"}},
        {"TwoLockers/Handle", {"opened:Left"}},
        {"OwnLocker/Handle", {"opened:OwnLocker"}},
        {"Unwired/Handle", {}},
        {"Shelf/Board", {}},
        {"Lonely", {}},
        {nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target ? c.target : "no target");
        DoorTestRecord::Journal().clear();
        OpenThrough(c.target);
        EXPECT_EQ(DoorTestRecord::Journal(), c.journal);
    }
}

TEST_F(LockerDoorTest, ALockerOpensAsOftenAsAsked) {
    auto* play = world.Find("OpenLocker")->GetComponent<framework::Cutscene>();
    play->Interact();
    play->Interact();
    // A direct call counts like the two played ones, so an earlier opening doesn't block a later
    // one.
    world.Find("Locker")->FindChild("Door")->GetComponent<LockerDoor>()->DoOpen();
    EXPECT_EQ(DoorTestRecord::Journal(), (Lines{"opened:Door", "opened:Door", "opened:Door"}));
}

}  // namespace
}  // namespace mirewind::test
