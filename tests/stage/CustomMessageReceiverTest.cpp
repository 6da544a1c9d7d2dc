/*
 * Tests how an object starts a cutscene about itself. CustomMessageReceiver hands its own object
 * to the cutscene as a parameter, and an ActionActive step in that cutscene switches the object it
 * receives. The last test runs ActionActive alone, with and without a target.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/framework/Cutscene.h"
#include "stage/ActionActive.h"
#include "stage/CustomMessageReceiver.h"

namespace mirewind {
namespace {

using framework::ActionParameter;

class CustomMessageReceiverTest : public engine::test::EngineTest {
  protected:
    // A cutscene that hides whatever object it is given first.
    framework::Cutscene& HideGiven() {
        // The step is given no target of its own; it takes its object from parameter 0, the single
        // one declared here. A receiver that passed nothing, or another object, would therefore
        // leave the locker visible.
        auto& cutscene = world.CreateObject("HideGiven").AddComponent<framework::Cutscene>();
        cutscene.useParameters = true;
        ActionParameter object;
        object.parameterType = framework::ParameterType::GameObject;
        cutscene.parameters = {object};
        auto hide = std::make_shared<ActionActive>();
        hide->parameterID = 0;
        hide->active = false;
        cutscene.actions = {hide};
        return cutscene;
    }
};

TEST_F(CustomMessageReceiverTest, RunsTheCutsceneAboutItsOwnObject) {
    framework::Cutscene& cutscene = HideGiven();
    auto& locker = world.CreateObject("Locker");
    auto& receiver = locker.AddComponent<CustomMessageReceiver>();
    receiver.cutscene = engine::Ref<framework::Cutscene>(&cutscene);
    // A bystander that must stay active, which shows that the hiding hits the receiver's object
    // alone. No frame is run before the checks, so the cutscene has to act within SendMessage.
    auto& other = world.CreateObject("OtherLocker");

    ASSERT_TRUE(locker.SendMessage("InteractWithMyself"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "child"));
    EXPECT_FALSE(locker.ActiveSelf());
    EXPECT_TRUE(other.ActiveSelf());
}

TEST_F(CustomMessageReceiverTest, WithoutACutsceneItWarns) {
    auto& receiver = world.CreateObject("Locker").AddComponent<CustomMessageReceiver>();
    // The reference was never set, so the call must end with a warning and not follow it.
    receiver.InteractWithMyself();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no cutscene"));
}

TEST_F(CustomMessageReceiverTest, ActionActiveSwitchesTheObjectItResolves) {
    auto& lamp = world.CreateObject("Lamp");
    struct Case {
        const char* name;
        bool startActive;
        bool active;
        bool withObject;
    };
    // Starting from the opposite state makes a step that does nothing fail. Without an object the
    // lamp keeps its state, and this counts as normal: no warning may be logged.
    const Case cases[] = {
        {"off", true, false, true},
        {"on", false, true, true},
        {"no object", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lamp.SetActive(c.startActive);
        ActionActive step;
        step.active = c.active;
        if (c.withObject)
            step.target = engine::Ref<engine::GameObject>(&lamp);
        // An empty parameter list leaves the step with its own target. AssignValues comes before
        // Run, because it settles which object Run switches.
        step.AssignValues({});
        EXPECT_EQ(step.Run(), 0.0f);
        EXPECT_EQ(lamp.ActiveSelf(), c.withObject ? c.active : c.startActive);
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

}  // namespace
}  // namespace mirewind
