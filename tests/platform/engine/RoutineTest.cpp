/*
 * Runs coroutine routines on a test component and checks when they resume, how they end and when
 * their frames are freed. The routines append "tag@frame" to a shared journal, so comparing it
 * with a list checks both order and timing. A test starts them from the component's first-enabled
 * hook or directly between frames, then steps the runtime. A step is 1/8 second, which floats hold
 * exactly, so waits end on predictable frames.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {
namespace {

using test::Journal;
using Strings = std::vector<std::string>;

// Sets a flag when the routine frame that holds it goes away.
struct FrameGuard {
    // Points at a flag in the test, which has to outlive the routine because the destructor writes
    // through it.
    bool* gone;
    ~FrameGuard() { *gone = true; }
};

// Routines are started from its first-enabled hook (inside a frame, as game code does) or by
// the test between frames.
class TestRoutineHost : public Component {
    MW_REFLECTED(TestRoutineHost, Component)
  public:
    std::function<void(TestRoutineHost&)> onFirstEnabled;

    // Journals "tag@frame" at the start and after each of `waits` waits.
    Routine Seconds(std::string tag, float seconds, int waits) {
        Note(tag);
        for (int i = 0; i < waits; ++i) {
            co_await Wait::seconds(seconds);
            Note(tag);
        }
    }
    Routine Realtime(std::string tag, float seconds) {
        Note(tag);
        co_await Wait::realtime(seconds);
        Note(tag);
    }
    Routine Frames(std::string tag, int frames) {
        Note(tag);
        for (int i = 0; i < frames; ++i) {
            co_await Wait::frame();
            Note(tag);
        }
    }
    // Takes a pointer so that the test can change the flag while the routine is already waiting on
    // it.
    Routine Until(std::string tag, const bool* flag) {
        Note(tag);
        co_await Wait::until([flag] { return *flag; });
        Note(tag);
    }
    Routine Outer() {
        Note("outer");
        co_await Frames("inner", 2);
        Note("outer");
        co_await Wait::frame();
        Note("outer");
    }
    Routine Throwing() {
        // Waiting first makes the throw happen when the routine is resumed in a later frame, not
        // while it is being started.
        co_await Wait::frame();
        throw std::runtime_error("lamp broke");
    }
    Routine ConditionThrows() {
        // The return type is spelled out because a body that only throws would be deduced as void,
        // not bool.
        co_await Wait::until([]() -> bool { throw std::runtime_error("fuse blew"); });
        Note("after");
    }
    Routine CallsThrowing() {
        Note("caller");
        co_await Throwing();
        Note("caller after");
    }
    Routine Guarded(bool* gone) {
        // Lives in the coroutine frame, so although the loop never ends, the flag is set when the
        // frame is destroyed.
        FrameGuard guard{gone};
        while (true) {
            co_await Wait::frame();
            Note("tick");
        }
    }
    Routine DisablesItself() {
        Note("before");
        // Stops the routine while its own body is still executing; the body goes on to the next
        // wait and must not be resumed from there.
        SetEnabled(false);
        co_await Wait::frame();
        Note("after");
    }
    // The condition disables its own component, which stops the routine while the routine
    // pass is asking it; `gone` tells whether the condition was freed under its own feet.
    Routine UntilDisablesItself(bool* gone) {
        // The guard is held through a shared pointer so that copying the condition and dropping a
        // copy does not set the flag while another copy lives.
        co_await Wait::until([this, gone, guard = std::make_shared<FrameGuard>(FrameGuard{gone})] {
            SetEnabled(false);
            Note(*gone ? "freed while asked" : "asked");
            return false;
        });
        Note("after");
    }
    // Not coroutines themselves: both pass on the routine made by Frames. A hundred waits outlast
    // the test, so these end by being stopped and not by finishing.
    Routine Blink() { return Frames("blink", 100); }
    Routine Hum() { return Frames("hum", 100); }

  protected:
    void OnFirstEnabled() override {
        if (onFirstEnabled)
            onFirstEnabled(*this);
    }

  private:
    void Note(const std::string& tag) {
        // Between frames the count is still that of the last frame run, so a routine started after
        // one step notes "@1".
        Journal().push_back(tag + "@" + std::to_string(runtime().GetTime().FrameCount()));
    }
};

// These strings are what StartRoutine and StopRoutine look up when called with a name.
MW_REGISTER(TestRoutineHost) {
    type.NamedRoutine("Blink", &TestRoutineHost::Blink).NamedRoutine("Hum", &TestRoutineHost::Hum);
}

class RoutineTest : public test::EngineTest {
  protected:
    TestRoutineHost& Host(std::function<void(TestRoutineHost&)> onFirstEnabled = nullptr) {
        auto& host = world.CreateObject("Host").AddComponent<TestRoutineHost>();
        // Assigning after AddComponent is early enough, since the first-enabled hook runs in the
        // next frame and not while the component is added.
        host.onFirstEnabled = std::move(onFirstEnabled);
        return host;
    }
};

TEST_F(RoutineTest, SecondsAreGameSecondsCountedFromWhenTheWaitBegan) {
    // Started in frame 1 at game time 1/8: half a second later is frame 5.
    Host([](TestRoutineHost& h) { h.StartRoutine(h.Seconds("s", 0.5f, 2)); });
    // The second wait is counted from the resume in frame 5 (0.625 s), so it ends at 1.125 s, in
    // frame 9.
    rt.Run(9);
    EXPECT_EQ(Journal(), (Strings{"s@1", "s@5", "s@9"}));
}

TEST_F(RoutineTest, SecondsFollowTheTimeScaleAndRealtimeDoesNot) {
    rt.GetTime().SetTimeScale(0.5f);
    Host([](TestRoutineHost& h) {
        h.StartRoutine(h.Seconds("game", 0.5f, 1));
        h.StartRoutine(h.Realtime("real", 0.5f));
    });
    // At half scale a frame adds 1/16 game second, so 0.5 takes eight frames (1 to 9), while real
    // time takes four (1 to 5).
    rt.Run(9);
    EXPECT_EQ(Journal(), (Strings{"game@1", "real@1", "real@5", "game@9"}));

    Journal().clear();
    rt.GetTime().SetTimeScale(0.0f);
    auto& paused = Host();
    // With game time standing still this wait cannot end, however many frames run; the real-time
    // one needs two frames, from 9 to 11.
    paused.StartRoutine(paused.Seconds("frozen", 0.125f, 1));
    paused.StartRoutine(paused.Realtime("clock", 0.25f));
    rt.Run(20);
    EXPECT_EQ(Journal(), (Strings{"frozen@9", "clock@9", "clock@11"}));
}

TEST_F(RoutineTest, FrameWaitsResumeOnceInEachFollowingFrame) {
    Host([](TestRoutineHost& h) { h.StartRoutine(h.Frames("f", 3)); });
    // One frame more than the waits need, to show that nothing is noted after the routine ends.
    rt.Run(5);
    EXPECT_EQ(Journal(), (Strings{"f@1", "f@2", "f@3", "f@4"}));
}

TEST_F(RoutineTest, UntilResumesInTheFrameItsConditionHolds) {
    bool open = false;
    auto& host = Host();
    rt.Step();
    host.StartRoutine(host.Until("door", &open));
    // Frames 2 to 4 find the flag false. It is set between frames, so the wait ends in frame 5.
    rt.Run(3);
    open = true;
    rt.Run(3);
    EXPECT_EQ(Journal(), (Strings{"door@1", "door@5"}));
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
    Host([](TestRoutineHost& h) { h.StartRoutine(h.Outer()); });
    rt.Run(6);
    // The outer routine goes on in frame 3, the same frame in which the inner one ends, so nesting
    // costs no extra frame.
    EXPECT_EQ(Journal(),
              (Strings{"outer@1", "inner@1", "inner@2", "inner@3", "outer@3", "outer@4"}));
    EXPECT_EQ(rt.Routines().Count(), 0u);
}

TEST_F(RoutineTest, AnErrorInANestedRoutineStopsTheWholeRoutineAndIsLogged) {
    auto& host = Host();
    rt.Step();
    auto handle = host.StartRoutine(host.CallsThrowing(), "Caller");
    rt.Run(3);
    // The error leaves the nested routine in frame 2 and passes through the caller's co_await, so
    // "caller after" is never reached.
    EXPECT_EQ(Journal(), (Strings{"caller@1"}));
    EXPECT_FALSE(rt.Routines().IsRunning(handle));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "lamp broke"));
}

TEST_F(RoutineTest, AConditionThatThrowsStopsItsRoutineAndIsLogged) {
    auto& host = Host();
    rt.Step();
    auto handle = host.StartRoutine(host.ConditionThrows(), "Fuse");
    // Started after the failing routine, to show that one routine's error does not keep the others
    // from being resumed.
    auto other = host.StartRoutine(host.Frames("other", 2));
    rt.Run(3);
    EXPECT_EQ(Journal(), (Strings{"other@1", "other@2", "other@3"}));
    EXPECT_FALSE(rt.Routines().IsRunning(handle));
    EXPECT_FALSE(rt.Routines().IsRunning(other));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "routine Fuse stopped by an error: fuse blew"));
}

TEST_F(RoutineTest, StopByHandleAndByRegisteredName) {
    auto& host = Host();
    rt.Step();
    auto blink = host.StartRoutine("Blink");
    auto hum = host.StartRoutine("Hum");
    // Started from a routine object without a name, so the test stops it through its handle.
    auto frames = host.StartRoutine(host.Frames("plain", 100));
    ASSERT_TRUE(blink);
    ASSERT_TRUE(hum);
    rt.Step();

    host.StopRoutine("Blink");
    host.StopRoutine(frames);
    EXPECT_FALSE(rt.Routines().IsRunning(blink));
    EXPECT_FALSE(rt.Routines().IsRunning(frames));
    EXPECT_TRUE(rt.Routines().IsRunning(hum));
    Journal().clear();
    rt.Run(2);
    EXPECT_EQ(Journal(), (Strings{"hum@3", "hum@4"}));

    // An unknown name gives an empty handle and a warning instead of an error.
    EXPECT_FALSE(host.StartRoutine("NoSuchRoutine"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "NoSuchRoutine"));
}

TEST_F(RoutineTest, DisablingDeactivatingOrDestroyingStopsRoutinesAndFreesThem) {
    enum class How { Disable, Deactivate, Destroy, DestroyImmediate };
    for (How how : {How::Disable, How::Deactivate, How::Destroy, How::DestroyImmediate}) {
        SCOPED_TRACE(static_cast<int>(how));
        Journal().clear();
        auto& host = Host();
        rt.Step();
        bool gone = false;
        // The guard's flag belongs to this round of the loop, so the frame must be freed before
        // the round ends.
        auto handle = host.StartRoutine(host.Guarded(&gone));
        rt.Step();
        ASSERT_EQ(Journal().size(), 1u);
        switch (how) {
            case How::Disable:
                host.SetEnabled(false);
                break;
            case How::Deactivate:
                host.gameObject().SetActive(false);
                break;
            case How::Destroy:
                world.Destroy(host.gameObject());
                break;
            case How::DestroyImmediate:
                world.DestroyImmediate(host.gameObject());
                break;
        }
        rt.Run(3);
        // A deferred destroy leaves the component its last frame, routines included.
        const size_t ticks = how == How::Destroy ? 2u : 1u;
        EXPECT_EQ(Journal().size(), ticks);
        EXPECT_FALSE(rt.Routines().IsRunning(handle));
        EXPECT_TRUE(gone) << "the routine's frame is freed";
        // Only these two cases may touch host again; after either kind of destroy the reference no
        // longer refers to a live component.
        if (how == How::Disable || how == How::Deactivate) {
            host.SetEnabled(true);
            host.gameObject().SetActive(true);
            rt.Run(2);
            EXPECT_EQ(Journal().size(), ticks) << "enabling again does not resume it";
        }
    }
}

TEST_F(RoutineTest, RoutineThatDisablesItsOwnComponentEndsCleanly) {
    // The routine starts inside the first-enabled hook, so the component is disabled while it is
    // still being enabled.
    auto& host = Host([](TestRoutineHost& h) { h.StartRoutine(h.DisablesItself()); });
    rt.Run(3);
    EXPECT_EQ(Journal(), (Strings{"before@1"}));
    EXPECT_EQ(rt.Routines().Count(&host), 0u);
}

TEST_F(RoutineTest, AConditionThatDisablesItsOwnComponentIsFreedOnlyOnceAsked) {
    bool gone = false;
    auto& host =
        Host([&gone](TestRoutineHost& h) { h.StartRoutine(h.UntilDisablesItself(&gone)); });
    rt.Run(3);
    // The condition is first asked in the frame after the start, finds itself still alive, and is
    // not asked again in frame 3.
    EXPECT_EQ(Journal(), (Strings{"asked@2"}));
    EXPECT_TRUE(gone);
    EXPECT_EQ(rt.Routines().Count(&host), 0u);
}

TEST_F(RoutineTest, StartingOnAnInactiveComponentWarnsAndDoesNothing) {
    auto& host = Host();
    host.SetEnabled(false);
    // Calling Frames only creates the routine. Its body has not begun, so a refused start leaves
    // no "never" in the journal.
    auto handle = host.StartRoutine(host.Frames("never", 1));
    EXPECT_FALSE(handle);
    rt.Run(2);
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not active"));
}

}  // namespace
}  // namespace mirewind::engine
