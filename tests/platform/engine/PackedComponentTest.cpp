/*
 * Checks components whose state is kept apart from the component object in a pool and whose
 * per-frame hooks are static functions given that state. Probes write each hook to the shared
 * Journal, and tests filter it by hook name to compare order. Callbacks stored in the state let a
 * test change the world from inside a hook, while the walk over the components is under way.
 * Within a step, first-enabled hooks come first, then fixed step, frame and interface, and most
 * expectations here rest on that order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/PackedComponent.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/engine/SlotPool.h"

namespace mirewind::engine {
namespace {

using test::Journal;
using test::JournalOf;
using Strings = std::vector<std::string>;

// Only frames and speed are registered as fields; the rest are switches that a test sets through
// state() to make a hook fail or act in the middle of a walk.
struct TestPackedState {
    int frames = 0;
    float speed = 1.0f;
    // Compared with the hook names used in error messages, so the fixed step is "fixed-step" here
    // though the journal calls it "fixed". Left empty, it matches no hook.
    std::string failIn;
    std::function<void()> onFrame;
    std::function<void()> onFixedStep;
};

// Works from the transform alone because a static packed hook has no component to ask for its
// object's name.
void NotePacked(const Transform& transform, const char* hook) {
    Journal().push_back(transform.gameObject().Name() + ":" + hook);
}

// Journals its packed hooks from the state and the transform alone, and moves its object along
// x to its frame count, as a packed mover does.
class TestPackedProbe : public PackedComponent<TestPackedProbe, TestPackedState> {
    MW_REFLECTED(TestPackedProbe, Component)
  public:
    std::string label;

  protected:
    // These four stay ordinary virtual hooks on the component; only the per-frame ones below are
    // static and packed.
    void OnCreated() override { NotePacked(transform(), "created"); }
    void OnFirstEnabled() override { NotePacked(transform(), "first"); }
    void OnDisabled() override { NotePacked(transform(), "disabled"); }
    void OnDestroyed() override { NotePacked(transform(), "destroyed"); }

    static void Fail(const TestPackedState& s, const char* hook) {
        if (s.failIn == hook)
            throw std::runtime_error(std::string("fault in ") + hook);
    }
    // The order matters to the tests: the line is journalled and the frame counted before a
    // failure, so a hook that throws still leaves its trace. The callback comes last because it
    // may remove this very component, and nothing in the hook reads the state after it.
    static void OnPackedFrame(TestPackedState& s, Transform& transform) {
        NotePacked(transform, "frame");
        ++s.frames;
        transform.SetLocalPosition({static_cast<float>(s.frames) * s.speed, 0.0f, 0.0f});
        Fail(s, "frame");
        if (s.onFrame)
            s.onFrame();
    }
    static void OnPackedFixedStep(TestPackedState& s, Transform& transform) {
        NotePacked(transform, "fixed");
        Fail(s, "fixed-step");
        if (s.onFixedStep)
            s.onFixedStep();
    }
    static void OnPackedInterface(TestPackedState& s, Transform& transform) {
        NotePacked(transform, "interface");
        Fail(s, "interface");
    }
};

// PackedField names a member of the state and Field one of the component, but scene data lists
// both side by side under the same component.
MW_REGISTER(TestPackedProbe) {
    type.PackedField("frames", &TestPackedState::frames)
        .PackedField("speed", &TestPackedState::speed)
        .Field("label", &TestPackedProbe::label);
}

// A plain type, to interleave with the packed one.
class TestPackedPlainProbe : public Component {
    MW_REFLECTED(TestPackedPlainProbe, Component)
  protected:
    void OnFirstEnabled() override { NotePacked(transform(), "first"); }
    void OnFixedStep() override { NotePacked(transform(), "fixed"); }
    void OnFrame() override { NotePacked(transform(), "frame"); }
    void OnInterface() override { NotePacked(transform(), "interface"); }
};

MW_REGISTER(TestPackedPlainProbe) {}

// Packed state with no hook that takes the transform: the walk reads the state alone.
struct TestPackedCount {
    int frames = 0;
};

class TestPackedCounter : public PackedComponent<TestPackedCounter, TestPackedCount> {
    MW_REFLECTED(TestPackedCounter, Component)
  protected:
    // Leaving out the transform is a second accepted form of the hook.
    static void OnPackedFrame(TestPackedCount& s) { ++s.frames; }
};

MW_REGISTER(TestPackedCounter) {}

class PackedComponentTest : public test::EngineTest {
  protected:
    // Each call makes a new object, so the order of the calls is the order in which the probes
    // join.
    TestPackedProbe& Probe(const char* name) {
        return world.CreateObject(name).AddComponent<TestPackedProbe>();
    }
};

TEST_F(PackedComponentTest, TheTypeDeclaresOnlyItsPackedHooks) {
    const TypeInfo& probe = TestPackedProbe::StaticType();
    EXPECT_TRUE(probe.HasFrameHook());
    EXPECT_TRUE(probe.HasFixedStepHook());
    EXPECT_TRUE(probe.HasInterfaceHook());
    // The counter defines a frame hook alone, so the other two must read false and not be reported
    // merely because the base supports them.
    const TypeInfo& counter = TestPackedCounter::StaticType();
    EXPECT_TRUE(counter.HasFrameHook());
    EXPECT_FALSE(counter.HasFixedStepHook());
    EXPECT_FALSE(counter.HasInterfaceHook());
}

// What a packed hook does to the components after it in the same walk, and what the frame and
// the next one then run.
TEST_F(PackedComponentTest, ChangesMadeMidWalkReachTheRestOfThePass) {
    struct Case {
        const char* name;
        std::function<void(World&, TestPackedProbe& off, TestPackedProbe& back)> act;
        Strings thisFrame;
        Strings nextFrame;
    };
    // Probes join as A, Off, Back, Last, and A acts from its own frame hook. The other three are
    // therefore still to come when the change is made, and thisFrame shows which of them the rest
    // of the walk reaches.
    const std::vector<Case> cases = {
        {"disabled ahead of its turn",
         [](auto&, auto& off, auto&) { off.SetEnabled(false); },
         {"A:frame", "Back:frame", "Last:frame"},
         {"A:frame", "Back:frame", "Last:frame"}},
        {"destroyed at once ahead of its turn",
         [](World& w, auto& off, auto&) { w.DestroyImmediate(off); },
         {"A:frame", "Back:frame", "Last:frame"},
         {"A:frame", "Back:frame", "Last:frame"}},
        {"its object destroyed at the end of the frame",
         [](World& w, auto& off, auto&) { w.Destroy(off.gameObject()); },
         {"A:frame", "Off:frame", "Back:frame", "Last:frame"},
         {"A:frame", "Back:frame", "Last:frame"}},
        {"disabled and enabled again: it joins anew, from the next frame",
         [](auto&, auto&, auto& back) {
             // Leaving gives up the old place and enabling joins at the end, so Back misses this
             // frame and runs after Last in the next.
             back.SetEnabled(false);
             back.SetEnabled(true);
         },
         {"A:frame", "Off:frame", "Last:frame"},
         {"A:frame", "Off:frame", "Last:frame", "Back:frame"}},
        {"its object deactivated and activated again",
         [](auto&, auto&, auto& back) {
             // Switching the whole object off and on costs Back its place in the same way as
             // disabling the component.
             back.gameObject().SetActive(false);
             back.gameObject().SetActive(true);
         },
         {"A:frame", "Off:frame", "Last:frame"},
         {"A:frame", "Off:frame", "Last:frame", "Back:frame"}},
        {"one added: it starts before its first frame, in the next",
         [](World& w, auto&, auto&) { w.CreateObject("New").AddComponent<TestPackedProbe>(); },
         {"A:frame", "Off:frame", "Back:frame", "Last:frame"},
         {"New:first", "A:frame", "Off:frame", "Back:frame", "Last:frame", "New:frame"}},
        {"many added: the list grows under the walk",
         [](World& w, auto&, auto&) {
             // The counters journal nothing, so the expected lists stay as they were; what is
             // tested is that the walk still reaches Off, Back and Last after 300 additions.
             for (int i = 0; i < 300; ++i)
                 w.CreateObject("Many").AddComponent<TestPackedCounter>();
         },
         {"A:frame", "Off:frame", "Back:frame", "Last:frame"},
         {"A:frame", "Off:frame", "Back:frame", "Last:frame"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& a = Probe("A");
        auto& off = Probe("Off");
        auto& back = Probe("Back");
        Probe("Last");
        // Gets the first-enabled hooks and an undisturbed frame out of the way before A is told to
        // act.
        rt.Step();
        bool acted = false;
        // Holds references to this round's locals, which is why the scenes are closed before the
        // round ends. The flag limits the change to one frame, so the second step shows its
        // lasting effect only.
        a.state().onFrame = [&] {
            if (!acted)
                c.act(world, off, back);
            acted = true;
        };
        Journal().clear();
        rt.Step();
        EXPECT_EQ(JournalOf({"frame"}), c.thisFrame);
        Journal().clear();
        rt.Step();
        // Includes the first-enabled hook to show that New starts at the head of the frame, before
        // A's frame hook, though its own frame hook comes last.
        EXPECT_EQ(JournalOf({"first", "frame"}), c.nextFrame);
        // Empties the world so that the next case starts with its own four probes alone.
        while (!world.Scenes().empty())
            world.CloseScene(*world.Scenes().back());
        rt.Step();
    }
}

TEST_F(PackedComponentTest, HooksRunInTheOrderComponentsJoinedAcrossPackedAndPlainTypes) {
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
        GameObject& o = world.CreateObject(name);
        if (std::string(name) == "B" || std::string(name) == "E")
            o.AddComponent<TestPackedPlainProbe>();
        else
            o.AddComponent<TestPackedProbe>();
    }
    // Off and on before any step has run still counts as leaving and joining, so C moves behind F
    // and the order becomes A, B, D, E, F, C.
    world.Find("C")->GetComponent<TestPackedProbe>()->SetEnabled(false);
    world.Find("C")->GetComponent<TestPackedProbe>()->SetEnabled(true);
    rt.Step();
    const Strings order = {"A", "B", "D", "E", "F", "C"};
    // One step is enough for all three: each pass must show the same order, with the plain B and E
    // in their places among the packed probes.
    for (const char* hook : {"fixed", "frame", "interface"}) {
        SCOPED_TRACE(hook);
        Strings expected;
        for (const auto& name : order)
            expected.push_back(name + ":" + hook);
        EXPECT_EQ(JournalOf({hook}), expected);
    }
}

TEST_F(PackedComponentTest, AComponentEnabledAfterTheFirstEnabledPassWaitsForItsOwn) {
    // Enabled in a fixed step, a component is in the frame pass at once but runs no frame hook
    // before its first-enabled hook, which comes at the start of the next frame; packed or not.
    auto& a = Probe("A");
    auto& late = Probe("Late");
    auto& latePlain = world.CreateObject("LatePlain").AddComponent<TestPackedPlainProbe>();
    // Disabled before the first step, so neither has had its first-enabled hook when the fixed
    // step below turns it on.
    late.SetEnabled(false);
    latePlain.SetEnabled(false);
    rt.Step();
    // A fixed step runs after this frame's first-enabled pass and before its frame pass, which is
    // the gap the test needs.
    a.state().onFixedStep = [&] {
        late.SetEnabled(true);
        latePlain.SetEnabled(true);
    };
    Journal().clear();
    rt.Step();
    // Cleared so that the next step does not enable them again.
    a.state().onFixedStep = nullptr;
    EXPECT_EQ(JournalOf({"first", "frame", "interface"}), (Strings{"A:frame", "A:interface"}));
    Journal().clear();
    rt.Step();
    EXPECT_EQ(JournalOf({"first", "frame", "interface"}),
              (Strings{"Late:first", "LatePlain:first", "A:frame", "Late:frame", "LatePlain:frame",
                       "A:interface", "Late:interface", "LatePlain:interface"}));
}

TEST_F(PackedComponentTest, AnErrorInAPackedHookIsLoggedAndDisablesOnlyThatComponent) {
    for (const char* hook : {"fixed-step", "frame", "interface"}) {
        SCOPED_TRACE(hook);
        log.Clear();
        auto& root = world.CreateObject("Room");
        auto& lamp = world.CreateObject("Lamp", &root).AddComponent<TestPackedProbe>();
        // Makes the lamp throw from the hook of this round, while Clock, which joined after it,
        // has to go on undisturbed.
        lamp.state().failIn = hook;
        auto& steady = Probe("Clock");
        EXPECT_NO_THROW(rt.Run(3));
        EXPECT_FALSE(lamp.Enabled());
        EXPECT_TRUE(steady.Enabled());
        // Three frames in three steps: the lamp's error did not cut short the walk for the
        // component behind it.
        EXPECT_EQ(steady.state().frames, 3);
        EXPECT_TRUE(log.Contains(LogLevel::Error,
                                 std::string(hook) + " hook of TestPackedProbe on " +
                                     lamp.gameObject().Label() + " stopped by an error: fault in " +
                                     hook + "; the component is disabled"));
        // Takes the lamp along with its parent, so the next hook is tried with a fresh pair.
        world.DestroyImmediate(root);
        world.DestroyImmediate(steady.gameObject());
    }
}

TEST_F(PackedComponentTest, AHookThatTakesItsComponentOutBeforeItThrowsIsStillLogged) {
    auto& a = Probe("A");
    auto& b = Probe("B");
    rt.Step();
    a.state().onFrame = [&] {
        // By the time the error is caught the component is gone, so the log can name its type but
        // shows ? for its object.
        world.DestroyImmediate(a);
        throw std::runtime_error("gone");
    };
    EXPECT_NO_THROW(rt.Step());
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "frame hook of TestPackedProbe on ? stopped by an error: gone"));
    // One frame from the step before the callback was set and one from the step in which A threw.
    EXPECT_EQ(b.state().frames, 2);
}

TEST_F(PackedComponentTest, AHandleToADestroyedPackedComponentReadsEmpty) {
    auto& deferred = Probe("Deferred");
    auto& immediate = Probe("Immediate");
    Ref<TestPackedProbe> later(&deferred);
    Ref<TestPackedProbe> now(&immediate);
    rt.Step();
    // Both handles are checked before the next step, which is where the two ways of destroying
    // differ: the immediate one has already emptied its handle.
    world.Destroy(deferred);
    world.DestroyImmediate(immediate);
    EXPECT_FALSE(now);
    EXPECT_EQ(now.Get(), nullptr);
    // Destroy takes effect at the end of the frame: the handle reads empty then, not before.
    EXPECT_TRUE(later);
    rt.Step();
    EXPECT_FALSE(later);
    EXPECT_THROW((void)later->state(), std::exception);
}

TEST_F(PackedComponentTest, APoolGrowingPastItsChunksKeepsEveryAddress) {
    // More components than several chunks hold, in two waves, the second made while the first
    // runs: the first wave's state and transforms stay where they were, and every hook moved
    // its own object.
    constexpr size_t kWave = 3 * SlotPool<TestPackedState, Transform*>::kSlots + 7;
    std::vector<TestPackedProbe*> probes;
    std::vector<const TestPackedState*> states;
    std::vector<const Transform*> transforms;
    for (size_t i = 0; i < kWave; ++i) {
        auto& p = Probe("First");
        probes.push_back(&p);
        // Addresses noted before any growth by the second wave; the loop at the end compares them
        // with where the state and transform are then.
        states.push_back(&p.state());
        transforms.push_back(&p.transform());
    }
    rt.Run(2);
    for (size_t i = 0; i < kWave; ++i)
        probes.push_back(&Probe("Second"));
    rt.Run(3);
    for (size_t i = 0; i < probes.size(); ++i) {
        const TestPackedProbe& p = *probes[i];
        if (i < kWave) {
            ASSERT_EQ(&p.state(), states[i]) << i;
            ASSERT_EQ(&p.transform(), transforms[i]) << i;
        }
        // The first wave runs 2 + 3 = 5 frames and the second only the last 3.
        const int frames = i < kWave ? 5 : 3;
        ASSERT_EQ(p.state().frames, frames) << i;
        // Speed is left at 1, so x equals the frame count, 5 or 3. A hook given another wave's
        // transform would show up as the wrong number.
        ASSERT_EQ(p.transform().LocalPosition().x, static_cast<float>(frames)) << i;
    }
}

TEST_F(PackedComponentTest, PackedFieldsAreReadAndCopiedLikeAnyOther) {
    content.Scene("Packed", R"({"objects": [{"name": "Runner", "components": [
        {"type": "TestPackedProbe", "frames": 40, "speed": 0.5, "label": "fast"}]}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Packed"))
        << ::testing::PrintToString(rt.Loader().LastErrors());
    auto* loaded = world.Find("Runner")->GetComponent<TestPackedProbe>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->state().frames, 40);
    EXPECT_EQ(loaded->label, "fast");

    // Copied before any step, so both probes still hold the loaded 40 frames.
    GameObject& copy = world.Instantiate(*world.Find("Runner"));
    auto* copied = copy.GetComponent<TestPackedProbe>();
    ASSERT_NE(copied, nullptr);
    // The values are copied into a state of the copy's own, so the two count on separately.
    EXPECT_NE(&copied->state(), &loaded->state());
    EXPECT_EQ(copied->state().frames, 40);
    EXPECT_EQ(copied->state().speed, 0.5f);
    EXPECT_EQ(copied->label, "fast");
    rt.Step();
    EXPECT_EQ(copied->state().frames, 41);
    // The copied speed is used as well: 41 frames times 0.5 is 20.5.
    EXPECT_EQ(copy.transform().LocalPosition().x, 20.5f);
}

}  // namespace
}  // namespace mirewind::engine
