#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "app/Play.h"
#include "app/PlayFixture.h"
#include "core/PlayerData.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/SaveSystem.h"
#include "platform/framework/Variables.h"

namespace mirewind {
namespace {

using engine::LogLevel;

// Error lines a session may log without a fault of its own: none so far. Anything else at
// error level is a fault the soak found.
const std::set<std::string> kExpectedErrors = {};

// The lottery stocks and the counters that must never go below zero.
constexpr int kNonNegativeGlobals[] = {4, 5, 6, 7, 15, 16, 17, 18, 19, 20, 21, 22, 27, 35};

class SoakTest : public test::PlaySuite {
  protected:
    static engine::Settings GameSettings(const std::filesystem::path& data) {
        engine::Settings settings = PlaySuite::GameSettings();
        settings.Set("store.path", (data / "prefs.sqlite").string());
        settings.Set("saves.folder", (data / "saves").string());
        return settings;
    }
};

// Fifty seeded sessions of two stages each, in both languages, every fifth from the extra
// stage: none crashes or hangs, no error line the game did not provoke on purpose, no stock
// below zero, and what the sessions stored reads back whole in a fresh run.
TEST_F(SoakTest, FiftySessionsOfTwoStagesEndCleanlyAndLeaveWholeRecords) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the soak runs in the plain build; the sanitizers run the single sessions";
#endif
    constexpr int kSessions = 50;
    for (int i = 0; i < kSessions; ++i) {
        SCOPED_TRACE(fmt::format("session {}", i));
        test::TempFolder data("soak-data");
        PlayOptions options;
        options.seed = 1000 + i;
        options.stages = 2;
        options.quiet = true;
        options.language = i % 2 == 0 ? "en" : "ja";
        if (i % 5 == 4)
            options.startStage = 7;
        options.bundles = Bundles();
        options.data = data.Path();
        engine::LogCapture log;
        std::ostringstream out, err;
        PlaySummary summary;
        ASSERT_EQ(RunPlay(GameSettings(data.Path()), options, out, err, &summary), 0)
            << err.str() << out.str();
        EXPECT_TRUE(summary.finished);
        EXPECT_EQ(summary.stages.size(), 2u);
        for (const engine::LogLine& line : log.Lines()) {
            if (line.level == LogLevel::Error) {
                EXPECT_TRUE(kExpectedErrors.count(line.text)) << "unexpected error: " << line.text;
            }
        }
        for (int value : {summary.coins, summary.premium, summary.bullets, summary.extraLives})
            EXPECT_GE(value, 0) << out.str();

        // A new run over the same folder: the record and the saved variables read back.
        engine::LogCapture reread;
        {
            engine::Runtime runtime(GameSettings(data.Path()));
            PlayerData::Create();
            ASSERT_NE(PlayerData::instance(), nullptr);
            auto& saves = runtime.Service<framework::SaveSystem>();
            for (int slot = 0; slot < 4; ++slot) {
                if (saves.HasSave(slot)) {
                    EXPECT_TRUE(saves.LoadGame(slot)) << "slot " << slot;
                }
            }
            auto& variables = runtime.Service<framework::Variables>();
            for (int id : kNonNegativeGlobals)
                EXPECT_GE(variables.GetGlobalInt(id), 0) << "global " << id;
        }
        EXPECT_EQ(reread.Count(LogLevel::Error), 0u);
        EXPECT_EQ(reread.Count(LogLevel::Warning), 0u);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
}  // namespace mirewind
