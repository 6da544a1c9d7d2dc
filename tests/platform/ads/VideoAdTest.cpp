/*
 * Runs a game frame by frame and checks when, where and how often the sandbox video network
 * reports the result of a show. Start writes the ad settings and creates the run from them, Listen
 * builds a callback that records what it hears, and Step advances frames while marking that a
 * frame is in progress. A result therefore never arrives from Show itself but in a later frame, on
 * the main thread. Frames last 1/8 s, from which the frame counts in the tests follow.
 */
#include "platform/ads/SandboxVideoAdNetwork.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/VideoAds.h"
#include "platform/engine/EngineFixture.h"

namespace mirewind::ads {
namespace {

using engine::LogLevel;
using engine::test::kFrame;

// One result callback's view of a show: what it heard, in which frame, on which thread.
struct Heard {
    // A list and not a single value, so a result reported twice would be noticed.
    std::vector<ShowResult> results;
    // Stays at -1 until a result arrives, which no real frame number can be mistaken for.
    std::int64_t frame = -1;
    std::thread::id thread;
    // Tells a result delivered inside a frame from one delivered on the stack of Show, since both
    // would come on the same thread.
    bool duringStep = false;
};

class VideoAdTest : public ::testing::Test {
  protected:
    engine::Settings settings = engine::test::TestSettings();
    engine::LogCapture log;
    std::unique_ptr<engine::Runtime> rt;
    bool stepping = false;

    // Makes the run, with `configure` applied to its settings first.
    SandboxVideoAdNetwork& Start(const nlohmann::json& adSettings = nlohmann::json::object()) {
        // Keys are given without their prefix, so delay is stored as ads.video.delay. Values from
        // an earlier Start stay in settings, so a test that starts twice resets them in between.
        for (const auto& [key, value] : adSettings.items())
            settings.Set("ads.video." + key, value);
        // The settings have to be complete by now, as the network takes its script from them.
        // Assigning would create the new run before the old one ends, so tests that start again
        // reset rt first.
        rt = std::make_unique<engine::Runtime>(settings);
        SandboxVideoAdNetwork* sandbox = rt->Service<VideoAds>().Sandbox();
        EXPECT_NE(sandbox, nullptr);
        return *sandbox;
    }

    // Heard is captured by reference and has to outlive every frame in which the result may still
    // arrive.
    ShowOptions Listen(Heard& heard) {
        return ShowOptions{[this, &heard](ShowResult result) {
            heard.results.push_back(result);
            heard.frame = rt->GetTime().FrameCount();
            heard.thread = std::this_thread::get_id();
            heard.duringStep = stepping;
        }};
    }

