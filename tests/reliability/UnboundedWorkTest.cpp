/*
 * Gives the engine scene data, files and settings that would cost endless time or memory, and
 * checks that each is stopped or refused with a logged line while the rest goes on. The fixture
 * joins a Runtime to a temporary content folder: a test writes scenes, templates or assets there,
 * loads a scene, then reads the loader's errors and the captured log. One runtime serves all the
 * cases of a fixture test, so a later case also shows that the refusal before it left the engine
 * usable. The settings test builds a new Runtime for each value instead, since settings are handed
 * over at construction.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Settings.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/Cutscene.h"

namespace mirewind::engine {
namespace {

using framework::ActionRunner;

// Scene data that asks for more work than any frame or load can do: the game refuses it with
// an error that names what was refused, and goes on.
class UnboundedWorkTest : public ::testing::Test {
  protected:
    // The body runs after all members are built, so `content` can be used here although it is
    // declared after `rt`.
    UnboundedWorkTest() { rt.Loader().AddSource(content.Folder()); }

    // Declared first, so it captures from before the runtime is built until after it is destroyed.
    LogCapture log;
    Runtime rt;
    test::TempContent content;
};

// JSON for an action that starts a list asset by name. With willWait false the starting list does
// not wait for the started one, which is what lets the runs pile up within one frame. The name is
// pasted in unescaped, so it must need no JSON escaping.
std::string RunList(const std::string& asset) {
    return R"({"type": "ActionRunList", "source": "Asset", "asset": ")" + asset +
           R"(", "willWait": false})";
}

// The steps are finished JSON objects, and the result is one asset object; the caller puts the
// brackets of the asset array around it.
std::string ListAsset(const std::string& name, const std::vector<std::string>& steps) {
    std::string text = R"({"type": "ActionListAsset", "name": ")" + name + R"(", "actions": [)";
    // The comma goes before each step but the first, because JSON allows none after the last.
    for (size_t i = 0; i < steps.size(); ++i)
        text += (i ? ", " : "") + steps[i];
    return text + "]}";
}

// Each run starts two more at once: without a bound on the frame, 2^32 runs before it ends.
TEST_F(UnboundedWorkTest, ActionListsThatMultiplyWithoutWaitingAreStoppedAndTheFrameEnds) {
    struct Case {
        const char* what;
        std::string assets;
        std::string first;
        // Part of the error that must be logged. For the pair it stops at "P", which fits both
        // Ping and Pong, so the test does not depend on which of them meets the bound.
        std::string named;
    };
    const Case cases[] = {
        {"a list that starts itself twice",
         "[" + ListAsset("Twice", {RunList("Twice"), RunList("Twice")}) + "]", "Twice",
         "asset \"Twice\""},
        {"two lists that start each other",
         "[" + ListAsset("Ping", {RunList("Pong"), RunList("Pong")}) + ", " +
             ListAsset("Pong", {RunList("Ping"), RunList("Ping")}) + "]",
         "Ping", "asset \"P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        content.Assets("Lists", c.assets);
        // The asset file was just written anew, so the loader must look again before the scene
        // asks for the list.
        rt.Loader().Assets().Refresh();
        content.Scene("Hall", R"({"objects": [{"name": "Start", "components": [
            {"type": "Cutscene", "runOnStart": true, "actions": [)" +
                                  RunList(c.first) + R"(]}]},
            {"name": "Bystander", "components": [{"type": "Cutscene", "runOnStart": true,
                "actions": [{"type": "ActionWait", "seconds": 1}]}]}]})");
        ASSERT_TRUE(rt.Scenes().LoadNow("Hall"))
            << testing::PrintToString(rt.Loader().LastErrors());
        // Five frames at the default 1/60 s are about 0.08 s, far short of the bystander's
        // one-second wait, so its cutscene must still be running afterwards.
        rt.Run(5);
        auto& runner = rt.Service<ActionRunner>();
        EXPECT_TRUE(
            rt.GetWorld().Find("Bystander")->GetComponent<framework::Cutscene>()->IsRunning())
            << "a list of its own goes on";
        // The one list left is the bystander's.
        EXPECT_EQ(runner.RunningCount(), 1u) << "every runaway list is stopped";
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.named));
        EXPECT_TRUE(log.Contains(LogLevel::Error, "is stopped"));
        EXPECT_LT(log.Lines().size(), 10u) << "a few lines, not one for each run";
        // Otherwise the next case could pass on lines logged by this one.
        log.Clear();
    }
}

// Ten templates that each hold ten of the next: 10^9 objects from a few hundred bytes.
TEST_F(UnboundedWorkTest, TemplatesThatMultiplyAreRefusedBeforeTheyAreCopied) {
    std::vector<std::string> labels;
    for (int k = 0; k < 10; ++k) {
        std::string children;
        // T9 gets no children because of `k < 9`, which ends the chain; T0 to T8 each hold ten of
        // the next template.
        for (int i = 0; k < 9 && i < 10; ++i)
            children +=
                std::string(i ? ", " : "") + R"({"template": "T)" + std::to_string(k + 1) + R"("})";
        labels.push_back(
            content.Template("T" + std::to_string(k), R"({"children": [)" + children + "]}"));
    }
    std::string many = R"({"objects": [{})";
    // The list already holds one object, so this makes one more than the limit. With a limit of 3
    // there would be four objects, and the first one too many would be /objects/3, as the last
    // case expects.
    for (size_t i = 0; i < SceneLoader::kMaxObjectsPerFile; ++i)
        many += ", {}";
    struct Case {
        const char* what;
        std::string scene;
        std::string pointer;
    };
    const Case cases[] = {
        {"an object copies the template", R"({"objects": [{"template": "T0"}]})",
         "/objects/0/template"},
        {"a field names the template",
         R"({"objects": [{"components": [{"type": "Spawner", "ObjectSpawn": {"template": "T0"}}]}]})",
         "/objects/0/components/0/ObjectSpawn"},
        {"one object past the limit", many + "]}",
         "/objects/" + std::to_string(SceneLoader::kMaxObjectsPerFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string label = content.Scene("Hall", c.scene);
        EXPECT_FALSE(rt.Scenes().LoadNow("Hall"));
        const auto& errors = rt.Loader().LastErrors();
        // A single error means that the load gives up at the first excess and does not report each
        // object.
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
        EXPECT_TRUE(errors.front().starts_with(label + ": " + c.pointer + ": ")) << errors.front();
        EXPECT_TRUE(rt.GetWorld().Scenes().empty());
    }
    // T4 comes to 111,111 objects, which is within 250,000, while T3 comes to 1,111,111. T3 is
    // therefore the smallest template over the limit, and the error points at its children.
    EXPECT_TRUE(log.Contains(LogLevel::Error, labels[3] + ": /children/"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "more than 250000 objects"));

    // T5 comes to 1 + 10 + 100 + 1,000 + 10,000 = 11,111 objects, well within the limit, so
    // nesting alone is no reason to refuse.
    content.Scene("Hall", R"({"objects": [{"template": "T5"}]})");
    EXPECT_TRUE(rt.Scenes().LoadNow("Hall")) << "ten thousand objects from templates load";
}

// Where a file is expected, something that is none: a FIFO (whose open waits for a writer and
// whose read never ends), /dev/zero (endless), or a file far larger than any the game writes.
// Each is refused with a line naming it, and nothing of it is read.
TEST_F(UnboundedWorkTest, AFifoADeviceOrAHugeFileWhereAFileBelongsIsRefusedByName) {
    const auto root = content.Folder()->Root();
    // ASSERT returns from the lambda alone: a failed mkfifo fails the test but does not end it.
    const auto fifo = [](const std::filesystem::path& path) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    };
    fifo(root / "scenes" / "Fifo.json");
    std::filesystem::create_symlink("/dev/zero", root / "scenes" / "Zero.json");
    { std::ofstream(root / "scenes" / "Huge.json"); }
    // 40 << 20 is the 41943040 that the expected message gives. The stream above has to create the
    // file first, since resize_file needs an existing one.
    std::filesystem::resize_file(root / "scenes" / "Huge.json", 40u << 20);  // sparse
    fifo(root / "templates" / "Fifo.json");
    fifo(root / "assets" / "fifo.json");
    std::filesystem::create_symlink("/dev/zero", root / "assets" / "zero.json");
    rt.Loader().Assets().Refresh();
    EXPECT_TRUE(rt.Loader().Assets().Names().empty()) << "asset files are regular files only";

    struct Case {
        const char* scene;
        std::string refused;
        // The opening part of the reason, without the closing bracket, because the text for the
        // huge file goes on after "more than".
        const char* why;
    };
    const Case cases[] = {
        {"Fifo", (root / "scenes" / "Fifo.json").string(), "not a regular file"},
        {"Zero", (root / "scenes" / "Zero.json").string(), "not a regular file"},
        {"Huge", (root / "scenes" / "Huge.json").string(), "it is 41943040 bytes, more than"},
        {"Hall", (root / "templates" / "Fifo.json").string(), "not a regular file"},
    };
    // This scene file is an ordinary one; the refusal must name the template file behind it.
    content.Scene("Hall", R"({"objects": [{"template": "Fifo"}]})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        EXPECT_FALSE(rt.Scenes().LoadNow(c.scene));
        EXPECT_TRUE(
            log.Contains(LogLevel::Error, "content: " + c.refused + " is refused (" + c.why))
            << testing::PrintToString(rt.Loader().LastErrors());
    }

    Settings settings;
    for (const auto& file : {root / "scenes" / "Fifo.json", std::filesystem::path("/dev/zero")}) {
        EXPECT_FALSE(settings.Load(file));
        EXPECT_TRUE(log.Contains(LogLevel::Error, "settings: cannot read " + file.string() +
                                                      " (not a regular file); using the defaults"));
    }

    std::string error;
    // The caller gets the general text for the bundle's name, while the actual reason goes to the
    // log as a warning.
    EXPECT_EQ(AssetBundle::FromFile("stage", root / "scenes" / "Fifo.json", &error), nullptr);
    EXPECT_EQ(error, AssetBundle::InvalidText("stage"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "bundle stage: not a regular file"));
}

// A frame time the run cannot keep to: too small, a frame count past any integer; too large,
// game time jumps. Refused with an error naming the setting; the default holds.
TEST(UnboundedWorkSettingsTest, FrameTimesOutsideTheirRangeAreRefusedByName) {
    // Too small, too large, zero, negative and not a number at all. Each is tried under both keys,
    // one key at a time, and both defaults are checked each time.
    const nlohmann::json refused[] = {1e-7, 1e-9, 1e-30, 1e300, 0, -1, 2.5, "fast"};
    for (const auto& value : refused) {
        for (const char* key : {"frameTime", "fixedStep"}) {
            SCOPED_TRACE(std::string(key) + " = " + value.dump());
            LogCapture log;
            Runtime rt(Settings::FromJson({{"run", {{key, value}}}}));
            EXPECT_FLOAT_EQ(rt.GetTime().FrameTime(), 1.0f / 60.0f);
            EXPECT_FLOAT_EQ(rt.GetTime().FixedDeltaTime(), 0.02f);
            EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("settings: run.") + key));
        }
    }
    // Both 0.001 and 1.0 are accepted, so the range includes them, and no error may be logged for
    // a good value.
    for (double value : {0.001, 1.0 / 30.0, 1.0}) {
        LogCapture log;
        Runtime rt(Settings::FromJson({{"run", {{"frameTime", value}}}}));
        EXPECT_FLOAT_EQ(rt.GetTime().FrameTime(), static_cast<float>(value));
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    }
}

}  // namespace
}  // namespace mirewind::engine
