/*
 * Exercises the mission panel's video offer: when it is visible, what it logs for each way a video
 * can end, and what happens when no video is ready. The offers are cloned from the panel's own
 * template into a slot, and a controllable ads service supplies readiness, outcome and delay.
 * Results arrive only as the runtime steps, so each test sets the outcome before asking for the
 * video and advances frames before looking at the log.
 */
#include "core/AdsForMission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MissionPanelFixture.h"

namespace mirewind {
namespace {

using ads::ShowResult;
using engine::LogLevel;

class AdsForMissionTest : public test::MissionPanelTest {
  protected:
    // A placeholder made from the panel's template, as the panel makes them.
    AdsForMission& NewOffer() {
        // The fixed name is what the lookups below search for, so an old "Hand" has to be
        // destroyed before another is made.
        engine::GameObject& row =
            World().Instantiate(Panel().addMissionButtonPrefab->gameObject(), &Place());
        row.SetName("Hand");
        return *row.GetComponent<AdsForMission>();
    }
    bool OfferShown() {
        return Place().FindChild("Hand/Caption")->ActiveSelf() &&
               Place().FindChild("Hand/Watch")->ActiveSelf();
    }
    // Not the negation of OfferShown: with just one of the two objects active, both return false.
    // The tests therefore check for hidden separately.
    bool OfferHidden() {
        return !Place().FindChild("Hand/Caption")->ActiveSelf() &&
               !Place().FindChild("Hand/Watch")->ActiveSelf();
    }
};

TEST_F(AdsForMissionTest, TheOfferShowsOnlyWithRoomForAMissionAndAVideoReady) {
    NewOffer();
    EXPECT_TRUE(OfferHidden()) << "no record yet";
    World().DestroyImmediate(*Row("Hand"));

    PlayerData& pd = PlayerData::Create();
    struct Case {
        size_t missions;
        bool ready;
        bool shown;
    };
    // Shown needs both at most two missions and a ready video: 2 with a video passes, 3 with a
    // video does not.
    const Case cases[] = {{4, true, false},  {3, true, false}, {2, true, true},
                          {2, false, false}, {0, true, true},  {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.missions << " missions, ready " << c.ready);
        pd.missions.resize(c.missions);
        Ads().SetReady("rewardedVideo", c.ready);
        AdsForMission& offer = NewOffer();
        EXPECT_EQ(OfferShown(), c.shown);
        if (!c.shown) {
            EXPECT_TRUE(OfferHidden());
        }
        // Each enable looks again.
        Ads().SetReady("rewardedVideo", !c.ready);
        offer.SetEnabled(false);
        offer.SetEnabled(true);
        // Readiness was flipped just before, so the expectation flips too: {2, false} now shows,
        // {2, true} hides, and 3 or 4 missions stay hidden either way.
        EXPECT_EQ(OfferShown(), c.missions <= 2 && !c.ready);
        World().DestroyImmediate(*Row("Hand"));
    }
}

TEST_F(AdsForMissionTest, AWatchedVideoReportsHowItEnded) {
    // One mission leaves room, so the offer is visible and its button can be clicked.
    PlayerData::Create().missions.resize(1);
    struct Case {
        ShowResult result;
        LogLevel level;
        const char* line;
    };
    const Case cases[] = {
        {ShowResult::Failed, LogLevel::Error, "The ad failed to be shown."},
        {ShowResult::Skipped, LogLevel::Info, "The ad was skipped before reaching the end."},
    };
    for (const Case& c : cases) {
        log.Clear();
        Ads().SetNextOutcome(c.result);
        NewOffer();
        ASSERT_TRUE(Place().FindChild("Hand/Watch")->GetComponent<engine::Button>()->Click());
        EXPECT_FALSE(log.Contains(c.line)) << "the result comes in a later frame";
        rt->Step();
        EXPECT_TRUE(log.Contains(c.level, c.line));
        World().DestroyImmediate(*Row("Hand"));
    }

    log.Clear();
    Ads().SetNextOutcome(ShowResult::Finished);
    NewOffer().ShowAds();
    rt->Step();
    // The two messages above both begin with "The ad"; a finished video logs neither, and the
    // mission count stays at 1.
    EXPECT_FALSE(log.Contains("The ad"));
    EXPECT_EQ(PlayerData::instance()->missions.size(), 1u);
    EXPECT_EQ(Ads().Shows(),
              (std::vector<std::string>{"rewardedVideo", "rewardedVideo", "rewardedVideo"}));
}

TEST_F(AdsForMissionTest, NothingIsShownWhileThePlacementHasNoVideo) {
    PlayerData::Create();
    AdsForMission& offer = NewOffer();
    offer.adsPlacementId = "bonusMission";
    // Nothing is ready under this placement, so the call is dropped and not queued: the video
    // becoming ready and a frame passing do not bring it back.
    offer.ShowAds();
    Ads().SetReady("bonusMission", true);
    rt->Step();
    EXPECT_TRUE(Ads().Shows().empty());
    offer.ShowAds();
    EXPECT_EQ(Ads().Shows(), std::vector<std::string>{"bonusMission"});
}

TEST_F(AdsForMissionTest, ARowRebuiltAwayBeforeTheResultStillHearsIt) {
    PlayerData::Create().missions.resize(2);
    Ads().SetNextOutcome(ShowResult::Skipped);
    // The one-second delay leaves time to close and reopen the panel while the result is pending;
    // running two seconds then carries past it.
    Ads().SetDelay(1.0f);
    Panel().Open();
    Row("Offer2")->GetComponent<AdsForMission>()->ShowAds();
    Panel().Close();
    Panel().Open();
    rt->RunSeconds(2.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "The ad was skipped before reaching the end."));
}

}  // namespace
}  // namespace mirewind
