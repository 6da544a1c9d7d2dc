/*
 * Plays short autopilot sessions into a recording file and feeds that file back, checking that the
 * second run ends as the first did or stops with a reason. The fixture hands one file path to both
 * sides: Record writes it, Replay reads it, and Recorded and Rewrite let a test load it, change it
 * and put it back in between. Both runs get a data folder made for that call, so what they share
 * is the file and the bundles. Printed text gathers in two streams that live as long as the test,
 * so a test that searches them after several runs has to empty them first.
 */
#include "app/ReplayCommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Play.h"
#include "app/PlayFixture.h"
#include "app/ReplayFile.h"
#include "platform/engine/Log.h"

// GCC names the sanitizers with macros, clang answers __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MIREWIND_REPLAY_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The call stands in an #if of its own because a preprocessor without __has_feature cannot parse
// it, even behind a defined() that is false on the same line.
#define MIREWIND_REPLAY_TEST_SANITIZED 1
#endif
#endif

namespace mirewind {
namespace {

#ifdef MIREWIND_REPLAY_TEST_SANITIZED
// As a constant instead of a macro it can be tested with a plain if, so the shortened path is
// compiled in both kinds of build.
constexpr bool kReplayTestSanitized = true;
#else
constexpr bool kReplayTestSanitized = false;
#endif

// Sessions recorded by the autopilot and replayed from their files, each in folders of its own.
class ReplayTest : public test::PlaySuite {
  protected:
    // Overwrites the bundles, quiet, record and data fields whatever the caller put there; the
    // other options pass through. The data folder is new for the call, which meets the demand for
    // a new game that recording makes.
    int Record(PlayOptions options, PlaySummary* summary = nullptr) {
        options.bundles = Bundles();
        options.quiet = true;
        options.record = file;
        test::TempFolder data("record-data");
        options.data = data.Path();
        return RunPlay(GameSettings(), options, out, err, summary);
    }
    // An empty path means the session file that Record writes. The replay gets a data folder of
    // its own, so no progress left by the recording can help it to the same result.
    int Replay(PlaySummary* summary = nullptr, const std::filesystem::path& from = {}) {
        ReplayOptions options;
        options.file = from.empty() ? file : from;
        options.bundles = Bundles();
        options.quiet = true;
        test::TempFolder data("replay-data");
        options.data = data.Path();
        return RunReplay(GameSettings(), options, out, err, summary);
    }
    // One stage of a seed recorded, and the file it wrote.
    ReplayFile RecordOneStage(int seed) {
        PlayOptions options;
        options.seed = seed;
        options.stages = 1;
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns one. After a failed recording the load below still runs and adds
        // its own failure.
        EXPECT_EQ(Record(options), 0) << err.str();
        return Recorded();
    }
    // A file that cannot be loaded fails the test with the reason and gives an empty ReplayFile,
    // so the caller has something to go on with.
    ReplayFile Recorded() {
        std::string problem;
        auto read = ReplayFile::Load(file, &problem);
        EXPECT_TRUE(read) << problem;
        return read ? *read : ReplayFile{};
    }
    // The ASSERT leaves this helper only; the calling test goes on after a failed save.
    void Rewrite(const ReplayFile& changed) {
        std::string problem;
        ASSERT_TRUE(changed.Save(file, &problem)) << problem;
    }

