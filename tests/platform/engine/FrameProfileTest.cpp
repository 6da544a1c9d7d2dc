#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "EngineFixture.h"
#include "platform/engine/FrameProfile.h"
#include "platform/engine/Registry.h"
#include "platform/engine/navigation/NavigationSystem.h"
#include "platform/engine/physics/PhysicsSystem.h"
#include "platform/framework/ActionRunner.h"

namespace mirewind::engine {
namespace {

// The profile's clock in these tests: it stands still unless the work of a frame moves it, and
// counts how often it is read.
std::int64_t gNow = 0;
int gReads = 0;
std::int64_t FakeNow() {
    ++gReads;
    return gNow;
}

// Each hook and routine step moves the clock by its own amount, so the profile shows which
// account each was charged to.
class ProfileProbe : public Component {
    MW_REFLECTED(ProfileProbe, Component)
  public:
    static constexpr std::int64_t kFirstEnabled = 1;
    static constexpr std::int64_t kFixedStep = 2;
    static constexpr std::int64_t kFrame = 4;
    static constexpr std::int64_t kInterface = 8;
    static constexpr std::int64_t kRoutine = 16;
    static constexpr std::int64_t kDelayedCall = 32;

    void Later() { gNow += kDelayedCall; }

  protected:
    void OnFirstEnabled() override {
        gNow += kFirstEnabled;
        StartRoutine(Tick());
    }
    void OnFixedStep() override { gNow += kFixedStep; }
    void OnFrame() override { gNow += kFrame; }
    void OnInterface() override { gNow += kInterface; }

  private:
    Routine Tick() {
        for (;;) {
            co_await Wait::frame();
            gNow += kRoutine;
        }
    }
};

MW_REGISTER(ProfileProbe) {
    type.Operation("Later", &ProfileProbe::Later);
}

class FrameProfileTest : public test::EngineTest {
  protected:
    FrameProfileTest() {
        gNow = 0;
        gReads = 0;
        rt.SetProfileClock(FakeNow);
    }

    using Split = std::array<std::int64_t, FrameProfile::kAccounts>;
    Split Accounts() const { return rt.Profile().ns; }
};

TEST_F(FrameProfileTest, OffByDefaultTheClockIsNeverRead) {
    world.CreateObject("Probe").AddComponent<ProfileProbe>();
    rt.Run(3);
    EXPECT_FALSE(rt.Profiling());
    EXPECT_EQ(gReads, 0);
    EXPECT_EQ(rt.Profile().frames, 0);
    EXPECT_EQ(rt.Profile().TotalNs(), 0);
}

TEST_F(FrameProfileTest, EachStretchOfTheFrameIsChargedToItsAccount) {
    constexpr std::int64_t kPhysics = 100, kNavigation = 1000, kRunner = 10000, kOther = 100000;
    rt.AddSystem(
        Runtime::Phase::FixedStep, [] { gNow += kPhysics; }, FrameProfile::Physics);
    rt.AddSystem(
        Runtime::Phase::AfterFrame, [] { gNow += kNavigation; }, FrameProfile::Navigation);
    rt.AddSystem(
        Runtime::Phase::BeforeFrame, [] { gNow += kRunner; }, FrameProfile::Routines);
    rt.AddSystem(Runtime::Phase::Animation, [] { gNow += kOther; });
    auto& probe = world.CreateObject("Probe").AddComponent<ProfileProbe>();
    rt.SetProfiling(true);

    // The frame time equals the fixed step: one fixed step per frame.
    rt.Step();
    using P = ProfileProbe;
    EXPECT_EQ(Accounts(), (Split{kPhysics, kNavigation,
                                 P::kFirstEnabled + P::kFixedStep + P::kFrame + P::kInterface,
                                 kRunner, kOther}));

    rt.ResetProfile();
    world.Invoke(probe, "Later", 0.0f);
    rt.Run(2);
    EXPECT_EQ(rt.Profile().frames, 2);
    EXPECT_EQ(Accounts(),
              (Split{2 * kPhysics, 2 * kNavigation, 2 * (P::kFixedStep + P::kFrame + P::kInterface),
                     2 * (kRunner + P::kRoutine), 2 * kOther + P::kDelayedCall}));
    EXPECT_EQ(rt.Profile().TotalNs(),
              gNow - (P::kFirstEnabled + P::kFixedStep + P::kFrame + P::kInterface + kPhysics +
                      kNavigation + kRunner + kOther));

    rt.SetProfiling(false);
    rt.Run(2);
    EXPECT_EQ(rt.Profile().frames, 2) << "off again, nothing more is counted";
}

// With a clock that moves one tick per read, every charge is one tick: the engine's own
// systems land in their accounts.
std::int64_t TickNow() {
    return ++gNow;
}

TEST_F(FrameProfileTest, TheEngineSystemsChargeTheirOwnAccounts) {
    Settings settings = test::TestSettings();
    settings.Set("run.profile", true);
    Runtime runtime(settings);
    runtime.SetProfileClock(TickNow);
    runtime.Service<PhysicsSystem>();
    runtime.Service<NavigationSystem>();
    runtime.Service<framework::ActionRunner>();
    EXPECT_TRUE(runtime.Profiling()) << "the setting turns it on";

    runtime.Step();
    const FrameProfile& profile = runtime.Profile();
    EXPECT_EQ(profile.frames, 1);
    EXPECT_EQ(profile.Ns(FrameProfile::Physics), 1);
    EXPECT_EQ(profile.Ns(FrameProfile::Navigation), 1);
    // The routine pass and the action-list runner.
    EXPECT_EQ(profile.Ns(FrameProfile::Routines), 2);
}

}  // namespace
}  // namespace mirewind::engine
