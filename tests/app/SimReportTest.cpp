/*
 * Checks how simulated play sessions become statistics. Door log lines are parsed into draws, the
 * draws of finished sessions are tallied against the designed odds, and a share is flagged when
 * its design falls outside a Wilson interval. The later tests build sessions in memory, pass them
 * through SimReport::Find and inspect the findings or the HTML and CSV made from them, so no game
 * has to run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "app/SimReport.h"
#include "app/SimWatcher.h"

namespace mirewind {
namespace {

TEST(SimWatcherTest, ReadsTheDoorLotteryLines) {
    struct Case {
        const char* line;
        bool read;
        int value;
        int amount;
        const char* detail;
    };
    // The rows sit on the edges of the bands: 2 is the last teddy bear, 3 to 12 origami, 13 to 27
    // bullets, and from 28 a second draw decides, where 4 still scares and 5 gives nothing. A draw
    // of 100, trailing text or a missing bullet count makes the line unreadable.
    for (const Case& c : {
             Case{"door Doors/HallDoor: drew 2", true, 2, 0, "teddy bear"},
             Case{"door Doors/HallDoor: drew 3", true, 3, 0, "origami"},
             Case{"door Doors/HallDoor: drew 12", true, 12, 0, "origami"},
             Case{"door Doors/Desk: drew 13, 1 bullets", true, 13, 1, "bullets"},
             Case{"door Doors/Desk: drew 27, 4 bullets", true, 27, 4, "bullets"},
             Case{"door Doors/Desk: drew 28, scare draw 4", true, 28, 0, "scare"},
             Case{"door Doors/Desk: drew 99, scare draw 5", true, 99, 0, "nothing"},
             // A path may hold ": drew " itself; the last one counts.
             Case{"door Odd: drew 1/Door: drew 50, scare draw 0", true, 50, 0, "scare"},
             Case{"door Doors/Desk: drew 100", false, 0, 0, ""},
             Case{"door Doors/Desk: drew 5 extra", false, 0, 0, ""},
             Case{"door Doors/Desk: drew 14, bullets", false, 0, 0, ""},
             Case{"door Doors/Desk: no found-item list to show \"x\"", false, 0, 0, ""},
             Case{"i:42", false, 0, 0, ""},
         }) {
        SimDraw draw;
        EXPECT_EQ(SimWatcher::ReadDoorLine(c.line, draw), c.read) << c.line;
        // A refused line promises nothing about the draw, so its fields are not compared.
        if (!c.read)
            continue;
        EXPECT_EQ(draw.kind, "door");
        EXPECT_EQ(draw.value, c.value) << c.line;
        EXPECT_EQ(draw.amount, c.amount) << c.line;
        EXPECT_EQ(draw.detail, c.detail) << c.line;
    }
}

TEST(SimReportTest, WilsonIntervalsAgainstWorkedValues) {
    struct Case {
        int count, total;
        double z, low, high;
    };
    // Worked by hand from the score interval's formula.
    for (const Case& c :
         {Case{0, 10, 1.96, 0.0, 0.27753}, Case{10, 10, 1.96, 0.72247, 1.0},
          Case{5, 10, 1.96, 0.23659, 0.76341}, Case{30, 1000, 2.5758, 0.01891, 0.04729}}) {
        // For 0 of 10 the upper bound reduces to z²/(n + z²) = 3.8416/13.8416, about 0.2775.
        const auto [low, high] = SimReport::Wilson(c.count, c.total, c.z);
        EXPECT_NEAR(low, c.low, 5e-5) << c.count << "/" << c.total;
        EXPECT_NEAR(high, c.high, 5e-5) << c.count << "/" << c.total;
    }
    // With no trials nothing is known, so the interval is the whole range from 0 to 1 instead of a
    // division by zero.
    EXPECT_EQ(SimReport::Wilson(0, 0), std::make_pair(0.0, 1.0));
}

TEST(SimReportTest, FlagsADesignedShareOutsideTheInterval) {
    EXPECT_FALSE(SimReport::Share("fair", 30, 1000, 0.03).flagged);
    EXPECT_TRUE(SimReport::Share("rigged", 60, 1000, 0.03).flagged);
    // A count of zero is still evidence once the total is large: 2000 draws at 3% should give
    // about 60 hits.
    EXPECT_TRUE(SimReport::Share("never", 0, 2000, 0.03).flagged);
    // Zero out of zero has the full interval, which contains any design.
    EXPECT_FALSE(SimReport::Share("unseen", 0, 0, 0.03).flagged);
    // A negative design means there is none to compare with, so the share is never flagged.
    EXPECT_FALSE(SimReport::Share("no design", 1, 1000, -1).flagged);
}

// Sessions whose draws follow the design exactly: nothing deviates, and the designed shares
// are the lotteries' own.
TEST(SimReportTest, DesignedSharesComeFromTheLotteries) {
    SimSession s;
    s.seed = 1;
    s.status = "finished";
    s.stagesPlayed = 1;
    s.stages.push_back({});
    s.stages.back().stage = 1;
    s.stages.back().outcome = "cleared";
    // Walks all 10000 pairs of first and second draw once, so the observed shares equal the
    // design. Scares, for example, are 72 * 5 = 360 pairs, or 0.036.
    for (int d = 0; d < 100; ++d)
        for (int e = 0; e < 100; ++e) {
            SimDraw draw;
            // The text must keep to the formats ReadDoorLine accepts, as its result is not checked
            // here.
            SimWatcher::ReadDoorLine(d < 13   ? "door D: drew " + std::to_string(d)
                                     : d < 28 ? "door D: drew " + std::to_string(d) + ", " +
                                                    std::to_string(e % 4 + 1) + " bullets"
                                              : "door D: drew " + std::to_string(d) +
                                                    ", scare draw " + std::to_string(e),
                                     draw);
            s.events.push_back(draw);
        }
    // Twenty prizes in the designed proportions: 1 and 3 come up three times (0.15), the other
    // seven twice (0.10).
    for (int prize : {5, 6, 7, 8, 4, 3, 3, 1, 1, 2, 0, 5, 6, 7, 8, 4, 3, 1, 2, 0})
        s.events.push_back({0, "treasure", prize, 0, "", 0});
    for (int i = 0; i < 100; ++i)
        s.events.push_back({0, "spawn", i % 10 == 0 ? 1 : 0, 0, "Zombie", 0});
    const SimFindings f = SimReport::Find({s});

    const std::vector<double> doors = {0.03, 0.10, 0.15, 0.036, 0.684};
    // ASSERT rather than EXPECT, because the loop below indexes both lists and must not run on
    // when the sizes differ.
    ASSERT_EQ(f.doors.size(), doors.size());
    for (size_t i = 0; i < doors.size(); ++i) {
        EXPECT_NEAR(f.doors[i].designed, doors[i], 1e-12) << f.doors[i].name;
        EXPECT_NEAR(static_cast<double>(f.doors[i].count) / f.doors[i].total, doors[i], 1e-12);
        EXPECT_FALSE(f.doors[i].flagged) << f.doors[i].name;
    }
    for (const SimShare& b : f.doorBullets)
        EXPECT_DOUBLE_EQ(b.designed, 0.25) << b.name;
    const std::vector<double> prizes = {0.10, 0.15, 0.10, 0.15, 0.10, 0.10, 0.10, 0.10, 0.10};
    ASSERT_EQ(f.treasure.size(), prizes.size());
    for (size_t i = 0; i < prizes.size(); ++i)
        EXPECT_NEAR(f.treasure[i].designed, prizes[i], 1e-12) << f.treasure[i].name;
    ASSERT_EQ(f.spawnSpeeds.size(), 2u);
    EXPECT_NEAR(f.spawnSpeeds[1].designed, 0.1, 1e-12);
    EXPECT_EQ(f.spawnSpeeds[1].count, 10);
    ASSERT_EQ(f.clearRates.size(), 1u);
    EXPECT_EQ(f.clearRates[0].count, 1);
}

TEST(SimReportTest, PageKeepsItsDataAndScriptInsideTheirElements) {
    SimSession stuck;
    stuck.seed = 7;
    stuck.status = "stuck";
    // Holds a closing script tag, a comma and quotes, so one string tests the escaping of both the
    // page and the CSV.
    stuck.reason = "</script><b>x</b>, \"quoted\"";
    stuck.replay = "mirewind play --seed 7 --stages 2";
    stuck.stagesPlayed = 1;
    stuck.stages.push_back({});
    stuck.stages.back().outcome = "time up";
    const SimFindings f = SimReport::Find({stuck});
    ASSERT_EQ(f.unfinished.size(), 1u);
    // The script passed in also contains a closing tag, which would end its element early if it
    // were copied unchanged.
    const std::string page = SimReport::Html(f, "var s = '</script>';");
    EXPECT_EQ(page.find("</script><b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;/script&gt;&lt;b&gt;x&lt;/b&gt;, &quot;quoted&quot;"),
              std::string::npos);
    EXPECT_EQ(page.find("'</script>'"), std::string::npos);
    // Exactly the two scripts of the page end.
    size_t ends = 0;
    for (size_t at = page.find("</script>"); at != std::string::npos;
         at = page.find("</script>", at + 1))
        ++ends;
    EXPECT_EQ(ends, 2u);
    EXPECT_EQ(page.find("src="), std::string::npos) << "nothing is fetched";

    const std::string csv = SimReport::Csv(f);
    // CSV needs no HTML escaping: the tag stays as it is, while the field is quoted for its commas
    // and its inner quotes are doubled.
    EXPECT_NE(csv.find("unfinished,7,stuck,,,,,,\"</script><b>x</b>, \"\"quoted\"\"; replay: "
                       "mirewind play --seed 7 --stages 2\"\n"),
              std::string::npos)
        << csv;
}

}  // namespace
}  // namespace mirewind