    void Step(int frames = 1) {
        // Raised only around Run, so a callback made from anywhere else sees false.
        stepping = true;
        rt->Run(frames);
        stepping = false;
    }
};

TEST_F(VideoAdTest, ReadyPlacementsComeFromTheSettingsAndTheScript) {
    auto& ads = Start({{"ready", {"rewardedVideo", "rewardedGameover"}}});
    EXPECT_TRUE(ads.IsSupported());
    EXPECT_TRUE(ads.IsInitialized());
    EXPECT_EQ(ads.DefaultPlacement(), "rewardedVideo");
    EXPECT_TRUE(ads.IsReady());
    EXPECT_TRUE(ads.IsReady("rewardedGameover"));
    EXPECT_FALSE(ads.IsReady("bonus"));

    ads.SetReady("rewardedVideo", false);
    ads.SetReady("bonus", true);
    // Without an argument the question is about the default placement, so bonus being ready makes
    // no difference.
    EXPECT_FALSE(ads.IsReady());
    EXPECT_TRUE(ads.IsReady("bonus"));
    EXPECT_EQ(&rt->Service<VideoAds>().Network(), &ads) << "one network per run";
}

TEST_F(VideoAdTest, DefaultsAndOtherDefaultPlacement) {
    auto& ads = Start({{"defaultPlacement", "intro"}});
    EXPECT_EQ(ads.DefaultPlacement(), "intro");
    EXPECT_TRUE(ads.IsReady()) << "with no list, the default placement is ready";
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(VideoAdTest, EachOutcomeArrivesLaterOnTheMainThreadInsideAFrame) {
    struct Row {
        const char* setting;
        // When set, it goes through SetNextOutcome and must win over the outcome from the
        // settings. When empty, the setting decides alone.
        std::optional<ShowResult> scripted;
        ShowResult expected;
    };
    const Row table[] = {
        {"finished", std::nullopt, ShowResult::Finished},
        {"skipped", std::nullopt, ShowResult::Skipped},
        {"failed", std::nullopt, ShowResult::Failed},
        {"finished", ShowResult::Skipped, ShowResult::Skipped},
        {"skipped", ShowResult::Finished, ShowResult::Finished},
        {"finished", ShowResult::Failed, ShowResult::Failed},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.setting) + (row.scripted ? " scripted" : ""));
        // Start adds to the same settings object, so each row begins with a fresh one and inherits
        // nothing from the row before.
        settings = engine::test::TestSettings();
        auto& ads = Start({{"outcome", row.setting}});
        if (row.scripted)
            ads.SetNextOutcome(*row.scripted);
        Heard heard;
        ads.Show("rewardedVideo", Listen(heard));
        EXPECT_TRUE(heard.results.empty()) << "never on the stack of Show";
        EXPECT_TRUE(ads.IsShowing());
        Step();
        ASSERT_EQ(heard.results.size(), 1u);
        EXPECT_EQ(heard.results[0], row.expected);
        EXPECT_EQ(heard.thread, std::this_thread::get_id());
        EXPECT_TRUE(heard.duringStep);
        EXPECT_FALSE(ads.IsShowing());
        EXPECT_EQ(ads.Shows(), std::vector<std::string>{"rewardedVideo"});
        // Three frames more give a repeated report the chance to appear.
        Step(3);
        EXPECT_EQ(heard.results.size(), 1u) << "a result is reported once";
        rt.reset();
    }
}

TEST_F(VideoAdTest, ResultWaitsForTheDelayInGameTime) {
    auto& ads = Start({{"delay", 1.0}});
    Heard first;
    ads.Show("rewardedVideo", Listen(first));
    // Seven frames are 7/8 s, just short of the 1 s delay. The eighth completes it.
    Step(7);
    EXPECT_TRUE(first.results.empty());
    EXPECT_FALSE(ads.IsReady()) << "nothing is ready while a video shows";
    Step();
    ASSERT_EQ(first.results, std::vector<ShowResult>{ShowResult::Finished});
    EXPECT_EQ(first.frame, 8) << "1 s of 1/8 s frames";
    EXPECT_TRUE(ads.IsReady());

    // Game time, not frames: at half speed the same delay takes twice the frames.
    rt->GetTime().SetTimeScale(0.5f);
    // At half speed a frame is worth 1/16 s of game time, so 0.5 s takes eight frames. Counted on
    // from frame 8, that is frame 16.
    ads.SetDelay(0.5f);
    Heard second;
    ads.Show("rewardedVideo", Listen(second));
    Step(7);
    EXPECT_TRUE(second.results.empty());
    Step();
    EXPECT_EQ(second.frame, 16);
}

TEST_F(VideoAdTest, ShowsThatCannotBeMadeFailInTheNextFrame) {
    auto& ads = Start({{"delay", 2.0}, {"ready", {"rewardedVideo"}}});
    Heard notReady;
    ads.Show("rewardedGameover", Listen(notReady));
    // A show refused because its placement is not ready does not occupy the network, so the next
    // one can start.
    EXPECT_FALSE(ads.IsShowing());

    Heard shown;
    Heard busy;
    ads.Show("rewardedVideo", Listen(shown));
    // This one is refused for a different reason: its placement was ready, but the video before it
    // is still on screen.
    ads.Show("rewardedVideo", Listen(busy));
    EXPECT_TRUE(notReady.results.empty());
    EXPECT_TRUE(busy.results.empty());

    Step();
    EXPECT_EQ(notReady.results, std::vector<ShowResult>{ShowResult::Failed});
    EXPECT_EQ(busy.results, std::vector<ShowResult>{ShowResult::Failed});
    EXPECT_TRUE(shown.results.empty()) << "the video showing goes on";
    // With the frame already stepped this makes 16 frames, exactly the 2 s delay. The refused
    // calls have neither shortened nor restarted it.
    Step(15);
    EXPECT_EQ(shown.results, std::vector<ShowResult>{ShowResult::Finished});
    // Only the video that really started is listed, not the two that were refused.
    EXPECT_EQ(ads.Shows(), std::vector<std::string>{"rewardedVideo"});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no video is ready"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "another video is showing"));
}

TEST_F(VideoAdTest, NetworkNotStartedOrNotSupportedShowsNothing) {
    auto& ads = Start({{"initializeOnStart", false}});
    EXPECT_FALSE(ads.IsInitialized());
    EXPECT_FALSE(ads.IsReady());
    Heard early;
    ads.Show("rewardedVideo", Listen(early));
    Step();
    EXPECT_EQ(early.results, std::vector<ShowResult>{ShowResult::Failed});

    // A refused start must leave the network able to start later, which the next call with an
    // identifier proves.
    ads.Initialize("", false);
    EXPECT_FALSE(ads.IsInitialized());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "without a game identifier"));
    ads.Initialize("1234567", true);
    EXPECT_TRUE(ads.IsInitialized());
    EXPECT_EQ(ads.GameId(), "1234567");
    EXPECT_TRUE(ads.TestMode());
    EXPECT_TRUE(ads.IsReady());

    // Drops the setting that kept the first network from starting, so only the missing support can
    // explain what follows.
    settings = engine::test::TestSettings();
    rt.reset();
    auto& unsupported = Start({{"supported", false}});
    unsupported.Initialize("1234567", false);
    EXPECT_FALSE(unsupported.IsInitialized());
    EXPECT_FALSE(unsupported.IsReady());
    Heard none;
    unsupported.Show("rewardedVideo", Listen(none));
    Step();
    EXPECT_EQ(none.results, std::vector<ShowResult>{ShowResult::Failed});
    EXPECT_TRUE(unsupported.Shows().empty());
}

