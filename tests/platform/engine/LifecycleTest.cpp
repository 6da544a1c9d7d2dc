/*
 * Checks when component hooks are called, and how that order depends on creation, activation,
 * errors and changes made in mid-frame. Probe components write their hooks into the shared
 * Journal(); the tests step the runtime and compare the journal, whole or filtered by JournalOf,
 * with the exact order expected. On an active object the created and enabled hooks run at once,
 * while first, fixed, frame and interface wait for rt.Step(). The journal is static, so tests
 * clear it before a part they want to look at alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {
namespace {

using test::Journal;
using test::JournalOf;
using Strings = std::vector<std::string>;

// Writes every hook it receives into the journal as "ObjectName:hook".
class TestLifecycleProbe : public Component {
    MW_REFLECTED(TestLifecycleProbe, Component)
  public:
    // Runs inside the frame pass, after the frame entry is written, so a test can change the world
    // while the pass is under way. It may stay unset, and calling an empty std::function would
    // throw, hence the check in OnFrame.
    std::function<void(TestLifecycleProbe&)> onFrame;

  protected:
    void Note(const char* hook) { Journal().push_back(gameObject().Name() + ":" + hook); }
    void OnCreated() override { Note("created"); }
    void OnEnabled() override { Note("enabled"); }
    void OnFirstEnabled() override { Note("first"); }
    void OnFixedStep() override { Note("fixed"); }
    void OnFrame() override {
        Note("frame");
        if (onFrame)
            onFrame(*this);
    }
    void OnInterface() override { Note("interface"); }
    void OnDisabled() override { Note("disabled"); }
    void OnDestroyed() override { Note("destroyed"); }
};

MW_REGISTER(TestLifecycleProbe) {}

// Throws from the hook named in `failIn`, and journals every hook that reaches it.
class TestFailingHook : public Component {
    MW_REFLECTED(TestFailingHook, Component)
  public:
    std::string failIn;

  protected:
    void Hook(const char* hook) {
        // The entry is written before the throw, so the failing call is counted too.
        Journal().push_back(gameObject().Name() + ":" + hook);
        if (failIn == hook)
            throw std::runtime_error(std::string("fault in ") + hook);
    }
    void OnFirstEnabled() override { Hook("first-enabled"); }
    void OnFixedStep() override { Hook("fixed-step"); }
    void OnFrame() override { Hook("frame"); }
    void OnInterface() override { Hook("interface"); }
    void OnDisabled() override { Hook("disabled"); }
};

MW_REGISTER(TestFailingHook) {}

// Calls the base version first, as overrides often do.
class TestCallsBaseFrame : public Component {
    MW_REFLECTED(TestCallsBaseFrame, Component)
  public:
    int frames = 0;
    int fixedSteps = 0;
    int interfaces = 0;

  protected:
    void OnFrame() override {
        // The base call comes first, so a count of 3 after three frames shows that calling the
        // base does not take the component out of later passes.
        Component::OnFrame();
        ++frames;
    }
    void OnFixedStep() override {
        Component::OnFixedStep();
        ++fixedSteps;
    }
    void OnInterface() override {
        Component::OnInterface();
        ++interfaces;
    }
};

MW_REGISTER(TestCallsBaseFrame) {}

// A second journaling type, to interleave with the probe.
class TestOtherProbe : public TestLifecycleProbe {
    MW_REFLECTED(TestOtherProbe, TestLifecycleProbe)
  protected:
    // Only the frame hook differs, and its own name shows in the journal which type ran. It does
    // not call onFrame.
    void OnFrame() override { Note("other-frame"); }
};

MW_REGISTER(TestOtherProbe) {}

class LifecycleTest : public test::EngineTest {};

TEST_F(LifecycleTest, AnErrorInAHookIsLoggedAndDisablesOnlyThatComponent) {
    for (const char* hook : {"first-enabled", "fixed-step", "frame", "interface"}) {
        SCOPED_TRACE(hook);
        // All four rounds share one fixture, so entries and messages of the round before must go
        // first.
        Journal().clear();
        log.Clear();
        auto& root = world.CreateObject("Room");
        auto& lamp = world.CreateObject("Lamp", &root);
        auto& failing = lamp.AddComponent<TestFailingHook>();
        failing.failIn = hook;
        auto& steady = world.CreateObject("Clock").AddComponent<TestFailingHook>();
        EXPECT_NO_THROW(rt.Run(3));
        EXPECT_FALSE(failing.Enabled());
        // The first-enabled hook runs once for the lamp and once for the clock, which makes 2. The
        // others run once for the lamp, which is then disabled, and three times for the clock,
        // which makes 4.
        EXPECT_TRUE(steady.Enabled());
        // The lamp's hook ran once; the clock's ran in every frame (its first-enabled once).
        EXPECT_EQ(JournalOf({hook}).size(), std::string(hook) == "first-enabled" ? 2u : 4u);
        // Named by its id too: two lamps of one room read alike by path.
        EXPECT_TRUE(
            log.Contains(LogLevel::Error, std::string(hook) + " hook of TestFailingHook on " +
                                              lamp.Label() + " stopped by an error: fault in " +
                                              hook + "; the component is disabled"));
        EXPECT_NE(lamp.Label().find("(id "), std::string::npos);
        // Without this the clock would live on into the next round and add its three calls, so
        // that round would count 7 instead of 4.
        world.DestroyImmediate(root);
        world.DestroyImmediate(steady.gameObject());
    }
}

TEST_F(LifecycleTest, AnOverrideThatCallsTheBaseHookKeepsBeingCalled) {
    auto& probe = world.CreateObject("Probe").AddComponent<TestCallsBaseFrame>();
    rt.Run(3);
    EXPECT_EQ(probe.frames, 3);
    EXPECT_EQ(probe.fixedSteps, 3);
    EXPECT_EQ(probe.interfaces, 3);
}

TEST_F(LifecycleTest, ComponentAddedInCodeRunsItsHooksInFrameOrder) {
    GameObject& a = world.CreateObject("A");
    a.AddComponent<TestLifecycleProbe>();
    // Both hooks have run inside AddComponent, before any step.
    EXPECT_EQ(Journal(), (Strings{"A:created", "A:enabled"}));

    rt.Step();
    rt.Step();
    // The first hook appears once, ahead of the first fixed step. Each frame has exactly one fixed
    // step because the test settings make the two times equal.
    EXPECT_EQ(Journal(), (Strings{"A:created", "A:enabled", "A:first", "A:fixed", "A:frame",
                                  "A:interface", "A:fixed", "A:frame", "A:interface"}));
}

TEST_F(LifecycleTest, SceneLoadCreatesEverythingThenEnablesThenStartsBeforeTheFirstFrame) {
    const char* scene = R"({"objects": [
        {"name": "A", "components": [{"type": "TestLifecycleProbe"}],
         "children": [{"name": "A1", "components": [{"type": "TestLifecycleProbe"}]}]},
        {"name": "B", "components": [{"type": "TestLifecycleProbe"}]},
        {"name": "Off", "active": false, "components": [{"type": "TestLifecycleProbe"}]},
        {"name": "Idle", "components": [{"type": "TestLifecycleProbe", "enabled": false}]}
    ]})";
    content.Scene("Order", scene);
    ASSERT_TRUE(rt.Scenes().LoadNow("Order"));

    // Every created hook comes before any enabled hook, parents before their children and
    // otherwise in scene order. Idle is created because its object is active, but not enabled; Off
    // gets neither.
    EXPECT_EQ(Journal(), (Strings{"A:created", "A1:created", "B:created", "Idle:created",
                                  "A:enabled", "A1:enabled", "B:enabled"}));

    rt.Step();
    // The same holds for the first step: all first hooks run before any frame hook, so a component
    // may count on the others having started.
    EXPECT_EQ(JournalOf({"first", "frame"}),
              (Strings{"A:first", "A1:first", "B:first", "A:frame", "A1:frame", "B:frame"}));
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedOnlyWhenActivated) {
    content.Scene("Late", R"({"objects": [
        {"name": "Root", "active": false,
         "children": [{"name": "Leaf", "components": [{"type": "TestLifecycleProbe"}]}]}
    ]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Late"));
    rt.Run(3);
    EXPECT_TRUE(Journal().empty());

    GameObject* root = world.Find("Root");
    EXPECT_EQ(root, nullptr) << "Find sees active objects only";
    // Find skips inactive objects, so the test reaches the root through the scene's list of roots.
    root = world.ActiveScene()->Roots().front().get();
    GameObject* leaf = root->FindChild("Leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_FALSE(leaf->ActiveInHierarchy());
    // The leaf's own flag stays true; it is inactive only through its parent, which is why
    // activating the root is enough to create and enable it.
    EXPECT_TRUE(leaf->ActiveSelf());

    root->SetActive(true);
    EXPECT_EQ(Journal(), (Strings{"Leaf:created", "Leaf:enabled"}));
    rt.Step();
    EXPECT_EQ(JournalOf({"first", "frame"}), (Strings{"Leaf:first", "Leaf:frame"}));
}

TEST_F(LifecycleTest, DisablingStopsFramesAndEnablingAgainDoesNotStartOrCreateTwice) {
    GameObject& parent = world.CreateObject("P");
    GameObject& child = world.CreateObject("C", &parent);
    auto& probe = child.AddComponent<TestLifecycleProbe>();
    rt.Step();
    // This drops the entries of the first start, so a second created or first hook would stand out
    // below.
    Journal().clear();

    probe.SetEnabled(false);
    EXPECT_FALSE(probe.IsActiveAndEnabled());
    rt.Run(2);
    probe.SetEnabled(true);
    rt.Step();
    EXPECT_EQ(JournalOf({"created", "enabled", "first", "frame", "disabled"}),
              (Strings{"C:disabled", "C:enabled", "C:frame"}));

    Journal().clear();
    // Switching the parent off gives the child the same hooks as disabling its component: one
    // disabled, no frames while off, then enabled without a new start.
    parent.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    rt.Run(2);
    parent.SetActive(true);
    rt.Step();
    EXPECT_EQ(JournalOf({"created", "enabled", "first", "frame", "disabled"}),
              (Strings{"C:disabled", "C:enabled", "C:frame"}));
}

TEST_F(LifecycleTest, ComponentDisabledBeforeItsFirstFrameStartsWhenEnabledAgain) {
    GameObject& a = world.CreateObject("A");
    auto& probe = a.AddComponent<TestLifecycleProbe>();
    // The component was created and enabled on being added, but no step has run yet, so its first
    // hook is still owed and must wait through the two frames spent disabled.
    probe.SetEnabled(false);
    rt.Run(2);
    EXPECT_TRUE(JournalOf({"first", "frame"}).empty());

    probe.SetEnabled(true);
    rt.Step();
    EXPECT_EQ(JournalOf({"first", "frame"}), (Strings{"A:first", "A:frame"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringAFrameStartsBeforeItsOwnFirstFrame) {
    GameObject& a = world.CreateObject("A");
    GameObject& b = world.CreateObject("B");
    auto& probe = a.AddComponent<TestLifecycleProbe>();
    probe.onFrame = [&b](TestLifecycleProbe&) {
        // The check keeps the hook, which runs in every frame, from adding a second probe in the
        // next step.
        if (!b.GetComponent<TestLifecycleProbe>())
            b.AddComponent<TestLifecycleProbe>();
    };
    rt.Step();
    // B is created and enabled within A's frame hook but gets no frame in this pass. In the next
    // step its first hook runs ahead of all frame hooks, even that of A, which joined earlier.
    EXPECT_EQ(JournalOf({"created", "enabled", "first", "frame"}),
              (Strings{"A:created", "A:enabled", "A:first", "A:frame", "B:created", "B:enabled"}));

    Journal().clear();
    rt.Step();
    EXPECT_EQ(JournalOf({"first", "frame"}), (Strings{"B:first", "A:frame", "B:frame"}));
}

TEST_F(LifecycleTest, HooksRunInTheOrderComponentsJoinedAcrossTypes) {
    // Runs of one type are walked together; the order between them must stay the joining
    // order, not be gathered type by type.
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        GameObject& o = world.CreateObject(name);
        if (std::string(name) == "B" || std::string(name) == "D")
            o.AddComponent<TestOtherProbe>();
        else
            o.AddComponent<TestLifecycleProbe>();
    }
    // Turning C off and on makes it leave and join again behind E. The passes below must give A,
    // B, D, E, C; gathering by type would put both other probes together, as in A, E, C, B, D.
    world.Find("C")->GetComponent<TestLifecycleProbe>()->SetEnabled(false);
    world.Find("C")->GetComponent<TestLifecycleProbe>()->SetEnabled(true);
    rt.Step();
    EXPECT_EQ(JournalOf({"frame", "other-frame"}),
              (Strings{"A:frame", "B:other-frame", "D:other-frame", "E:frame", "C:frame"}));
    EXPECT_EQ(JournalOf({"fixed"}),
              (Strings{"A:fixed", "B:fixed", "D:fixed", "E:fixed", "C:fixed"}));
    EXPECT_EQ(JournalOf({"interface"}),
              (Strings{"A:interface", "B:interface", "D:interface", "E:interface", "C:interface"}));
}

TEST_F(LifecycleTest, ChangesMadeByAFrameHookReachTheRestOfThePass) {
    GameObject& a = world.CreateObject("A");
    auto& first = a.AddComponent<TestLifecycleProbe>();
    auto& off = world.CreateObject("Off").AddComponent<TestLifecycleProbe>();
    auto& back = world.CreateObject("Back").AddComponent<TestLifecycleProbe>();
    // Last stands behind the components that change, so its frame shows that the walk goes on past
    // them.
    world.CreateObject("Last").AddComponent<TestLifecycleProbe>();
    rt.Step();
    Journal().clear();

    // Disabled ahead of its turn: no frame. Disabled and enabled again: it joins the pass
    // anew, after the others, from the next frame. Many components added: the pass's list
    // grows under the walk and the rest of it still runs once.
    bool changed = false;
    first.onFrame = [&](TestLifecycleProbe&) {
        if (changed)
            return;
        // Set before the changes, the flag makes them happen in one frame only; otherwise the
        // second step would add another hundred objects.
        changed = true;
        off.SetEnabled(false);
        back.SetEnabled(false);
        back.SetEnabled(true);
        for (int i = 0; i < 100; ++i)
            world.CreateObject("New" + std::to_string(i)).AddComponent<TestLifecycleProbe>();
    };
    rt.Step();
    EXPECT_EQ(JournalOf({"frame"}), (Strings{"A:frame", "Last:frame"}));

    Journal().clear();
    rt.Step();
    Strings frames = JournalOf({"frame"});
    // A, Last and Back make three, and the hundred new probes bring it to 103. Off stays disabled
    // and is not among them.
    ASSERT_EQ(frames.size(), 103u);
    EXPECT_EQ(frames[0], "A:frame");
    EXPECT_EQ(frames[1], "Last:frame");
    EXPECT_EQ(frames[2], "Back:frame");
    EXPECT_EQ(frames[3], "New0:frame");
    EXPECT_EQ(frames.back(), "New99:frame");
}

TEST_F(LifecycleTest, DestroyedHookRunsOnlyForWhatWasCreated) {
    GameObject& on = world.CreateObject("On");
    on.AddComponent<TestLifecycleProbe>();
    GameObject& off = world.CreateObject("Off");
    // The object must be inactive before the component is added, or the created hook would run at
    // once as it does for On.
    off.SetActive(false);
    off.AddComponent<TestLifecycleProbe>();
    rt.Step();
    Journal().clear();

    world.Destroy(on);
    world.Destroy(off);
    rt.Step();
    // The component on Off was never created, so it gets neither hook, while On is disabled first
    // and then destroyed.
    EXPECT_EQ(JournalOf({"disabled", "destroyed"}), (Strings{"On:disabled", "On:destroyed"}));
}

}  // namespace
}  // namespace mirewind::engine
