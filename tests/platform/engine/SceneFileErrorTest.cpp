/*
 * Loads scene texts that each hold one mistake and checks that the loader reports where it is and
 * leaves the open scene alone. The fixture registers a valid scene "Good", which is opened first;
 * each entry of the case table is then written as scene "Bad" and loaded over it. A pass expects
 * an error that starts with the file label and the path inside the JSON, both in the loader's list
 * and in the log. It then steps a frame to see that the old mover still runs. A last test prepares
 * text directly, without opening a scene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Asset.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine::scenefiletest {
enum class TestSceneFileMood { Calm, Tense, Panic };
}  // namespace mirewind::engine::scenefiletest

// The strings stand in the order of the enumerators, so "Tense" in scene text gives
// TestSceneFileMood::Tense. With three enumerators the valid numbers are 0 to 2, which is why the
// case table uses 7 as out of range.
MW_ENUM_NAMES(mirewind::engine::scenefiletest::TestSceneFileMood, "Calm", "Tense", "Panic");

namespace mirewind::engine {
namespace {

using scenefiletest::TestSceneFileMood;

class TestSceneFileClip : public Asset {
    MW_REFLECTED(TestSceneFileClip, Asset)
};

MW_REGISTER(TestSceneFileClip) {}

class TestSceneFileOther : public Component {
    MW_REFLECTED(TestSceneFileOther, Component)
};

MW_REGISTER(TestSceneFileOther) {}

// One field of each kind scene data can get wrong; counts its frames to show it still runs.
class TestSceneFileMover : public Component {
    MW_REFLECTED(TestSceneFileMover, Component)
  public:
    int speed = 0;
    bool loop = false;
    std::string title;
    glm::vec3 offset{0.0f};
    float weight = 0.0f;
    TestSceneFileMood mood = TestSceneFileMood::Calm;
    Ref<GameObject> target;
    Ref<TestSceneFileOther> other;
    std::shared_ptr<TestSceneFileClip> clip;
    // Not registered as a field below, so it is no part of the scene data and changes only through
    // OnFrame.
    int frames = 0;

  protected:
    void OnFrame() override { ++frames; }
};

MW_REGISTER(TestSceneFileMover) {
    // The registered strings are the member names in scene text, and also the last step of the
    // path in an error, as in "/objects/0/components/0/speed".
    type.Field("speed", &TestSceneFileMover::speed)
        .Field("loop", &TestSceneFileMover::loop)
        .Field("title", &TestSceneFileMover::title)
        .Field("offset", &TestSceneFileMover::offset)
        .Field("weight", &TestSceneFileMover::weight)
        .Field("mood", &TestSceneFileMover::mood)
        .Field("target", &TestSceneFileMover::target)
        .Field("other", &TestSceneFileMover::other)
        .Field("clip", &TestSceneFileMover::clip);
}

// One faulty scene and the error it must cause. The kind only labels a failure, path is where the
// loader must point, and message is a fragment that the error must contain, not its whole wording.
struct ErrorCase {
    const char* kind;
    std::string text;
    const char* path;
    const char* message;
};

// A scene of one object carrying `component` (a mover's members) and a plain object "B".
std::string WithMover(const std::string& members) {
    // The members are pasted in after the type and a comma, so they must not be empty, or the text
    // would stop being valid JSON. The mover is always component 0 of object 0, which fixes the
    // start of the expected paths, and "B" gives references something to find.
    return R"({"objects": [{"name": "A", "components": [{"type": "TestSceneFileMover", )" +
           members + R"(}]}, {"name": "B"}]})";
}

std::string WithObject(const std::string& object) {
    // Takes one complete JSON object, which becomes object 0; the comma and "B" follow it.
    return R"({"objects": [)" + object + R"(, {"name": "B"}]})";
}

const std::vector<ErrorCase>& Cases() {
    // An error about a member points at that member, but a component without a type has none to
    // point at, so its own path is expected. A bad vector element is reported at the whole vector:
    // "/objects/0/position", not its index 1. The range cases go past the limits of their types:
    // 3000000000 is above the 32-bit int maximum 2147483647, 18446744073709551615 is 2^64 - 1 and
    // does not fit even a signed 64-bit integer, and 1e39 is above the largest float, about
    // 3.4e38.
    static const std::vector<ErrorCase> cases = {
        {"not JSON", R"({"objects": [)", "/", "not valid JSON"},
        {"not an object", R"([1, 2])", "/", "JSON object"},
        {"unknown scene member", R"({"objects": [], "lights": 3})", "/lights", "lights"},
        {"objects not a list", R"({"objects": {"name": "A"}})", "/objects", "list"},
        {"unknown object member", WithObject(R"({"name": "A", "colour": "red"})"),
         "/objects/0/colour", "colour"},
        {"unknown component type", WithObject(R"({"components": [{"type": "TestNoSuchThing"}]})"),
         "/objects/0/components/0/type", "TestNoSuchThing"},
        {"component without a type", WithObject(R"({"components": [{"speed": 1}]})"),
         "/objects/0/components/0", "type"},
        {"unknown field", WithMover(R"("sped": 3)"), "/objects/0/components/0/sped", "sped"},
        {"string for an integer", WithMover(R"("speed": "fast")"), "/objects/0/components/0/speed",
         "integer"},
        {"fraction for an integer", WithMover(R"("speed": 1.5)"), "/objects/0/components/0/speed",
         "integer"},
        {"number for a boolean", WithMover(R"("loop": 1)"), "/objects/0/components/0/loop",
         "boolean"},
        {"number for a string", WithMover(R"("title": 5)"), "/objects/0/components/0/title",
         "string"},
        {"string for a vector", WithMover(R"("offset": "up")"), "/objects/0/components/0/offset",
         "vector3"},
        {"short vector", WithMover(R"("offset": [1, 2])"), "/objects/0/components/0/offset",
         "vector3"},
        {"integer above the range", WithMover(R"("speed": 3000000000)"),
         "/objects/0/components/0/speed", "range"},
        {"integer below the range", WithMover(R"("speed": -3000000000)"),
         "/objects/0/components/0/speed", "range"},
        {"integer far above the range", WithMover(R"("speed": 18446744073709551615)"),
         "/objects/0/components/0/speed", "range"},
        {"number beyond a float", WithMover(R"("weight": 1e39)"), "/objects/0/components/0/weight",
         "range"},
        {"enumeration value out of range", WithMover(R"("mood": 7)"),
         "/objects/0/components/0/mood", "7"},
        {"unknown enumeration name", WithMover(R"("mood": "Sleepy")"),
         "/objects/0/components/0/mood", "Sleepy"},
        {"reference to no object", WithMover(R"("target": "Nowhere")"),
         "/objects/0/components/0/target", "Nowhere"},
        {"reference to no child", WithMover(R"("target": "B/Missing")"),
         "/objects/0/components/0/target", "B/Missing"},
        {"reference of the wrong kind", WithMover(R"("target": 12)"),
         "/objects/0/components/0/target", "object path"},
        {"component reference to an object lacking it", WithMover(R"("other": "B")"),
         "/objects/0/components/0/other", "TestSceneFileOther"},
        {"unknown asset", WithMover(R"("clip": "NoSuchClip")"), "/objects/0/components/0/clip",
         "NoSuchClip"},
        {"unknown template", WithObject(R"({"template": "TestNoSuchTemplate"})"),
         "/objects/0/template", "TestNoSuchTemplate"},
        {"layer above 31", WithObject(R"({"name": "A", "layer": 40})"), "/objects/0/layer",
         "layer"},
        {"negative layer", WithObject(R"({"name": "A", "layer": -1})"), "/objects/0/layer",
         "layer"},
        {"layer not a number", WithObject(R"({"name": "A", "layer": "top"})"), "/objects/0/layer",
         "integer"},
        {"bad position", WithObject(R"({"name": "A", "position": [1, "a", 3]})"),
         "/objects/0/position", "vector3"},
        {"error deep in a child",
         WithObject(R"({"name": "A", "children": [{"name": "C", "components": [
             {"type": "TestSceneFileMover", "speed": true}]}]})"),
         "/objects/0/children/0/components/0/speed", "integer"},
    };
    return cases;
}

class SceneFileErrorTest : public test::EngineTest {
  protected:
    SceneFileErrorTest() {
        content.Assets("TestClips", R"([{"type": "TestSceneFileClip", "name": "Thud"}])");
        // "target" names "B", which comes later in the list, and "other" names the very object
        // that holds the mover, so a successful load covers both a forward reference and one to
        // itself.
        content.Scene("Good", R"({"objects": [
            {"name": "Anchor", "components": [
                {"type": "TestSceneFileOther"},
                {"type": "TestSceneFileMover", "speed": 2, "mood": "Tense", "target": "B",
                 "other": "Anchor", "clip": "Thud"}]},
            {"name": "B"}]})");
    }
};

TEST_F(SceneFileErrorTest, EveryKindOfErrorNamesTheFileAndPathAndLeavesTheOpenScene) {
    ASSERT_TRUE(rt.Scenes().LoadNow("Good")) << ::testing::PrintToString(rt.Loader().LastErrors());
    // This raw pointer is kept across the failed loads on purpose: finding the same address
    // afterwards shows that the component was not rebuilt.
    auto* mover = world.Find("Anchor")->GetComponent<TestSceneFileMover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->mood, TestSceneFileMood::Tense);
    EXPECT_EQ(mover->clip->name, "Thud");
    const size_t objects = world.ObjectCount();

    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.kind);
        // Each pass stores its text under the same name, "Bad". The returned label is what the
        // loader's messages must begin with.
        const std::string label = content.Scene("Bad", c.text);
        // Emptied for each case, so that an entry left by an earlier one cannot satisfy the log
        // check below.
        log.Clear();
        const int framesBefore = mover->frames;

        if (rt.Scenes().LoadNow("Bad")) {
            ADD_FAILURE() << "the scene was loaded";
            ASSERT_TRUE(rt.Scenes().LoadNow("Good"));
            // Loading "Bad" replaced the old scene and its mover, so "Good" is opened again and
            // the pointer looked up afresh. Without this the remaining cases would use a dead
            // component.
            mover = world.Find("Anchor")->GetComponent<TestSceneFileMover>();
            continue;
        }
        const auto& errors = rt.Loader().LastErrors();
        const std::string where = label + ": " + c.path + ": ";
        bool named = false;
        // rfind with position 0 matches only at the start of the string, so the label and path
        // must open the message. One matching error is enough; others may stand beside it.
        for (const auto& e : errors)
            named = named || (e.rfind(where, 0) == 0 && e.find(c.message) != std::string::npos);
        EXPECT_TRUE(named) << "wanted \"" << where << "..." << c.message << "\" among "
                           << ::testing::PrintToString(errors);
        EXPECT_TRUE(log.Contains(LogLevel::Error, where));

        EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Good");
        EXPECT_EQ(world.ObjectCount(), objects);
        rt.Step();
        EXPECT_EQ(world.Find("Anchor")->GetComponent<TestSceneFileMover>(), mover);
        // Exactly one more frame since before the load: the failed attempt ran none on the mover,
        // and the step after it still reached it.
        EXPECT_EQ(mover->frames, framesBefore + 1);
    }
}

TEST_F(SceneFileErrorTest, PrepareTextReportsTheLabelItIsGiven) {
    // An empty list is no integer, so preparing fails. The error has to start with the second
    // argument, "inline-scene", which stands where a file's label would.
    auto prepared = rt.Loader().PrepareText("Inline", "inline-scene", WithMover(R"("speed": [])"));
    EXPECT_FALSE(prepared);
    ASSERT_FALSE(rt.Loader().LastErrors().empty());
    EXPECT_EQ(
        rt.Loader().LastErrors().front().rfind("inline-scene: /objects/0/components/0/speed: ", 0),
        0u);

    EXPECT_TRUE(rt.Loader().PrepareText("Inline", "inline-scene", WithMover(R"("speed": 4)")));
    // A successful prepare leaves the list empty, so the error from the failed call above does not
    // linger.
    EXPECT_TRUE(rt.Loader().LastErrors().empty());
}

}  // namespace
}  // namespace mirewind::engine
