/*
 * Checks the order in which component hooks run and which of them are left out for inactive or
 * disabled objects. A probe component appends every hook to a shared journal, and the tests
 * compare it whole or filtered through JournalOf. Creating and enabling happen inside the call
 * that causes them, such as AddComponent, SetActive or a scene load, while the remaining frame
 * hooks wait for rt.Step(). Several tests clear the journal after their setup, so that a hook
 * wrongly run a second time would show.
 */
#include <gtest/gtest.h>

#include <functional>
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
    // Runs inside OnFrame after the note is written, which lets a test change the world in the
    // middle of a frame.
    std::function<void(TestLifecycleProbe&)> onFrame;

  protected:
    // Reads the object's name on each call, so the object must still be there when the disabled
    // and destroyed hooks run.
    void Note(const char* hook) { Journal().push_back(gameObject().Name() + ":" + hook); }
    void OnCreated() override { Note("created"); }
    void OnEnabled() override { Note("enabled"); }
    void OnFirstEnabled() override { Note("first"); }
    void OnFixedStep() override { Note("fixed"); }
    void OnFrame() override {
        Note("frame");
        // Most probes leave the callback unset, and calling an empty std::function would throw.
        if (onFrame)
            onFrame(*this);
    }
    void OnInterface() override { Note("interface"); }
    void OnDisabled() override { Note("disabled"); }
    void OnDestroyed() override { Note("destroyed"); }
};

// Registration is what lets the scene JSON below name the type as a string; the probe has nothing
// to add in the body.
MW_REGISTER(TestLifecycleProbe) {}

class LifecycleTest : public test::EngineTest {};

TEST_F(LifecycleTest, ComponentAddedInCodeRunsItsHooksInFrameOrder) {
    GameObject& a = world.CreateObject("A");
    a.AddComponent<TestLifecycleProbe>();
    // No step has run yet: both hooks belong to AddComponent itself.
    EXPECT_EQ(Journal(), (Strings{"A:created", "A:enabled"}));

    rt.Step();
    rt.Step();
    // "first" comes before even the fixed step and appears once; the second step repeats only
    // fixed, frame and interface.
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

    // Creation covers the whole scene, parent before child, before anything is enabled. Off is
    // inactive and gets no hook at all; Idle is active with a disabled component, so it is created
    // but not enabled.
    EXPECT_EQ(Journal(), (Strings{"A:created", "A1:created", "B:created", "Idle:created",
                                  "A:enabled", "A1:enabled", "B:enabled"}));

    rt.Step();
    // Every "first" precedes every "frame"; the two are not interleaved object by object.
    EXPECT_EQ(JournalOf({"first", "frame"}),
              (Strings{"A:first", "A1:first", "B:first", "A:frame", "A1:frame", "B:frame"}));
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedOnlyWhenActivated) {
    content.Scene("Late", R"({"objects": [
        {"name": "Root", "active": false,
         "children": [{"name": "Leaf", "components": [{"type": "TestLifecycleProbe"}]}]}
    ]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Late"));
    // Leaf is active itself but sits under an inactive Root, so three frames pass without a hook.
    rt.Run(3);
    EXPECT_TRUE(Journal().empty());

    GameObject* root = world.Find("Root");
    EXPECT_EQ(root, nullptr) << "Find sees active objects only";
    // The root list also holds inactive objects, which makes it the way to reach Root here.
    root = world.ActiveScene()->Roots().front().get();
    GameObject* leaf = root->FindChild("Leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_FALSE(leaf->ActiveInHierarchy());
    EXPECT_TRUE(leaf->ActiveSelf());

    root->SetActive(true);
    // Activating Root makes up for the postponed creation of Leaf within the call; only "first"
    // waits for the next step.
    EXPECT_EQ(Journal(), (Strings{"Leaf:created", "Leaf:enabled"}));
    rt.Step();
    EXPECT_EQ(JournalOf({"first", "frame"}), (Strings{"Leaf:first", "Leaf:frame"}));
}

TEST_F(LifecycleTest, DisablingStopsFramesAndEnablingAgainDoesNotStartOrCreateTwice) {
    GameObject& parent = world.CreateObject("P");
    GameObject& child = world.CreateObject("C", &parent);
    auto& probe = child.AddComponent<TestLifecycleProbe>();
    rt.Step();
    Journal().clear();

    probe.SetEnabled(false);
    EXPECT_FALSE(probe.IsActiveAndEnabled());
    rt.Run(2);
    probe.SetEnabled(true);
    rt.Step();
    // "disabled" comes from the first SetEnabled, the two steps add nothing, and enabling again
    // gives "enabled" and one frame with no second "created" or "first".
    EXPECT_EQ(JournalOf({"created", "enabled", "first", "frame", "disabled"}),
              (Strings{"C:disabled", "C:enabled", "C:frame"}));

    Journal().clear();
    // The same sequence again, this time caused by the parent's activity while the component's own
    // enabled flag stays set.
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
    probe.SetEnabled(false);
    rt.Run(2);
    // Two steps have passed, yet "first" is not used up: it stays owed until the component is
    // enabled.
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
        // Without this check A would add another probe to B in the second frame too.
        if (!b.GetComponent<TestLifecycleProbe>())
            b.AddComponent<TestLifecycleProbe>();
    };
    rt.Step();
    // B's probe is created and enabled in the middle of A's frame, but it gets neither "first" nor
    // "frame" in that step.
    EXPECT_EQ(JournalOf({"created", "enabled", "first", "frame"}),
              (Strings{"A:created", "A:enabled", "A:first", "A:frame", "B:created", "B:enabled"}));

    Journal().clear();
    rt.Step();
    EXPECT_EQ(JournalOf({"first", "frame"}), (Strings{"B:first", "A:frame", "B:frame"}));
}

TEST_F(LifecycleTest, DestroyedHookRunsOnlyForWhatWasCreated) {
    GameObject& on = world.CreateObject("On");
    on.AddComponent<TestLifecycleProbe>();
    GameObject& off = world.CreateObject("Off");
    // Deactivated before the component is added, so the probe on Off is never created and has
    // nothing to be destroyed.
    off.SetActive(false);
    off.AddComponent<TestLifecycleProbe>();
    rt.Step();
    Journal().clear();

    world.Destroy(on);
    world.Destroy(off);
    rt.Step();
    EXPECT_EQ(JournalOf({"disabled", "destroyed"}), (Strings{"On:disabled", "On:destroyed"}));
}

}  // namespace
}  // namespace mirewind::engine
