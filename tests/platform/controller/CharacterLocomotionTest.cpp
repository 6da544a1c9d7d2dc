/*
 * Drives a hero in a small scene through whole frames and checks how it walks, runs and switches
 * its abilities. Push sets the axis values that the replaced getAxis returns, Keys() works the run
 * button, and the fields of two scripted abilities give their answers; the outcome is read back as
 * position, stamina, journal and destination state. Inputs must be set before rt.Step() or
 * rt.Run(), since the update is where they take effect. Movement and stamina change by fixed
 * amounts per update, so expected values are counted in frames, not seconds.
 */
#include "platform/controller/CharacterLocomotion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/controller/CharacterAbility.h"
#include "platform/controller/RunAbility.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Keyboard.h"
#include "platform/engine/Registry.h"
#include "platform/framework/InputFunctions.h"

namespace mirewind::controller {

// An ability whose answers the test sets, and which records when it was switched.
class ScriptedAbility : public CharacterAbility {
    MW_REFLECTED(ScriptedAbility, CharacterAbility)
  public:
    // With all three false neither scripted ability starts or holds the hero, so a test sees an
    // effect only from the answers it changes.
    bool canStart = false;
    bool canStop = false;
    bool holdsStill = false;
    std::string state;
    std::vector<std::string> journal;

    bool CanStartAbility() const override { return canStart; }
    bool CanStopAbility() const override { return canStop; }
    std::string GetDestinationState(int layer) const override {
        return IsAbilityLayer(layer) ? state : std::string();
    }
    // False is the answer that keeps the character from walking, hence the inversion.
    bool UpdateMovement() const override { return !holdsStill; }

  protected:
    void OnAbilityStarted() override { journal.push_back("started"); }
    void OnAbilityStopped() override { journal.push_back("stopped"); }
};

MW_REGISTER(ScriptedAbility) {
    // These names are the keys by which scene text sets the fields, as the scene below does with
    // state.
    type.Field("canStart", &ScriptedAbility::canStart)
        .Field("canStop", &ScriptedAbility::canStop)
        .Field("holdsStill", &ScriptedAbility::holdsStill)
        .Field("state", &ScriptedAbility::state);
}

namespace {

class CharacterLocomotionTest : public engine::test::EngineTest {
  protected:
    CharacterLocomotionTest() {
        // The motor values differ on every axis, so a mixed-up axis shows in the position. The
        // order First, Second matters to the test of the layer state.
        content.Scene("Yard", R"({"objects": [{"name": "Hero", "position": [1, 0, 2],
            "components": [
            {"type": "CharacterLocomotion", "motorAcceleration": [0.5, 9, 0.25]},
            {"type": "RunAbility", "maxStamina": 10, "stamina": 10, "staminaIncreaseRate": 1,
             "staminaDecreaseRate": 4, "speedMultiplier": 2},
            {"type": "ScriptedAbility", "state": "First"},
            {"type": "ScriptedAbility", "state": "Second"}]}]})");
        // The ASSERT macros return from the function and cannot be used in a constructor, so this
        // is an EXPECT.
        EXPECT_TRUE(rt.Scenes().LoadNow("Yard"));
        hero = world.Find("Hero");
        locomotion = hero->GetComponent<CharacterLocomotion>();
        run = hero->GetComponent<RunAbility>();
        auto scripted = hero->GetComponents<ScriptedAbility>();
        first = scripted.at(0);
        second = scripted.at(1);
        // The function looks into axes at each call, so a later Push counts from the next update
        // on. An axis never pushed reads 0 and leaves the hero standing.
        rt.Service<framework::InputFunctions>().getAxis = [this](std::string_view name) {
            auto it = axes.find(std::string(name));
            return it == axes.end() ? 0.0f : it->second;
        };
    }
    glm::vec3 Position() const { return hero->transform().Position(); }
    void Push(float horizontal, float vertical) {
        axes["Horizontal"] = horizontal;
        axes["Vertical"] = vertical;
    }
    engine::Keyboard& Keys() { return rt.Service<engine::Keyboard>(); }

    std::map<std::string, float> axes;
    engine::GameObject* hero = nullptr;
    CharacterLocomotion* locomotion = nullptr;
    RunAbility* run = nullptr;
    ScriptedAbility* first = nullptr;
    ScriptedAbility* second = nullptr;
};

