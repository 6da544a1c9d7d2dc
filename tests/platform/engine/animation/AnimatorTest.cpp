/*
 * Exercises an Animator against controllers built in code and from JSON: parameters, triggers,
 * layers and the inverse-kinematics pass inside a frame. The fixture attaches a controller to a
 * zombie; tests set values, step frames, then read the values back or count warnings in the log.
 * Triggers and IK goals depend on timing: a pass uses triggers up, and goals are accepted only
 * while a pass runs. A probe component therefore writes goals from its pass hook and journals the
 * hooks around it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "platform/engine/Registry.h"
#include "platform/engine/animation/Animator.h"

namespace mirewind::engine {
namespace {

using test::Journal;
using Strings = std::vector<std::string>;

// Fills in only the name and type. A caller that needs a starting value sets it on the result, or
// the field keeps its own default.
AnimatorParameter Parameter(std::string name, AnimatorParameterType type) {
    AnimatorParameter p;
    p.name = std::move(name);
    p.type = type;
    return p;
}

AnimatorLayer Layer(std::string name, float weight, bool ikPass) {
    AnimatorLayer l;
    l.name = std::move(name);
    l.defaultWeight = weight;
    // Decides whether OnAnimatorPass is called for this layer and whether a recorded pass can be
    // read back for it.
    l.ikPass = ikPass;
    return l;
}

// The zombie's controller: a walk speed, a death switch, a hit trigger and a counter; a base
// layer with an IK pass, an upper-body layer without, and a head layer with one.
std::shared_ptr<AnimatorController> ZombieController() {
    // Each call builds a separate controller, so a test can swap in one with equal contents and
    // still see a change of controller.
    auto c = std::make_shared<AnimatorController>();
    c->name = "Zombi Animation Controller";
    c->parameters = {Parameter("Speed", AnimatorParameterType::Float),
                     Parameter("Death", AnimatorParameterType::Bool),
                     Parameter("Hit", AnimatorParameterType::Trigger),
                     Parameter("Variant", AnimatorParameterType::Int)};
    // These indices follow the list above: 0 is Speed and 3 is Variant. Reordering the parameters
    // without changing them gives the defaults to the wrong entries.
    c->parameters[0].defaultFloat = 1.5f;
    c->parameters[3].defaultInt = 3;
    c->layers = {Layer("Base Layer", 1.0f, true), Layer("Upper Body", 0.0f, false),
                 Layer("Head", 0.5f, true)};
    return c;
}

// Sets IK goals in each pass and journals every slot of the frame it runs in.
class TestIKProbe : public Component {
    MW_REFLECTED(TestIKProbe, Component)
  public:
    glm::vec3 look{0.0f};

    // Called once per layer with an IK pass. Each layer sets the look target, but only layer 0
    // sets limb goals, so a test can tell whether goals leak from one layer to another.
    void OnAnimatorPass(int layer) override {
        Note("ik" + std::to_string(layer));
        auto* animator = GetComponent<Animator>();
        animator->SetLookAtPosition(look);
        animator->SetLookAtWeight(1.0f, 0.5f, 1.0f, 1.0f, 0.5f);
        if (layer == 0) {
            animator->SetIKPosition(IKGoal::RightHand, {1, 2, 3});
            animator->SetIKPositionWeight(IKGoal::RightHand, 1.0f);
            // Out of range on purpose; the recorded weight must come out as 1.
            animator->SetIKRotationWeight(IKGoal::LeftFoot, 4.0f);
            // Reads the goal back within the same pass, to show that it is visible at once and not
            // only after the frame.
            seenInPass = animator->GetIKPosition(IKGoal::RightHand);
        }
    }
    void Delayed() { Note("delayed"); }
    glm::vec3 seenInPass{0.0f};

  protected:
    void Note(const std::string& what) { Journal().push_back(what); }
    void OnFirstEnabled() override {
        StartRoutine(Waiting());
        // Finds the method by the name registered below. With this delay the call falls into the
        // second step, the one the frame-order test journals.
        Invoke("Delayed", test::kFrame);
    }
    void OnFrame() override { Note("frame"); }
    void OnInterface() override { Note("interface"); }
    void OnDestroyed() override { Note("destroyed"); }
    Routine Waiting() {
        // Never finishes by itself. It waits before its first note, so starting it journals
        // nothing, and afterwards it adds one entry each time it resumes.
        for (;;) {
            co_await Wait::frame();
            Note("routine");
        }
    }
};

MW_REGISTER(TestIKProbe) {
    type.Operation("Delayed", &TestIKProbe::Delayed);
}

class AnimatorTest : public test::EngineTest {
  protected:
    // Members are initialized in the order of declaration, so the object must stand before the
    // animator that is added to it.
    GameObject& zombie = world.CreateObject("Zombie");
    Animator& animator = zombie.AddComponent<Animator>();

    AnimatorTest() { animator.runtimeAnimatorController = ZombieController(); }
};

TEST_F(AnimatorTest, ParametersStartFromTheControllerAndHoldWhatIsSet) {
    EXPECT_EQ(animator.GetFloat("Speed"), 1.5f);
    EXPECT_FALSE(animator.GetBool("Death"));
    EXPECT_EQ(animator.GetInteger("Variant"), 3);

    animator.SetFloat("Speed", 0.1f);
    animator.SetBool("Death", true);
    animator.SetInteger("Variant", -2);
    // Values set by code must outlast frames; only triggers are used up by a pass.
    rt.Run(2);
    EXPECT_EQ(animator.GetFloat("Speed"), 0.1f);
    EXPECT_TRUE(animator.GetBool("Death"));
    EXPECT_EQ(animator.GetInteger("Variant"), -2);
    EXPECT_TRUE(animator.HasParameter("Hit"));
    EXPECT_FALSE(animator.HasParameter("Run"));

    auto other = ZombieController();
    // Same names and defaults but a different controller object, so the value set earlier must be
    // dropped.
    animator.runtimeAnimatorController = other;
    EXPECT_EQ(animator.GetFloat("Speed"), 1.5f) << "a new controller starts from its defaults";
    // Covers the whole test: asking HasParameter about an unknown name is a plain question and
    // must not warn.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(AnimatorTest, ParametersTheControllerLacksAreIgnoredWithOneWarningEach) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"unknown name", [&] { animator.SetFloat("Run", 2.0f); }, "has no parameter \"Run\""},
        {"float as bool", [&] { animator.SetBool("Speed", true); },
         "\"Speed\" of \"Zombi Animation Controller\" is a Float, not a Bool"},
        {"trigger as float", [&] { animator.SetFloat("Hit", 1.0f); }, "is a Trigger, not a Float"},
        {"bool as trigger", [&] { animator.SetTrigger("Death"); }, "is a Bool, not a Trigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case counts from zero. Its call runs twice and must warn once, so code that repeats
        // a mistake every frame does not flood the log.
        log.Clear();
        c.call();
        c.call();
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning));
    }
    // The refused calls changed nothing: Speed keeps its default and Death stays false. Reading an
    // unknown float gives 0.
    EXPECT_EQ(animator.GetFloat("Speed"), 1.5f);
    EXPECT_FALSE(animator.GetBool("Death"));
    EXPECT_EQ(animator.GetFloat("Run"), 0.0f);

    log.Clear();
    animator.runtimeAnimatorController = nullptr;
    animator.SetFloat("Speed", 1.0f);
    animator.SetTrigger("Hit");
    EXPECT_EQ(animator.GetFloat("Speed"), 0.0f);
    EXPECT_EQ(animator.LayerCount(), 0);
    // Without a controller the three parameter calls share a single warning, although they use two
    // different names.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no controller"));
}

TEST_F(AnimatorTest, TriggersStaySetUntilTheNextPassUsesThemUp) {
    animator.SetTrigger("Hit");
    animator.SetTrigger("Hit");
    EXPECT_TRUE(animator.IsTriggerSet("Hit"));
    // A trigger can be read as a bool, although writing a bool as a trigger is refused.
    EXPECT_TRUE(animator.GetBool("Hit"));
    rt.Step();
    EXPECT_FALSE(animator.IsTriggerSet("Hit"));
    // The count rises when a pass uses the trigger up, not when it is set.
    EXPECT_EQ(animator.TriggerCount("Hit"), 1) << "two sets in one frame fire once";

    animator.SetTrigger("Hit");
    animator.ResetTrigger("Hit");
    rt.Step();
    EXPECT_EQ(animator.TriggerCount("Hit"), 1) << "a reset trigger never fires";

    // Set by message while the object is still active. The trigger then outlasts the inactive step
    // and fires in the first active one, which takes the count from 1 to 2.
    zombie.SendMessage("SetTrigger", std::string("Hit"));
    zombie.SetActive(false);
    rt.Step();
    EXPECT_TRUE(animator.IsTriggerSet("Hit")) << "an inactive animator uses nothing up";
    zombie.SetActive(true);
    rt.Step();
    EXPECT_EQ(animator.TriggerCount("Hit"), 2);
}

TEST_F(AnimatorTest, LayersHaveNamesAndWeightsBetweenZeroAndOne) {
    EXPECT_EQ(animator.LayerCount(), 3);
    EXPECT_EQ(animator.GetLayerName(1), "Upper Body");
    EXPECT_EQ(animator.GetLayerIndex("Head"), 2);
    EXPECT_EQ(animator.GetLayerIndex("Legs"), -1);
    EXPECT_EQ(animator.GetLayerWeight(1), 0.0f);
    EXPECT_EQ(animator.GetLayerWeight(2), 0.5f);
    animator.SetLayerWeight(1, 0.25f);
    EXPECT_EQ(animator.GetLayerWeight(1), 0.25f);
    animator.SetLayerWeight(1, 3.0f);
    EXPECT_EQ(animator.GetLayerWeight(1), 1.0f);
    // A layer that does not exist is refused with a warning, and its weight reads as 0.
    animator.SetLayerWeight(7, 0.5f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no layer 7"));
    EXPECT_EQ(animator.GetLayerWeight(7), 0.0f);

    // A controller without layers still counts as having one base layer at full weight, whereas
    // having no controller at all gives zero layers.
    auto bare = std::make_shared<AnimatorController>();
    animator.runtimeAnimatorController = bare;
    EXPECT_EQ(animator.LayerCount(), 1);
    EXPECT_EQ(animator.GetLayerName(0), "Base Layer");
    EXPECT_EQ(animator.GetLayerWeight(0), 1.0f);
}

TEST_F(AnimatorTest, TheIKPassRunsInTheAnimationSlotOfTheFrameAndIsRecorded) {
    auto& probe = zombie.AddComponent<TestIKProbe>();
    probe.look = {0, 1.6f, 4};
    GameObject& doomed = world.CreateObject("Doomed");
    doomed.AddComponent<TestIKProbe>();
    // Disabled before the first step, so this second probe adds nothing to the journal but its
    // "destroyed" entry.
    doomed.GetComponent<TestIKProbe>()->SetEnabled(false);
    // A warm-up frame gets the routine and the delayed call under way; its entries are cleared so
    // that the next frame stands alone.
    rt.Step();
    Journal().clear();

    // Only marks the object. Its entry must come after the IK passes, which shows that destruction
    // waits for the end of the frame.
    world.Destroy(doomed);
    rt.Step();
    // The frame hook, the routine and the delayed call come first, then the passes of the IK
    // layers (the upper body has none), then end-of-frame destruction and the interface.
    EXPECT_EQ(Journal(),
              (Strings{"frame", "routine", "delayed", "ik0", "ik2", "destroyed", "interface"}));

    const AnimatorIK* base = animator.IKPass(0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->frame, rt.GetTime().FrameCount());
    EXPECT_EQ((*base)[IKGoal::RightHand].position, glm::vec3(1, 2, 3));
    EXPECT_EQ((*base)[IKGoal::RightHand].positionWeight, 1.0f);
    EXPECT_EQ((*base)[IKGoal::LeftFoot].rotationWeight, 1.0f) << "weights are kept within 1";
    EXPECT_EQ((*base)[IKGoal::LeftFoot].positionWeight, 0.0f);
    EXPECT_EQ(base->lookAt.position, probe.look);
    EXPECT_EQ(base->lookAt.weight, 1.0f);
    EXPECT_EQ(base->lookAt.bodyWeight, 0.5f);
    EXPECT_EQ(base->lookAt.eyesWeight, 1.0f);
    EXPECT_EQ(probe.seenInPass, glm::vec3(1, 2, 3));
    EXPECT_EQ(animator.IKPass(1), nullptr);
    ASSERT_NE(animator.IKPass(2), nullptr);
    // The right hand was set for layer 0 only, so layer 2 must record no weight for it.
    EXPECT_EQ((*animator.IKPass(2))[IKGoal::RightHand].positionWeight, 0.0f);
    EXPECT_EQ(animator.IKPass(2)->lookAt.position, probe.look);

    // With the probe disabled nobody writes goals, but the pass still runs and must replace the
    // goals recorded in the frame before.
    probe.SetEnabled(false);
    rt.Step();
    EXPECT_EQ(animator.IKPass(0)->lookAt.weight, 0.0f) << "every pass starts from nothing";
    EXPECT_EQ((*animator.IKPass(0))[IKGoal::RightHand].positionWeight, 0.0f);
}

TEST_F(AnimatorTest, IKGoalsSetOutsideThePassAreIgnored) {
    // Two calls, one warning. Neither value may carry over into the pass of the next step, so the
    // goal reads as zero afterwards.
    animator.SetIKPosition(IKGoal::LeftHand, {5, 5, 5});
    animator.SetIKPosition(IKGoal::LeftHand, {6, 6, 6});
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "only set during the inverse-kinematics pass"));
    rt.Step();
    ASSERT_NE(animator.IKPass(0), nullptr);
    EXPECT_EQ(animator.GetIKPosition(IKGoal::LeftHand), glm::vec3(0.0f));
}

TEST_F(AnimatorTest, SceneDataNamesTheControllerAsset) {
    // The scene below finds this controller through its "name" value, so the two strings must
    // match exactly.
    content.Assets("controllers", R"([{"type": "AnimatorController",
        "name": "Zombi Animation Controller",
        "parameters": [{"name": "Speed", "type": "Float", "defaultFloat": 2},
                       {"name": "Hit", "type": "Trigger"}],
        "layers": [{"name": "Base Layer", "ikPass": true}]}])");
    content.Scene("Hall", R"({"objects": [{"name": "Walker", "components": [
        {"type": "Animator", "runtimeAnimatorController": "Zombi Animation Controller"},
        {"type": "TestIKProbe"}]}]})");
    // Refers to a controller that was never defined. Such a name must fail the whole load instead
    // of leaving the animator without a controller.
    content.Scene("Typo", R"({"objects": [{"name": "Walker", "components": [
        {"type": "Animator", "runtimeAnimatorController": "Zombie Controller"}]}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Hall")) << ::testing::PrintToString(rt.Loader().LastErrors());
    auto* walker = world.Find("Walker")->GetComponent<Animator>();
    ASSERT_NE(walker->runtimeAnimatorController, nullptr);
    EXPECT_EQ(walker->runtimeAnimatorController->name, "Zombi Animation Controller");
    EXPECT_EQ(walker->GetFloat("Speed"), 2.0f);
    walker->SetTrigger("Hit");
    rt.Step();
    EXPECT_EQ(walker->TriggerCount("Hit"), 1);
    ASSERT_NE(walker->IKPass(0), nullptr);
    // The probe was created from scene data here, and its goals must reach the animator just as
    // they do when both are added in code.
    EXPECT_EQ((*walker->IKPass(0))[IKGoal::RightHand].position, glm::vec3(1, 2, 3));

    EXPECT_FALSE(rt.Scenes().LoadNow("Typo"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no AnimatorController named \"Zombie Controller\""));
}

}  // namespace
}  // namespace mirewind::engine
