#include "platform/engine/Runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "EngineFixture.h"
#include "platform/engine/Registry.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"

namespace mirewind::engine {
namespace {

// Each frame: notes whether the current runtime is its own, moves its object and plays a clip
// named for its runtime at a point, as game code reaches process-wide-looking state through
// static accessors.
class TestRuntimeProbe : public Component {
    MW_REFLECTED(TestRuntimeProbe, Component)
  public:
    std::shared_ptr<AudioClip> clip;
    int frames = 0;
    int foreign = 0;

  protected:
    void OnFrame() override {
        ++frames;
        if (&Runtime::Current() != &runtime())
            ++foreign;
        transform().Translate({1.0f, 0.0f, 0.0f});
        AudioSource::PlayClipAtPoint(clip, transform().Position(), 1.0f);
    }
};

MW_REGISTER(TestRuntimeProbe) {}

struct Session {
    explicit Session(const std::string& name) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        Runtime::Scope current(runtime);
        probe = &runtime.GetWorld().CreateObject(name).AddComponent<TestRuntimeProbe>();
        probe->clip = clip;
    }
    Runtime runtime{test::TestSettings()};
    TestRuntimeProbe* probe = nullptr;
};

// What a runtime's frames left in its point-play log: every entry its own clip, as many as its
// frames.
void ExpectOnlyItsOwnPlays(Runtime& runtime, const std::string& name, int frames) {
    Runtime::Scope current(runtime);
    const auto& plays = AudioSource::PointPlays();
    ASSERT_EQ(plays.size(), static_cast<size_t>(frames));
    for (const auto& play : plays)
        EXPECT_EQ(play.clip, name);
}

TEST(RuntimeTest, TwoRuntimesSteppedInTurnEachSeeOnlyTheirOwnState) {
    Session cellar("Cellar");
    Session attic("Attic");
    for (int i = 0; i < 5; ++i) {
        cellar.runtime.Step();
        attic.runtime.Step();
        attic.runtime.Step();
    }
    EXPECT_EQ(cellar.probe->frames, 5);
    EXPECT_EQ(attic.probe->frames, 10);
    EXPECT_EQ(cellar.probe->foreign + attic.probe->foreign, 0);
    ExpectOnlyItsOwnPlays(cellar.runtime, "Cellar", 5);
    ExpectOnlyItsOwnPlays(attic.runtime, "Attic", 10);
    // Between frames the newest runtime made on the thread is current, as before.
    EXPECT_EQ(&Runtime::Current(), &attic.runtime);
}

TEST(RuntimeTest, TheCurrentRuntimeFallsBackWhenTheNewestGoes) {
    Runtime outer(test::TestSettings());
    {
        Runtime inner(test::TestSettings());
        EXPECT_EQ(&Runtime::Current(), &inner);
        outer.Step();
        EXPECT_EQ(&Runtime::Current(), &inner);
    }
    EXPECT_EQ(&Runtime::Current(), &outer);
}

TEST(RuntimeTest, ThreadedTwoRuntimesOnTwoThreadsEachSeeOnlyTheirOwnState) {
    constexpr int kFrames = 200;
    auto play = [](const std::string& name, int* foreign, bool* ownPlays) {
        Session run(name);
        for (int i = 0; i < kFrames; ++i)
            run.runtime.Step();
        *foreign = run.probe->foreign;
        const auto& plays = AudioSource::PointPlays();
        *ownPlays = !plays.empty() && plays.back().clip == name &&
                    plays.back().position.x == static_cast<float>(kFrames);
    };
    int foreignA = -1;
    int foreignB = -1;
    bool ownA = false;
    bool ownB = false;
    std::thread a(play, "Cellar", &foreignA, &ownA);
    std::thread b(play, "Attic", &foreignB, &ownB);
    a.join();
    b.join();
    EXPECT_EQ(foreignA, 0);
    EXPECT_EQ(foreignB, 0);
    EXPECT_TRUE(ownA);
    EXPECT_TRUE(ownB);
}

// Systems change their own phase while it runs: one added runs in the same pass, one removed
// (itself or another, before or after it) runs no more, and none of the others is skipped.
TEST(RuntimeTest, SystemsAddedOrRemovedWhileTheirPhaseRunsKeepTheOthersRunning) {
    Runtime rt(test::TestSettings());
    std::string ran;
    int first = 0;
    int last = 0;
    bool added = false;
    first = rt.AddSystem(Runtime::Phase::AfterFrame, [&] { ran += 'a'; });
    int self = 0;
    self = rt.AddSystem(Runtime::Phase::AfterFrame, [&] {
        ran += 'b';
        rt.RemoveSystem(first);
        rt.RemoveSystem(last);
        rt.RemoveSystem(self);
        if (!added) {
            added = true;
            rt.AddSystem(Runtime::Phase::AfterFrame, [&] { ran += 'e'; });
        }
    });
    rt.AddSystem(Runtime::Phase::AfterFrame, [&] { ran += 'c'; });
    last = rt.AddSystem(Runtime::Phase::AfterFrame, [&] { ran += 'd'; });
    rt.AddSystem(Runtime::Phase::Animation, [&] { ran += '|'; });
    rt.Step();
    rt.Step();
    EXPECT_EQ(ran, "abce|ce|");
}

}  // namespace
}  // namespace mirewind::engine
