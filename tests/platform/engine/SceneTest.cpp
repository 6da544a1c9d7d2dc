/*
 * Drives scene changes through the three ways of loading: at once, at the end of the frame, and
 * spread over several frames. The fixture writes small JSON scenes to a content source, and the
 * loader builds their objects, some with a probe that counts frames and journals creation and
 * destruction. The tests then compare names, journal and frame counts. Throughout, the open scene
 * has to keep running until its replacement is ready, and for good if the load fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {
namespace {

using test::Journal;
using test::JournalOf;
using Strings = std::vector<std::string>;

// Counts its frames and journals its birth and death.
class TestSceneProbe : public Component {
    MW_REFLECTED(TestSceneProbe, Component)
  public:
    // Comparing this with the number of steps shows whether the object kept running while a load
    // was under way.
    int frames = 0;

  protected:
    // Entries carry the object's name, as in "Door:created", so one journal can show the order
    // across objects and scenes.
    void Note(const char* hook) { Journal().push_back(gameObject().Name() + ":" + hook); }
    void OnCreated() override { Note("created"); }
    void OnFrame() override { ++frames; }
    void OnDestroyed() override { Note("destroyed"); }
};

// Makes the type known under the name that the scene texts below use in their "type" fields.
MW_REGISTER(TestSceneProbe) {}

class SceneTest : public test::EngineTest {
  protected:
    SceneTest() {
        // Door stands before Keeper, and the expected journals rely on that order when the scene
        // is torn down.
        content.Scene("Porch", R"({"objects": [
            {"name": "Door", "components": [{"type": "TestSceneProbe"}]},
            {"name": "Keeper", "components": [{"type": "TestSceneProbe"}]}]})");
        content.Scene("Cellar", R"({"objects": [
            {"name": "Barrel", "components": [{"type": "TestSceneProbe"}]}]})");
        // Trunk has no probe, so opening this scene adds no entries of its own to a journal.
        content.Scene("Attic", R"({"objects": [{"name": "Trunk"}]})");
        // The loader reports "colour" as an error, so this file exists and is found but cannot be
        // opened.
        content.Scene("Broken", R"({"objects": [{"name": "X", "colour": "red"}]})");
    }

    // A failed ASSERT returns from this helper only; the calling test carries on after it.
    void Open(const char* name) {
        ASSERT_TRUE(rt.Scenes().LoadNow(name))
            << ::testing::PrintToString(rt.Loader().LastErrors());
    }
};

TEST_F(SceneTest, LoadingASceneReplacesTheOpenOneAtTheEndOfTheFrame) {
    Open("Porch");
    rt.Step();
    // A Ref turns false once its object is destroyed, which a raw pointer could not tell.
    Ref<GameObject> door(world.Find("Door"));
    ASSERT_TRUE(door);
    Journal().clear();

    // Only requests the change; the open scene still gets the whole of the next frame.
    rt.Scenes().LoadScene("Cellar");
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Porch") << "nothing changes before the frame ends";
    EXPECT_TRUE(rt.Scenes().IsLoading());
    rt.Step();

    EXPECT_FALSE(door);
    EXPECT_EQ(world.Scenes().size(), 1u);
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Cellar");
    EXPECT_EQ(rt.Scenes().PreviousSceneName(), "Porch");
    EXPECT_EQ(world.Find("Keeper"), nullptr);
    EXPECT_NE(world.Find("Barrel"), nullptr);
    // The old scene is taken down completely before the first object of the new one is created.
    EXPECT_EQ(Journal(), (Strings{"Door:destroyed", "Keeper:destroyed", "Barrel:created"}));
    EXPECT_FALSE(rt.Scenes().IsLoading());

    // LoadNow needs no step, and it moves the previous name on just as a deferred load does.
    Open("Attic");
    EXPECT_EQ(rt.Scenes().PreviousSceneName(), "Cellar");
}

TEST_F(SceneTest, KeptObjectsSurviveSceneChangesAndKeepRunning) {
    Open("Porch");
    GameObject* keeper = world.Find("Keeper");
    // Moves Keeper out of Porch into the kept scene, so the raw pointers to it and its probe stay
    // valid through both changes.
    world.KeepAcrossScenes(*keeper);
    auto* probe = keeper->GetComponent<TestSceneProbe>();
    rt.Run(2);
    Journal().clear();

    rt.Scenes().LoadScene("Cellar");
    rt.Step();
    Open("Attic");
    rt.Step();

    EXPECT_EQ(world.Find("Keeper"), keeper);
    EXPECT_EQ(keeper->GetScene(), &world.KeptScene());
    // Two frames in Porch, one that ends with Cellar opening and one in Attic; LoadNow itself runs
    // no frame.
    EXPECT_EQ(probe->frames, 4);
    // Keeper is missing here because it was neither destroyed nor created again.
    EXPECT_EQ(Journal(), (Strings{"Door:destroyed", "Barrel:created", "Barrel:destroyed"}));
}

TEST_F(SceneTest, AsyncLoadReportsProgressOverFramesAndThenReplacesTheScene) {
    Open("Porch");
    auto op = rt.Scenes().LoadSceneAsync("Cellar");
    // The first entry is taken before a frame has run, so the list starts at 0.
    std::vector<float> progress{op->Progress()};
    int frames = 0;
    // The limit of 20 ends the loop, and so fails the test, if the load never finishes.
    while (!op->IsDone() && frames < 20) {
        // Checked before each step, so the old scene must stay active right up to the frame that
        // completes the load.
        EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Porch");
        rt.Step();
        ++frames;
        progress.push_back(op->Progress());
    }
    ASSERT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Failed());
    EXPECT_GT(frames, 1) << "an asynchronous load takes more than one frame";
    EXPECT_EQ(progress.front(), 0.0f);
    EXPECT_EQ(progress.back(), 1.0f);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Cellar");
    EXPECT_EQ(rt.Scenes().PreviousSceneName(), "Porch");
}

TEST_F(SceneTest, AsyncLoadHeldBackWaitsAtNinetyPercentWithTheOldSceneRunning) {
    Open("Porch");
    auto* door = world.Find("Door")->GetComponent<TestSceneProbe>();
    auto op = rt.Scenes().LoadSceneAsync("Cellar");
    // Set before the first step, so that the load cannot open the scene before it is held back.
    op->allowSceneActivation = false;
    // More frames than this small scene needs, so it is the flag alone that keeps the load from
    // finishing.
    rt.Run(10);
    EXPECT_FALSE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Porch");
    EXPECT_EQ(door->frames, 10);

    op->allowSceneActivation = true;
    // The scene was already prepared, so a single frame after the release is enough.
    rt.Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Cellar");
}

TEST_F(SceneTest, FailedLoadsLeaveTheOpenSceneRunning) {
    Open("Porch");
    // Kept to show at the end that Porch holds the very same component and was not rebuilt.
    auto* door = world.Find("Door")->GetComponent<TestSceneProbe>();

    // Covers a missing file loaded at once; a file with an error then goes through the deferred
    // and the asynchronous load.
    EXPECT_FALSE(rt.Scenes().LoadNow("Missing"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Missing"));
    rt.Scenes().LoadScene("Broken");
    rt.Step();
    auto op = rt.Scenes().LoadSceneAsync("Broken");
    rt.Run(3);
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Failed());
    EXPECT_FALSE(op->Error().empty());
    EXPECT_FALSE(rt.Scenes().IsLoading());

    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Porch");
    EXPECT_EQ(world.Find("Door")->GetComponent<TestSceneProbe>(), door);
    // One step for the deferred load and three for the asynchronous one; LoadNow adds none.
    EXPECT_EQ(door->frames, 4);
    // Porch is the first scene opened, and a failed load must not count as leaving it.
    EXPECT_EQ(rt.Scenes().PreviousSceneName(), "");
}

TEST_F(SceneTest, ASceneOpenedAgainReusesItsDocumentUntilItsTextChanges) {
    Open("Cellar");
    const auto kept = rt.Loader().Document("Cellar");
    ASSERT_NE(kept, nullptr);
    // Opening another scene in between shows that the document outlives the scene built from it.
    Open("Porch");
    Open("Cellar");
    // Getting the same pointer back means the text was not parsed a second time.
    EXPECT_EQ(rt.Loader().Document("Cellar"), kept);
    Ref<GameObject> barrel(world.Find("Barrel"));
    Open("Cellar");
    EXPECT_FALSE(barrel) << "the kept document builds fresh objects";
    EXPECT_NE(world.Find("Barrel"), nullptr);

    // New text under the same name (a bundle's copy, an edited file) is parsed again, by either
    // way of loading.
    content.Scene("Cellar", R"({"objects": [{"name": "Crate"}]})");
    auto op = rt.Scenes().LoadSceneAsync("Cellar");
    rt.Run(3);
    ASSERT_TRUE(op->IsDone());
    EXPECT_NE(world.Find("Crate"), nullptr);
    EXPECT_EQ(world.Find("Barrel"), nullptr);
    EXPECT_NE(rt.Loader().Document("Cellar"), kept);

    // Broken text stays broken when it comes again, and fails on the load's second frame; a
    // missing file fails on its first.
    content.Scene("Cellar", R"({"objects": [{"name": "X", "colour": "red"}]})");
    // The second round shows that a text which failed once is neither accepted nor treated
    // differently when it is loaded again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        auto failing = rt.Scenes().LoadSceneAsync("Cellar");
        rt.Step();
        EXPECT_FALSE(failing->IsDone());
        rt.Step();
        EXPECT_TRUE(failing->Failed());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "colour"));
    }
    auto missing = rt.Scenes().LoadSceneAsync("Nowhere");
    rt.Step();
    EXPECT_TRUE(missing->Failed());
    // Crate comes from the last load that succeeded and is still there after three failed ones.
    EXPECT_NE(world.Find("Crate"), nullptr);
}

// A scene of several objects is built over two frames, its first half on the load's second
// frame and the rest on its third, and still opens at the end of the third. A file whose error
// lies in its second half fails on the third frame with the errors a load at once reports; one
// whose first half holds an error fails on the second with the errors of the whole file.
TEST_F(SceneTest, AsyncLoadBuildsInTwoHalvesAndOpensOnItsThirdFrame) {
    // The templates serve as markers: Chest opens the Hall list and Lamp closes it, so their
    // object counts tell which half has been built.
    content.Template("Chest", R"({"name": "Chest"})");
    content.Template("Lamp", R"({"name": "Lamp"})");
    // Six plain objects that push the markers and errors apart; Hall has nine in all, with Lamp
    // the ninth.
    const std::string rest =
        R"({"name": "B"}, {"name": "C"}, {"name": "D"}, {"name": "E"}, {"name": "F"}, {"name": "G"})";
    content.Scene("Hall", R"({"objects": [{"template": "Chest"}, {"name": "A"}, )" + rest +
                              R"(, {"template": "Lamp"}]})");
    // Two errors, both late: the unknown type "Nope" on the eighth of nine objects, and the key
    // "wrong" after the list.
    content.Scene("LateError", R"({"objects": [{"name": "A"}, )" + rest +
                                   R"(, {"name": "Z", "components": [{"type": "Nope"}]},
                                   {"name": "R", "components": [{"type": "TestSceneProbe"}]}],
                                   "wrong": 1})");
    // Two errors again, but "colour" sits on the first object and "Nope" on the last, so the
    // halves hold one each.
    content.Scene("EarlyError", R"({"objects": [{"name": "A", "colour": "red"}, )" + rest +
                                    R"(, {"name": "Z", "components": [{"type": "Nope"}]}]})");
    Open("Porch");

    auto op = rt.Scenes().LoadSceneAsync("Hall");
    rt.Run(2);
    EXPECT_GT(rt.Loader().TemplateObjects("Chest"), 0u) << "the first half is built";
    EXPECT_EQ(rt.Loader().TemplateObjects("Lamp"), 0u) << "the second half waits a frame";
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Porch");
    rt.Step();
    ASSERT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Failed());
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Hall");
    for (const char* name : {"Chest", "A", "G", "Lamp"})
        EXPECT_NE(world.Find(name), nullptr) << name;

    struct Case {
        const char* scene;
        int failsAfter;
    };
    for (const Case& c : {Case{"LateError", 3}, Case{"EarlyError", 2}}) {
        SCOPED_TRACE(c.scene);
        EXPECT_FALSE(rt.Scenes().LoadNow(c.scene));
        // Copied, because the asynchronous load below replaces the loader's list; this copy is the
        // reference it is compared with.
        const auto whole = rt.Loader().LastErrors();
        EXPECT_EQ(whole.size(), 2u);
        auto failing = rt.Scenes().LoadSceneAsync(c.scene);
        // Stops one frame short, so the next step must be the one that fails: LateError runs two
        // frames and then one, EarlyError one and then one.
        rt.Run(c.failsAfter - 1);
        EXPECT_FALSE(failing->IsDone());
        rt.Step();
        EXPECT_TRUE(failing->Failed());
        // For EarlyError this shows that failing in the first half still reports the error from
        // the second.
        EXPECT_EQ(rt.Loader().LastErrors(), whole);
        EXPECT_FALSE(rt.Scenes().IsLoading());
        EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Hall");
        EXPECT_NE(world.Find("Lamp"), nullptr);
    }
}

TEST_F(SceneTest, SceneNamesThatLookLikePathsAreRefused) {
    Open("Porch");
    // Porch itself exists and is open, so the first two names test the path form and not merely an
    // unknown scene.
    for (const char* name : {"../Porch", "scenes/Porch", "", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(rt.Scenes().LoadNow(name));
    }
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Porch");
}

TEST_F(SceneTest, LaterSourcesOverrideEarlierOnes) {
    test::TempContent bundle;
    bundle.Scene("Cellar", R"({"objects": [{"name": "Crate"}]})");
    // Added after the fixture's own source, so it is asked first; both hold a Cellar.
    rt.Loader().AddSource(bundle.Folder());
    Open("Cellar");
    EXPECT_NE(world.Find("Crate"), nullptr);
    // The later file replaces the earlier one whole; the objects of the two are not merged.
    EXPECT_EQ(world.Find("Barrel"), nullptr);
    // The bundle has no Porch, so this one is still found in the earlier source.
    Open("Porch");
    EXPECT_NE(world.Find("Door"), nullptr);
}

}  // namespace
}  // namespace mirewind::engine