TEST_F(CharacterLocomotionTest, MovesOnTheGroundByTheAxesTimesTheGroundSpeed) {
    struct Case {
        float horizontal, vertical;
        glm::vec3 step;
    };
    // An axis times its motor value gives the step of one update: the push (0.5, 0.5) gives 0.5 *
    // 0.5 = 0.25 and 0.5 * 0.25 = 0.125. Its length is 0.71, under 1, so it is not shortened,
    // while (1, 1) has length 1.41 and is divided by it.
    const Case cases[] = {
        {0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
        {1.0f, 0.0f, {0.5f, 0.0f, 0.0f}},
        {0.0f, -1.0f, {0.0f, 0.0f, -0.25f}},
        {0.5f, 0.5f, {0.25f, 0.0f, 0.125f}},
        // Two full axes are still one full push, not 1.41 of one.
        {1.0f, 1.0f, {0.5f * 0.70710678f, 0.0f, 0.25f * 0.70710678f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << ", " << c.vertical);
        Push(c.horizontal, c.vertical);
        // The hero is not put back between cases, so each measures from where the last one ended.
        const glm::vec3 before = Position();
        rt.Run(2);
        const glm::vec3 moved = Position() - before;
        EXPECT_NEAR(moved.x, 2 * c.step.x, 1e-5f);
        EXPECT_EQ(moved.y, 0.0f) << "the motor's y is not a direction the character walks";
        EXPECT_NEAR(moved.z, 2 * c.step.z, 1e-5f);
        EXPECT_EQ(locomotion->IsMoving(), c.step != glm::vec3(0.0f));
    }
}

TEST_F(CharacterLocomotionTest, AnActiveAbilityThatHoldsTheCharacterStillStopsIt) {
    Push(1.0f, 0.0f);
    rt.Step();
    ASSERT_TRUE(locomotion->IsMoving());

    // The next update starts the ability before it would move the hero; were the order reversed,
    // the position would already differ from held.
    second->holdsStill = true;
    second->canStart = true;
    const glm::vec3 held = Position();
    rt.Run(3);
    EXPECT_EQ(Position(), held);
    EXPECT_FALSE(locomotion->IsMoving());

    // canStart is still true, yet the update that stops the ability does not start it again.
    second->canStop = true;
    rt.Step();
    EXPECT_FALSE(second->IsActive());
    EXPECT_GT(Position().x, held.x) << "stopped, it walks again in the same update";
}

TEST_F(CharacterLocomotionTest, AbilitiesStartAndStopOnlyWhenTheirAnswersAllowIt) {
    rt.Run(2);
    EXPECT_TRUE(first->journal.empty()) << "may not start: stays inactive";

    first->canStart = true;
    rt.Run(3);
    EXPECT_EQ(first->journal, (std::vector<std::string>{"started"})) << "started once";

    // Taking back canStart does not end an active ability, and it keeps this one from starting
    // again after the stop below.
    first->canStart = false;
    rt.Run(2);
    EXPECT_TRUE(first->IsActive()) << "not allowed to stop yet";

    first->canStop = true;
    rt.Step();
    EXPECT_EQ(first->journal, (std::vector<std::string>{"started", "stopped"}));

    first->canStart = true;
    first->SetEnabled(false);
    rt.Run(2);
    EXPECT_FALSE(first->IsActive()) << "a disabled ability is not started";
}

TEST_F(CharacterLocomotionTest, DisablingAnActiveAbilityStopsIt) {
    first->canStart = true;
    rt.Step();
    ASSERT_TRUE(first->IsActive());
    // canStop is still false: disabling does not wait for it, nor for another step.
    first->SetEnabled(false);
    EXPECT_FALSE(first->IsActive());
    EXPECT_EQ(first->journal, (std::vector<std::string>{"started", "stopped"}));
}

TEST_F(CharacterLocomotionTest, TheFirstActiveAbilityInComponentOrderNamesTheLayerState) {
    EXPECT_EQ(locomotion->DestinationState(0), "");
    // second becomes active one update before first, so first takes over the name by component
    // order and not by age.
    second->canStart = true;
    rt.Step();
    EXPECT_EQ(locomotion->DestinationState(0), "Second");
    first->canStart = true;
    rt.Step();
    EXPECT_EQ(locomotion->DestinationState(0), "First");
    first->state.clear();
    EXPECT_EQ(locomotion->DestinationState(0), "Second") << "an empty name passes the layer on";
}

TEST_F(CharacterLocomotionTest, AbilityLayersAreBaseUpperBodyAndWhatTheHeldItemAllows) {
    struct Case {
        int itemLayers;
        int layer;
        bool ability;
    };
    // The mask has one bit per layer: 1 << 3 is 8 and allows layer 3, and together with 1 << 5 it
    // is 40 and allows 3 and 5. Layer 31 uses the sign bit. With -1 all 32 bits are set, yet
    // layers -1 and 32 are refused because they lie outside 0 to 31.
    const Case cases[] = {
        {0, CharacterAbility::kBaseLayer, true},
        {0, CharacterAbility::kUpperBodyLayer, true},
        {0, 2, false},
        {0, 3, false},
        {1 << 3, 3, true},
        {1 << 3, 2, false},
        {1 << 3 | 1 << 5, 5, true},
        {static_cast<int>(1u << 31), 31, true},
        {-1, -1, false},
        {-1, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item layers " << c.itemLayers << ", layer " << c.layer);
        locomotion->itemAbilityLayers = c.itemLayers;
        EXPECT_EQ(locomotion->IsAbilityLayer(c.layer), c.ability);
        EXPECT_EQ(first->IsAbilityLayer(c.layer), c.ability) << "an ability asks its locomotion";
    }
}

TEST_F(CharacterLocomotionTest, HoldingRunRunsFasterAndDrainsWhileMovingUntilStaminaIsGone) {
    Push(0.0f, 1.0f);
    Keys().Press("Run");
    rt.Step();
    ASSERT_TRUE(run->IsActive());
    EXPECT_FLOAT_EQ(Position().z, 2.0f + 0.5f) << "twice the walk";
    EXPECT_FLOAT_EQ(run->stamina, 6.0f);

    // Stamina goes 6, 2, 0: the last update has only 2 left to spend and ends at zero, not at -2.
    rt.Run(2);
    EXPECT_FLOAT_EQ(run->stamina, 0.0f);
    EXPECT_FALSE(run->IsActive()) << "out of stamina, the run stops itself";
    rt.Step();
    EXPECT_FLOAT_EQ(run->stamina, 1.0f) << "walking on, it comes back";
    EXPECT_FALSE(run->IsActive()) << "the button is still held, but the run waits for a new press";

    // Standing still matters to the new run: stamina is back to only 2, and a moving run would
    // spend 4 and stop in its first update.
    Push(0.0f, 0.0f);
    Keys().Release("Run");
    rt.Step();
    Keys().Press("Run");
    rt.Step();
    EXPECT_TRUE(run->IsActive()) << "a new press runs again";
    Keys().Release("Run");
    rt.Step();
    EXPECT_FALSE(run->IsActive()) << "letting go stops the run";
}

TEST_F(CharacterLocomotionTest, WhilePlayIsFrozenTheCharacterNeitherWalksNorSpendsStamina) {
    Push(0.0f, 1.0f);
    Keys().Press("Run");
    rt.Step();
    ASSERT_TRUE(run->IsActive());
    const glm::vec3 at = Position();
    rt.GetTime().SetTimeScale(0.0f);
    rt.Run(3);
    EXPECT_EQ(Position(), at);
    EXPECT_FLOAT_EQ(run->stamina, 6.0f);
    EXPECT_TRUE(run->IsActive());
    rt.GetTime().SetTimeScale(1.0f);
    rt.Step();
    EXPECT_FLOAT_EQ(Position().z, at.z + 0.5f) << "it runs on where it stood";
    EXPECT_FLOAT_EQ(run->stamina, 2.0f);
}

TEST_F(CharacterLocomotionTest, RunningInPlaceCostsNothing) {
    run->SetStamina(5.0f);
    Keys().Press("Run");
    // No axis is pushed, so the active run regains 1 per update: 5, 6, 7, 8, still below the
    // maximum of 10.
    rt.Run(3);
    EXPECT_TRUE(run->IsActive());
    EXPECT_FLOAT_EQ(run->stamina, 8.0f);
}

}  // namespace
}  // namespace mirewind::controller
