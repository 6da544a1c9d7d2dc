/*
 * Checks when destroyed objects and components really go, and what their hooks may do meanwhile.
 * Probes write "Name:hook" into the shared journal and run a test's callback, so a test can act in
 * the middle of a frame or of a teardown. Destroy waits for the end of the frame, or for a delay
 * in game time, while DestroyImmediate acts at once; Ref handles show the difference by turning
 * empty. The last two tests close a scene whose hooks spawn new objects.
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

// Notes its frames and its end; runs `onFrame` each frame so a test can act mid-pass.
class TestDestroyProbe : public Component {
    MW_REFLECTED(TestDestroyProbe, Component)
  public:
    // Both callbacks may stay unset; the hooks test them first because calling an empty
    // std::function throws.
    std::function<void()> onFrame;
    std::function<void()> onDestroyed;

  protected:
    void Note(const char* hook) { Journal().push_back(gameObject().Name() + ":" + hook); }
    void OnFrame() override {
        // Noted before the callback runs, so this entry comes ahead of whatever the callback sets
        // off.
        Note("frame");
        if (onFrame)
            onFrame();
    }
    void OnDisabled() override { Note("disabled"); }
    void OnDestroyed() override {
        Note("destroyed");
        if (onDestroyed)
            onDestroyed();
    }
};

// Registered so that scene JSON can list the component by its type name.
MW_REGISTER(TestDestroyProbe) {}

// Comes back as a new object each time it is destroyed.
class TestDestroyRespawner : public Component {
    MW_REFLECTED(TestDestroyRespawner, Component)
  protected:
    void OnDestroyed() override {
        // The new object carries the same component, so destroying it spawns another, without end.
        runtime().GetWorld().CreateObject("Again").AddComponent<TestDestroyRespawner>();
    }
};

MW_REGISTER(TestDestroyRespawner) {}

class DestroyTest : public test::EngineTest {};

TEST_F(DestroyTest, DestroyTakesEffectAtTheEndOfTheFrameAndTakesTheChildrenAlong) {
    GameObject& parent = world.CreateObject("Parent");
    GameObject& child = world.CreateObject("Child", &parent);
    parent.AddComponent<TestDestroyProbe>();
    auto& childProbe = child.AddComponent<TestDestroyProbe>();
    parent.SetTag("Doomed");
    GameObject& witness = world.CreateObject("Witness");
    rt.Step();
    // Parent, Child and Witness: 3 now, and 1 once the parent has taken its child along.
    const size_t before = world.ObjectCount();

    Ref<GameObject> parentRef(&parent);
    Ref<GameObject> childRef(&child);
    Ref<TestDestroyProbe> probeRef(&childProbe);
    bool seenDuringFrame = false;
    // The witness looks from inside the next frame, after Destroy was called but before it takes
    // effect.
    witness.AddComponent<TestDestroyProbe>().onFrame = [&] {
        seenDuringFrame = parentRef && childRef && probeRef;
    };
    world.Destroy(parent);
    EXPECT_TRUE(parentRef) << "still there until the frame ends";
    Journal().clear();

    rt.Step();
    EXPECT_TRUE(seenDuringFrame);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(parentRef.Get(), nullptr);
    EXPECT_EQ(world.ObjectCount(), before - 2);
    EXPECT_EQ(world.FindWithTag("Doomed"), nullptr);
    EXPECT_EQ(world.Find("Child"), nullptr);
    // Every disabled hook runs before the first destroyed hook, parent ahead of child in both
    // rounds. The filter leaves out the frame entries.
    EXPECT_EQ(
        JournalOf({"disabled", "destroyed"}),
        (Strings{"Parent:disabled", "Child:disabled", "Parent:destroyed", "Child:destroyed"}));
}

TEST_F(DestroyTest, DestroyImmediateEmptiesHandlesAtOnceAndTheVictimMissesTheRestOfThePass) {
    // The killer is created first and its frame hook runs first, so the victim is gone before its
    // own turn comes.
    GameObject& killer = world.CreateObject("Killer");
    GameObject& victim = world.CreateObject("Victim");
    auto& killerProbe = killer.AddComponent<TestDestroyProbe>();
    victim.AddComponent<TestDestroyProbe>();
    rt.Step();
    Journal().clear();

    Ref<GameObject> victimRef(&victim);
    bool emptyRightAfter = false;
    killerProbe.onFrame = [&] {
        // The callback runs again in the second step, when the handle is empty and must not be
        // dereferenced.
        if (!victimRef)
            return;
        world.DestroyImmediate(*victimRef);
        emptyRightAfter = !victimRef;
    };
    rt.Step();
    EXPECT_TRUE(emptyRightAfter);
    EXPECT_EQ(Journal(), (Strings{"Killer:frame", "Victim:disabled", "Victim:destroyed"}));
    rt.Step();
    EXPECT_EQ(JournalOf({"frame"}), (Strings{"Killer:frame", "Killer:frame"}));
}

TEST_F(DestroyTest, DelayedDestroyWaitsThatManyGameSeconds) {
    struct Case {
        float timeScale;
        int framesAlive;
    };
    // One game second at 1/8 s a frame: the eighth frame ends it; at half speed, the sixteenth.
    for (Case c : {Case{1.0f, 7}, Case{0.5f, 15}}) {
        SCOPED_TRACE(c.timeScale);
        // A runtime of its own for each case, so game time starts from zero and the changed time
        // scale does not carry over.
        Runtime local(test::TestSettings());
        local.GetTime().SetTimeScale(c.timeScale);
        GameObject& o = local.GetWorld().CreateObject("Later");
        Ref<GameObject> ref(&o);
        local.GetWorld().Destroy(o, 1.0f);
        // At full speed seven frames make 0.875 s, and the eighth reaches the one-second delay.
        local.Run(c.framesAlive);
        EXPECT_TRUE(ref);
        local.Step();
        EXPECT_FALSE(ref);
    }
}

TEST_F(DestroyTest, DestroyingAComponentLeavesTheObject) {
    GameObject& o = world.CreateObject("Holder");
    auto& probe = o.AddComponent<TestDestroyProbe>();
    Ref<TestDestroyProbe> ref(&probe);
    Ref<GameObject> objectRef(&o);
    rt.Step();
    Journal().clear();

    world.Destroy(probe);
    EXPECT_TRUE(ref);
    rt.Step();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(objectRef);
    EXPECT_EQ(o.GetComponent<TestDestroyProbe>(), nullptr);
    // The probe still gets its frame after Destroy, since the removal waits for the end of that
    // frame.
    EXPECT_EQ(Journal(), (Strings{"Holder:frame", "Holder:disabled", "Holder:destroyed"}));
}

TEST_F(DestroyTest, ObjectsDestroyedFromADestroyedHookGoInTheSameFrame) {
    GameObject& first = world.CreateObject("First");
    GameObject& second = world.CreateObject("Second");
    Ref<GameObject> firstRef(&first);
    Ref<GameObject> secondRef(&second);
    // This runs while the first object is being torn down, so the second request arrives when
    // destruction is already under way.
    first.AddComponent<TestDestroyProbe>().onDestroyed = [&] { world.Destroy(*secondRef); };
    rt.Step();

    world.Destroy(first);
    // Asking twice for the same object does no harm.
    world.Destroy(first);
    rt.Step();
    EXPECT_FALSE(firstRef);
    EXPECT_FALSE(secondRef);
    // Zero after a single step: the request made in the hook was not left for the next frame.
    EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST_F(DestroyTest, ObjectSpawnedWhileItsSceneClosesGoesWithTheScene) {
    content.Scene("One", R"({"objects": [
        {"name": "Bomb", "components": [{"type": "TestDestroyProbe"}]}]})");
    content.Scene("Two", R"({"objects": [{"name": "Calm"}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("One"));
    rt.Step();
    // A death effect spawned from a destroyed hook lands in the scene that is closing.
    world.Find("Bomb")->GetComponent<TestDestroyProbe>()->onDestroyed = [this] {
        world.CreateObject("Smoke").SetTag("Smoke");
    };

    ASSERT_TRUE(rt.Scenes().LoadNow("Two"));
    rt.Step();
    EXPECT_EQ(world.FindWithTag("Smoke"), nullptr);
    // Only Calm is left; smoke that landed in the new scene would make it 2.
    EXPECT_EQ(world.ObjectCount(), 1u);
    EXPECT_NE(world.Find("Calm"), nullptr);
}

TEST_F(DestroyTest, ObjectRespawningFromItsDestroyedHookCannotHoldASceneOpen) {
    content.Scene("One", R"({"objects": [{"components": [{"type": "TestDestroyRespawner"}]}]})");
    content.Scene("Two", R"({"objects": [{"name": "Calm"}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("One"));
    ASSERT_TRUE(rt.Scenes().LoadNow("Two"));
    // Loading must return although each teardown spawns a successor; the engine gives up on the
    // leftovers and logs that.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "dropped"));
    rt.Step();
    EXPECT_EQ(world.ObjectCount(), 1u);
    EXPECT_EQ(world.FindComponent<TestDestroyRespawner>(true), nullptr);
}

}  // namespace
}  // namespace mirewind::engine
