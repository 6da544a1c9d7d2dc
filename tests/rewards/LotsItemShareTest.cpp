#include <gtest/gtest.h>

#include <array>
#include <string>

#include "rewards/DoorStageFixture.h"

namespace mirewind::test {
namespace {

// Over many doors with a fixed seed, each kind of find comes up at its weight; the bounds are
// several standard deviations wide, so only a wrong band or a wrong range fails.
TEST_F(DoorStageTest, OverManyDoorsTheFindsComeUpAtTheirShares) {
    constexpr int kDoors = 50000;
    LoadStage();
    rt.GetRandom().Seed(20261223);
    MoveableDoor& door = DoorOn("Door");
    int scares = 0;
    int nothing = 0;
    std::array<int, 6> bulletFinds{};
    for (int i = 0; i < kDoors; ++i) {
        Shown().clear();
        door.isFirst = true;
        door.SetOpen(true);
        door.LotsItem();
        if (Shown().empty()) {
            ++nothing;
            continue;
        }
        const std::string& entry = Shown().front();
        if (entry == "horror") {
            ++scares;
        } else if (entry.ends_with(" bullets was found.")) {
            const int bullets = std::stoi(entry.substr(std::string("found:").size()));
            ASSERT_GE(bullets, 0);
            ASSERT_LT(bullets, static_cast<int>(bulletFinds.size()));
            ++bulletFinds[bullets];
        }
    }
    const auto share = [](int count) { return static_cast<double>(count) / kDoors; };
    const int ammoFinds = bulletFinds[1] + bulletFinds[2] + bulletFinds[3] + bulletFinds[4];
    EXPECT_NEAR(share(Bears()), 0.03, 0.003);
    EXPECT_NEAR(share(Origami()), 0.10, 0.005);
    EXPECT_NEAR(share(ammoFinds), 0.15, 0.006);
    EXPECT_NEAR(share(scares), 0.036, 0.003);
    EXPECT_NEAR(share(nothing), 0.684, 0.008);
    EXPECT_EQ(bulletFinds[0], 0);
    EXPECT_EQ(bulletFinds[5], 0) << "the upper bound is never drawn";
    for (int n = 1; n <= 4; ++n)
        EXPECT_NEAR(static_cast<double>(bulletFinds[n]) / ammoFinds, 0.25, 0.02) << n;
    EXPECT_EQ(Ammo() - kStartAmmo,
              bulletFinds[1] + 2 * bulletFinds[2] + 3 * bulletFinds[3] + 4 * bulletFinds[4]);
}

}  // namespace
}  // namespace mirewind::test
