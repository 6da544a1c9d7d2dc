/*
 * Checks how a random generator maps its draws: half-open for integers, closed for reals, even
 * over the area of a disc. Most tests seed their own generator, so even the statistical checks
 * repeat exactly from run to run. Values queued by a caller are drained ahead of generated ones,
 * and a fixed seed is held to recorded numbers. The last test takes its generators from whole
 * runtimes, seeded through the settings.
 */
#include "platform/engine/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "EngineFixture.h"

namespace mirewind::engine {
namespace {

// Large enough for the tolerances below: a share of 0.25 over 20000 draws has a standard deviation
// of about 0.003, so a margin of 0.02 is more than six of them.
constexpr int kDraws = 20000;

TEST(RandomTest, IntegerDrawCoversTheHalfOpenRangeAndAnswersAWhenItIsEmpty) {
    struct Case {
        int a;
        int b;
        std::set<int> expected;
    };
    // The last two ranges are empty, one with equal ends and one reversed; both must answer a, so
    // [5, 2) gives 5.
    const Case cases[] = {
        {0, 5, {0, 1, 2, 3, 4}}, {-2, 1, {-2, -1, 0}}, {7, 8, {7}}, {3, 3, {3}}, {5, 2, {5}},
    };
    Random random(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "[" << c.a << ", " << c.b << ")");
        std::set<int> seen;
        for (int i = 0; i < kDraws; ++i)
            seen.insert(random.Range(c.a, c.b));
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(RandomTest, IntegerDrawOverTheWholeRangeNeverReachesTheUpperEnd) {
    Random random(5);
    const int lo = std::numeric_limits<int>::min();
    const int hi = std::numeric_limits<int>::max();
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < kDraws; ++i) {
        // The width here is 4294967295, which does not fit in a 32-bit int, so a width computed in
        // int would overflow.
        int v = random.Range(lo, hi);
        ASSERT_NE(v, hi);
        negative = negative || v < 0;
        positive = positive || v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(RandomTest, RealDrawStaysInTheClosedRangeAndCanReachBothEnds) {
    Random random(3);
    float lowest = 10.0f;
    float highest = -10.0f;
    for (int i = 0; i < kDraws; ++i) {
        float v = random.Range(-2.0f, 3.0f);
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 3.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    // The last 0.01 of a range 5 wide takes 0.002 of the draws, so about 40 of the 20000 should
    // land near each end.
    EXPECT_LT(lowest, -1.99f);
    EXPECT_GT(highest, 2.99f);

    // Between two neighbouring floats only the ends exist, so both must come up.
    const float a = 1.0f;
    const float b = std::nextafter(1.0f, 2.0f);
    std::set<float> ends;
    for (int i = 0; i < 200; ++i)
        ends.insert(random.Range(a, b));
    EXPECT_EQ(ends, (std::set<float>{a, b}));

    EXPECT_EQ(random.Range(4.0f, 4.0f), 4.0f);
    float unit = random.Value();
    EXPECT_GE(unit, 0.0f);
    EXPECT_LE(unit, 1.0f);
}

TEST(RandomTest, UnitDiscPointsAreInsideAndSpreadEvenly) {
    Random random(9);
    int innerHalf = 0;
    int quadrants[4] = {0, 0, 0, 0};
    for (int i = 0; i < kDraws; ++i) {
        glm::vec2 p = random.InsideUnitCircle();
        ASSERT_LE(glm::length(p), 1.0f);
        // Uniform over the area: a quarter of the points fall within radius 1/2.
        if (glm::length(p) <= 0.5f)
            ++innerHalf;
        // Bit 0 is set for x >= 0 and bit 1 for y >= 0, so (-0.3, 0.4) counts in quadrant 2.
        ++quadrants[(p.x >= 0 ? 1 : 0) + (p.y >= 0 ? 2 : 0)];
    }
    EXPECT_NEAR(innerHalf / double(kDraws), 0.25, 0.02);
    for (int q : quadrants)
        EXPECT_NEAR(q / double(kDraws), 0.25, 0.02);
}

TEST(RandomTest, QueuedDrawsComeFirstEachOfItsOwnKind) {
    Random random(1);
    random.QueueInt(42);
    random.QueueInt(-1);
    random.QueueFloat(0.75f);
    random.QueuePoint({0.5f, -0.5f});
    EXPECT_EQ(random.QueuedCount(), 4u);

    // The float was queued after both integers yet comes out first, because each kind has its own
    // queue.
    EXPECT_EQ(random.Value(), 0.75f);
    EXPECT_EQ(random.Range(0, 10), 42);
    EXPECT_EQ(random.InsideUnitCircle(), glm::vec2(0.5f, -0.5f));
    // Integers leave in the order they were queued, and -1 shows that a queued value is not fitted
    // to the requested range.
    EXPECT_EQ(random.Range(0, 10), -1);
    EXPECT_EQ(random.QueuedCount(), 0u);
    int drawn = random.Range(0, 10);
    EXPECT_GE(drawn, 0);
    EXPECT_LT(drawn, 10);

    random.QueueInt(3);
    random.ClearQueued();
    EXPECT_EQ(random.QueuedCount(), 0u);
}

// The draws of a seed are pinned here: the ranges are mapped by our own code, so these hold on
// every standard library (they are what the game's runs have always played).
TEST(RandomTest, ASeedDrawsTheSameNumbersOnEveryStandardLibrary) {
    // Integers, reals and the point share one generator, so a draw added or moved here shifts the
    // values after it.
    Random random(7);
    std::vector<int> ints;
    for (int i = 0; i < 4; ++i)
        ints.push_back(random.Range(-5, 1000000));
    EXPECT_EQ(ints, (std::vector<int>{754384, 949300, 117409, 891912}));
    for (float expected : {3.13017225f, 2.44074488f, 8.66018391f})
        EXPECT_FLOAT_EQ(random.Range(2.0f, 10.0f), expected);
    const glm::vec2 point = random.InsideUnitCircle();
    EXPECT_FLOAT_EQ(point.x, -0.0426699296f);
    EXPECT_FLOAT_EQ(point.y, 0.948097944f);

    // The standard fixes the output of mt19937 but not that of its distributions; here the caller
    // scales the unit value itself, onto -1 to 4.
    std::mt19937 narrow(3);
    for (float expected : {1.75398946f, -0.646375597f, 2.54073906f})
        EXPECT_FLOAT_EQ(Random::Unit(narrow) * 5.0f - 1.0f, expected);
}

TEST(RandomTest, TheSameSeedRepeatsARun) {
    auto draws = [](Random& r) {
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(static_cast<float>(r.Range(0, 1000)));
            out.push_back(r.Range(0.0f, 1.0f));
            out.push_back(r.InsideUnitCircle().x);
        }
        return out;
    };
    Settings settings;
    settings.Set("run.seed", 1234);
    Runtime first(settings);
    auto a = draws(first.GetRandom());
    // Built after the first runtime has already drawn, so generator state shared between the two
    // would make the lists differ.
    Runtime second(settings);
    auto b = draws(second.GetRandom());
    EXPECT_EQ(a, b);

    Random other(4321);
    EXPECT_NE(draws(other), a);
}

}  // namespace
}  // namespace mirewind::engine