    test::TempFolder folder{"replays"};
    // Built from folder, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    std::filesystem::path file = folder.Path() / "session.mwr";
    engine::LogCapture log;
    // Runs append to these, so text of an earlier run stays searchable until a test calls str("").
    std::ostringstream out, err;
};

// Seeds, both languages and the extra stage: each replay ends in the world its recording
// ended in, having passed through the same world every 60 frames, with the same account.
TEST_F(ReplayTest, AReplayPlaysTheRecordedSessionAgainExactly) {
    struct Case {
        int seed;
        const char* language;
        std::optional<int> stage;
    };
    // Without a stage the session starts where a game starts, which the stage check below takes to
    // be 1; the two cases with 7 name it outright.
    std::vector<Case> cases = {
        {3, "en", std::nullopt}, {5, "ja", std::nullopt}, {4, "ja", 7}, {8, "en", 7}};
    // Under the sanitizers a session costs ten times as much: one of each language does.
    if (kReplayTestSanitized)
        cases.resize(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " " << c.language);
        PlayOptions options;
        options.seed = c.seed;
        options.language = c.language;
        options.startStage = c.stage;
        options.stages = 1;
        PlaySummary recorded, replayed;
        ASSERT_EQ(Record(options, &recorded), 0) << err.str();
        // The recording was played by the autopilot, so its presses are in the log by now. They
        // have to go before the replay, or the last check of the round would find them.
        log.Clear();
        ASSERT_EQ(Replay(&replayed), 0) << err.str();
        EXPECT_NE(out.str().find("ends as recorded"), std::string::npos) << out.str();
        EXPECT_EQ(replayed.frames, recorded.frames);
        EXPECT_EQ(replayed.scenes, recorded.scenes);
        EXPECT_EQ(replayed.kills, recorded.kills);
        EXPECT_EQ(replayed.finds, recorded.finds);
        EXPECT_EQ(replayed.coins, recorded.coins);
        EXPECT_EQ(replayed.videos, recorded.videos);
        EXPECT_EQ(replayed.draws, recorded.draws);
        // The first stage is read by index below, so the list must be known to hold it.
        ASSERT_EQ(replayed.stages.size(), 1u);
        EXPECT_EQ(replayed.stages[0].cleared, recorded.stages[0].cleared);
        EXPECT_EQ(replayed.stages[0].shootingResult, recorded.stages[0].shootingResult);
        EXPECT_EQ(replayed.stages[0].stage, c.stage.value_or(1));
        // Two empty lists would compare equal and prove nothing, so the recording must have taken
        // hashes at all.
        ASSERT_FALSE(recorded.worldHashes.empty());
        EXPECT_EQ(replayed.worldHashes, recorded.worldHashes);
        EXPECT_EQ(replayed.finalHash, recorded.finalHash);
        EXPECT_TRUE(replayed.finished);
        EXPECT_FALSE(log.Contains("autopilot: press")) << "nothing but the recorded input";
        // The next round searches for the same closing words and must not find those of this
        // round.
        out.str("");
    }
}

// A replay that is given other input parts from its recording, and says at which frame.
TEST_F(ReplayTest, AReplayThatPartsFromItsRecordingSaysWhereAndFails) {
    const ReplayFile recorded = RecordOneStage(2);
    // The input of the first half of the frames, none after: the player stands still from
    // there on.
    ReplayFile cut;
    // The frames are the one part not copied. The outcome stays that of the whole session, so the
    // replay still has the full list of hashes to be measured against.
    cut.build = recorded.build;
    cut.content = recorded.content;
    cut.settings = recorded.settings;
    cut.stages = recorded.stages;
    cut.clockStartMicros = recorded.clockStartMicros;
    cut.outcome = recorded.outcome;
    ReplayFile::Frames frames(recorded);
    // A recording of 601 frames gives 300, and the input of frames numbered up to 299 is kept.
    const std::int64_t keep = recorded.outcome.frames / 2;
    // Ends at the first frame that reaches the limit, or earlier if the recorded input runs out
    // before it.
    for (ReplayFrame frame; frames.Next(frame) && frame.frame < keep;)
        cut.AddFrame(frame.frame, frame.input);
    Rewrite(cut);
    PlaySummary summary;
    EXPECT_EQ(Replay(&summary), 1);
    EXPECT_NE(err.str().find("the replay parts from its recording at frame "), std::string::npos)
        << err.str();
    // One hash stands for 60 frames. With 300 frames kept, the product must exceed 240, so at
    // least 5 hashes are needed; one interval is allowed for the parting itself. The cast to an
    // unsigned type needs a kept half of 60 frames or more, since a negative difference would wrap
    // to a huge number.
    EXPECT_GT(summary.worldHashes.size() * 60, static_cast<size_t>(keep - 60))
        << "it went as recorded while the input was the same";
    // A replay that ran on to the end in a different world would have as many hashes as the
    // recording, or close to it; a shorter list shows that it broke off.
    EXPECT_LT(summary.worldHashes.size(), recorded.outcome.worldHashes.size())
        << "and stopped where it parted";
}

TEST_F(ReplayTest, AReplayOfAnotherBuildOrOtherContentIsRefusedBeforeAnythingPlays) {
    const ReplayFile recorded = RecordOneStage(1);
    // The change is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct Case {
        const char* what;
        void (*change)(ReplayFile&);
        const char* says;
    };
    const Case cases[] = {
        {"another build", [](ReplayFile& f) { f.build = "mirewind 0.1.0 0123abcd"; },
         "it was recorded by mirewind 0.1.0 0123abcd, and this is mirewind "},
        {"other content", [](ReplayFile& f) { f.content = "0000"; },
         "recorded with other content or bundles"},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so the changed build of the first case does not also cause the
        // refusal of the second.
        ReplayFile changed = recorded;
        c.change(changed);
        Rewrite(changed);
        // The recording wrote to the same streams, and the check that nothing was played must see
        // the replay's text alone.
        out.str("");
        err.str("");
        EXPECT_NE(Replay(), 0) << c.what;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << c.what << ": " << err.str();
        EXPECT_EQ(out.str().find("play: data in"), std::string::npos) << "nothing was played";
    }
    // Damaged bytes (here the last one cut off) are refused as well, with the reason.
    std::string bytes = recorded.Encode();
    // The stream is a temporary, closed at the end of the statement, so the shortened bytes are on
    // disk before Replay opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 1);
    err.str("");
    EXPECT_EQ(Replay(), 2);
    EXPECT_NE(err.str().find("session.mwr is refused: it is damaged"), std::string::npos)
        << err.str();
}

TEST_F(ReplayTest, ARecordingStartsFromANewGameOfTheAutopilot) {
    test::TempFolder used("record-used");
    // One file is enough to make the folder count as used; its content is not a real store.
    std::ofstream(used.Path() / "prefs.sqlite") << "progress";
    PlayOptions options;
    // RunPlay is called directly here because Record would replace the data folder with a new one.
    options.bundles = Bundles();
    options.record = file;
    options.data = used.Path();
    EXPECT_EQ(RunPlay(GameSettings(), options, out, err), 1);
    EXPECT_NE(
        err.str().find("starts from a new game, and " + used.Path().string() + " is not empty"),
        std::string::npos)
        << err.str();
    // The folder is still the used one, so this also shows which of the two refusals is given when
    // both apply.
    options.interactive = true;
    err.str("");
    EXPECT_EQ(RunPlay(GameSettings(), options, out, err), 1);
    EXPECT_NE(err.str().find("not of --interactive or --web play"), std::string::npos) << err.str();
    // Neither refused run may leave a recording behind, not even an empty file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace mirewind
