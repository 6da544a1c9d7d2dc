#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/Cutscene.h"

namespace mirewind::engine {
namespace {

using framework::ActionRunner;

// Scene data that asks for more work than any frame or load can do: the game refuses it with
// an error that names what was refused, and goes on.
class UnboundedWorkTest : public ::testing::Test {
  protected:
    UnboundedWorkTest() { rt.Loader().AddSource(content.Folder()); }

    LogCapture log;
    Runtime rt;
    test::TempContent content;
};

std::string RunList(const std::string& asset) {
    return R"({"type": "ActionRunList", "source": "Asset", "asset": ")" + asset +
           R"(", "willWait": false})";
}

std::string ListAsset(const std::string& name, const std::vector<std::string>& steps) {
    std::string text = R"({"type": "ActionListAsset", "name": ")" + name + R"(", "actions": [)";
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
        rt.Loader().Assets().Refresh();
        content.Scene("Hall", R"({"objects": [{"name": "Start", "components": [
            {"type": "Cutscene", "runOnStart": true, "actions": [)" +
                                  RunList(c.first) + R"(]}]},
            {"name": "Bystander", "components": [{"type": "Cutscene", "runOnStart": true,
                "actions": [{"type": "ActionWait", "seconds": 1}]}]}]})");
        ASSERT_TRUE(rt.Scenes().LoadNow("Hall"))
            << testing::PrintToString(rt.Loader().LastErrors());
        rt.Run(5);
        auto& runner = rt.Service<ActionRunner>();
        EXPECT_TRUE(
            rt.GetWorld().Find("Bystander")->GetComponent<framework::Cutscene>()->IsRunning())
            << "a list of its own goes on";
        EXPECT_EQ(runner.RunningCount(), 1u) << "every runaway list is stopped";
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.named));
        EXPECT_TRUE(log.Contains(LogLevel::Error, "is stopped"));
        EXPECT_LT(log.Lines().size(), 10u) << "a few lines, not one for each run";
        log.Clear();
    }
}

}  // namespace
}  // namespace mirewind::engine
