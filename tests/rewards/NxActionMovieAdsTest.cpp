/*
 * Tests the cutscene step NxActionMovieAds, whose Check stores in a scene variable whether a video
 * is ready and whose Play shows one. A test sets what the two sandbox ad networks have ready and
 * how a show ends, plays the "CheckAds" or "PlayAd" cutscene, and lets frames run. Results are
 * read from the scene variable, the step's log lines, the networks' show records and the journal,
 * where "after" shows that the list went on past the step.
 */
#include "rewards/NxActionMovieAds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ACUtil.h"
#include "platform/engine/Device.h"
#include "rewards/DoorTestRecord.h"
#include "rewards/TreasureFixture.h"

namespace mirewind {
namespace {

using ads::ShowResult;
using engine::LogLevel;
using engine::SystemLanguage;

class NxActionMovieAdsTest : public test::TreasureTest {
  protected:
    static bool AnyReady() { return ACUtil::GetLocalBool(ACUtil::ENTRANCE_VAR_ANY_ADS_READY); }
    // Every line the step wrote, in order.
    std::vector<std::string> StepLines() const {
        std::vector<std::string> lines;
        // The log is shared by the whole runtime, so the step's lines are picked out by their
        // text; a new wording must be added here or it goes unseen.
        for (const std::string& text : LoggedTexts())
            if (text == "run" || text == "show" || text == "isReady false" ||
                text.starts_with("Video "))
                lines.push_back(text);
        return lines;
    }
};

TEST_F(NxActionMovieAdsTest, ThreadedCheckStoresWhetherEitherNetworkHasAVideoReady) {
    rt.GetDevice().SetLanguage(SystemLanguage::Japanese);
    Open("Entrance");
    struct Case {
        bool videoReady;
        bool requestFill;
        bool anyReady;
    };
    for (Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true},
                   Case{true, true, true}}) {
        SCOPED_TRACE(std::string(c.videoReady ? "video ready" : "no video") +
                     (c.requestFill ? ", request loaded" : ", nothing requested"));
        video->SetReady("rewardedVideo", c.videoReady);
        request->SetFill(c.requestFill);
        request->RewardedVideo().LoadAd(ads::AdRequest(), kTreasureUnit);
        request->Drain();
        // Starts from the opposite of the expected value, so a check that writes nothing fails.
        ACUtil::SetLocalBool(ACUtil::ENTRANCE_VAR_ANY_ADS_READY, !c.anyReady);
        Play("CheckAds");
        rt.Step();
        EXPECT_EQ(AnyReady(), c.anyReady);
    }
}

TEST_F(NxActionMovieAdsTest, PlayWithNothingReadyShowsNothing) {
    Open("Entrance");
    video->SetReady("rewardedVideo", false);
    log.Clear();
    Play("PlayAd");
    rt.Run(3);
    EXPECT_EQ(StepLines(), (std::vector<std::string>{"run", "isReady false"}));
    EXPECT_TRUE(video->Shows().empty());
    EXPECT_EQ(test::DoorTestRecord::Journal(), std::vector<std::string>{"after"});
}

TEST_F(NxActionMovieAdsTest, PlayShowsAVideoThatOnlyLogsHowItEnded) {
    struct Case {
        ShowResult result;
        LogLevel level;
        const char* line;
    };
    for (Case c : {Case{ShowResult::Finished, LogLevel::Info,
                        "Video completed - Offer a reward to the player"},
                   Case{ShowResult::Skipped, LogLevel::Warning,
                        "Video was skipped - Do NOT reward the player"},
                   Case{ShowResult::Failed, LogLevel::Error, "Video failed to show"}}) {
        SCOPED_TRACE(c.line);
        Open("Entrance");
        test::DoorTestRecord::Journal().clear();
        video->ClearShows();
        video->SetNextOutcome(c.result);
        video->SetDelay(1.0f);
        // Taken after the scene has opened, so that the comparison below covers the playing alone;
        // even a finished video must change nothing.
        const std::vector<int> before = WatchedGlobals();
        log.Clear();

        Play("PlayAd");
        rt.Step();
        EXPECT_EQ(test::DoorTestRecord::Journal(), std::vector<std::string>{"after"})
            << "the list goes on while the video plays";
        EXPECT_TRUE(video->IsShowing());
        // The show lasts 1 second: it is still up after one frame, and 1.5 seconds more carry it
        // past its end.
        rt.RunSeconds(1.5f);

        EXPECT_EQ(StepLines(), (std::vector<std::string>{"run", "show", c.line}));
        EXPECT_TRUE(Logged(c.level, c.line));
        EXPECT_EQ(video->Shows(), std::vector<std::string>{"rewardedVideo"});
        EXPECT_EQ(WatchedGlobals(), before);
        EXPECT_FALSE(ACUtil::GetLocalBool(ACUtil::ENTRANCE_VAR_CAN_OPEN_DOOR));
    }
}

TEST_F(NxActionMovieAdsTest, ThreadedPlayUsesTheVideoNetworkEvenWhenOnlyTheOtherHasAVideo) {
    rt.GetDevice().SetLanguage(SystemLanguage::Japanese);
    Open("Entrance");
    video->SetReady("rewardedVideo", false);
    request->Drain();
    // This test requests no ad itself, so the one loaded here was asked for while the scene
    // opened.
    ASSERT_TRUE(request->RewardedVideo().IsLoaded());
    log.Clear();
    Play("PlayAd");
    rt.Run(3);
    // Unlike the case with nothing ready above, no "isReady false" is logged: the show is tried
    // and fails.
    EXPECT_EQ(StepLines(), (std::vector<std::string>{"run", "show", "Video failed to show"}));
    EXPECT_EQ(request->RewardedVideo().ShowCount(), 0);
}

}  // namespace
}  // namespace mirewind