TEST_F(VideoAdTest, AResultHandlerMayShowTheNextVideo) {
    auto& ads = Start();
    std::vector<std::int64_t> frames;
    // The handler captures itself by reference to pass itself on with each new show, so it must
    // live until the last result is in. It stops asking after the third.
    std::function<void(ShowResult)> again = [&](ShowResult) {
        frames.push_back(rt->GetTime().FrameCount());
        if (frames.size() < 3)
            ads.Show("rewardedVideo", ShowOptions{again});
    };
    ads.Show("rewardedVideo", ShowOptions{again});
    Step(5);
    // A show started from a handler reports in the next frame and never in the same one, even
    // without a delay. Otherwise all three results would fall into frame 1.
    EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(ads.Shows().size(), 3u);
}

TEST_F(VideoAdTest, DamagedSettingsAreLoggedAndFallBack) {
    auto& ads = Start({{"outcome", "maybe"},
                       {"delay", -3},
                       {"ready", "rewardedVideo"},
                       {"supported", "yes"},
                       {"defaultPlacement", 7}});
    EXPECT_TRUE(ads.IsSupported());
    EXPECT_EQ(ads.DefaultPlacement(), "rewardedVideo");
    // A ready value that is not a list leaves no placement ready. That differs from giving no list
    // at all, where the default placement is ready.
    EXPECT_FALSE(ads.IsReady());
    // One warning for each of the five damaged keys.
    EXPECT_EQ(log.Count(LogLevel::Warning), 5u);

    ads.SetReady("rewardedVideo", true);
    Heard heard;
    ads.Show("rewardedVideo", Listen(heard));
    // One step is enough for a finished result, which shows that both the bad delay and the bad
    // outcome fell back to their defaults.
    Step();
    EXPECT_EQ(heard.results, std::vector<ShowResult>{ShowResult::Finished});
}

TEST_F(VideoAdTest, EachRunHasItsOwnNetworkAndATestMayReplaceIt) {
    // Supports just enough to be told apart from the sandbox by its placement name. It never calls
    // a result back, so the result heard further down can only come from the network it replaces.
    class FakeNetwork : public VideoAdNetwork {
      public:
        bool IsSupported() const override { return true; }
        void Initialize(const std::string&, bool) override {}
        bool IsInitialized() const override { return true; }
        const std::string& DefaultPlacement() const override { return placement_; }
        bool IsReady(const std::string&) const override { return false; }
        void Show(const std::string&, ShowOptions) override {}

      private:
        std::string placement_ = "fake";
    };

    auto& first = Start({{"delay", 1.0}});
    Heard heard;
    first.Show("rewardedVideo", Listen(heard));
    {
        // A second run lives beside the first for a moment. It must get a network of its own, and
        // ending it must not disturb the first.
        engine::Runtime other(engine::test::TestSettings());
        EXPECT_NE(&other.Service<VideoAds>().Network(), &first);
    }
    EXPECT_EQ(&rt->Service<VideoAds>().Network(), &first);

    rt->Service<VideoAds>().Replace(std::make_shared<FakeNetwork>());
    EXPECT_EQ(rt->Service<VideoAds>().Network().DefaultPlacement(), "fake");
    // Sandbox gives null when the current network is of another kind, so callers have to check it
    // after a Replace.
    EXPECT_EQ(rt->Service<VideoAds>().Sandbox(), nullptr);
    // Eight frames cover the 1 s delay. The show began before the replacement, and its result
    // still has to arrive.
    Step(8);
    EXPECT_EQ(heard.results, std::vector<ShowResult>{ShowResult::Finished})
        << "the replaced network still reports the video it was showing";

    // Null asks for a sandbox again, and the service supplies a new one without bringing back the
    // first.
    rt->Service<VideoAds>().Replace(nullptr);
    ASSERT_NE(rt->Service<VideoAds>().Sandbox(), nullptr);
    EXPECT_NE(rt->Service<VideoAds>().Sandbox(), &first);
}

TEST_F(VideoAdTest, RunEndingDuringAShowDropsTheResult) {
    auto& ads = Start({{"delay", 5.0}});
    bool called = false;
    ads.Show("rewardedVideo", ShowOptions{[&called](ShowResult) { called = true; }});
    Step(2);
    // Two frames are 1/4 s of the 5 s delay, so the result is still pending when the run ends.
    // Ending it must discard the callback and not call it a last time.
    rt.reset();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace mirewind::ads
