/*
 * Checks that clicks and key changes put into the queue take effect in the next frame, before the
 * components' frame hooks run. The fixture counts clicks through a button listener, and a watcher
 * component notes in each frame the count and key state it finds. The tests queue input, call
 * rt.Step() and compare both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/InputQueue.h"
#include "platform/engine/Keyboard.h"
#include "platform/engine/Registry.h"
#include "platform/engine/ui/Button.h"

namespace mirewind::engine {
namespace {

// Notes, each frame, what the frame's input had done by the time components ran.
class TestInputWatcher : public Component {
    MW_REFLECTED(TestInputWatcher, Component)
  public:
    const int* clicks = nullptr;
    std::vector<std::string> seen;

  protected:
    void OnFrame() override {
        seen.push_back("clicks " + std::to_string(*clicks) +
                       (runtime().Service<Keyboard>().GetKeyDown("space") ? " space down" : ""));
    }
};

MW_REGISTER(TestInputWatcher) {}

class InputQueueTest : public test::EngineTest {
  protected:
    InputQueueTest() {
        button.AddListener([this] { ++clicks; });
        // The watcher reads through this pointer in each frame, so it must be set before the first
        // step. That step's entry is then cleared, leaving only the frames of the test.
        watcher.clicks = &clicks;
        rt.Step();
        watcher.seen.clear();
    }

    InputQueue& input = rt.Service<InputQueue>();
    GameObject& start = world.CreateObject("Start");
    Button& button = start.AddComponent<Button>();
    TestInputWatcher& watcher = world.CreateObject("Watcher").AddComponent<TestInputWatcher>();
    int clicks = 0;
};

TEST_F(InputQueueTest, QueuedInputWaitsForTheNextFrameAndIsAppliedBeforeItsComponents) {
    input.Click(button.Id());
    input.Key("space", true);
    EXPECT_EQ(clicks, 0) << "a click runs in a frame, not where it is queued";
    EXPECT_EQ(input.Pending().clicks.size(), 1u);
    rt.Step();
    EXPECT_EQ(clicks, 1);
    input.Key("space", false);
    rt.Step();
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"clicks 1 space down", "clicks 1"}));
    EXPECT_TRUE(input.Pending().Empty());
    // Applied holds the release of the last frame alone, not both key changes.
    EXPECT_EQ(input.Applied().keys.size(), 1u);
}

TEST_F(InputQueueTest, AClickQueuedByAHandlerRunsInTheFrameAfter) {
    bool again = true;
    button.AddListener([&] {
        // The flag limits the handler to one extra click; without it each click would queue
        // another and the count would rise in every frame.
        if (again)
            input.Click(button.Id());
        again = false;
    });
    input.Click(button.Id());
    rt.Step();
    EXPECT_EQ(clicks, 1);
    rt.Step();
    EXPECT_EQ(clicks, 2);
    rt.Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(InputQueueTest, AClickOnAGoneOrRefusingButtonRunsNothingAndSaysSo) {
    InputRecord record;
    button.SetInteractable(false);
    record.clicks.push_back(button.Id());
    record.clicks.push_back(watcher.Id());
    input.Queue(record);
    rt.Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Info,
                             "Start (id " + start.Id().ToString() + ") does not take the click"));
    EXPECT_TRUE(log.Contains(LogLevel::Info,
                             "the click on " + watcher.Id().ToString() + " finds no button"));
    // The id is copied while the button lives, as the reference must not be used once the object
    // is destroyed.
    const ObjectId gone = button.Id();
    world.Destroy(start);
    rt.Step();
    input.Click(gone);
    rt.Step();
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace mirewind::engine
