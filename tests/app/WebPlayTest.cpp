/*
 * Joins web pages to a play session over the loopback and checks who holds the controls, when
 * frames run and how input is answered. Each test calls Start first, since the server and the
 * session do not exist before it. Client messages then travel through the server's event queue,
 * and reach the session only when the test's own thread calls HandleEvents, mostly by way of Pump.
 * Results are read from both ends: the runtime's input queue on the game's side, and the messages
 * or close reason that a page receives.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "app/WebPageClient.h"
#include "app/WebPlay.h"
#include "flow/DeliveryFixture.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/InputQueue.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"

namespace mirewind {
namespace {

using Client = test::WebPageClient;
using engine::TouchPhase;

// A session of an empty world that pages join over the loopback, its frames run on request.
class WebPlayTest : public ::testing::Test {
  protected:
    void Start(bool framesOnRequest) {
        std::ofstream(page_.Path() / "index.html") << "<!doctype html>";
        WebServer::Options options;
        options.root = page_.Path();
        server_ = std::make_unique<WebServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        WebPlayOptions play;
        play.framesOnRequest = framesOnRequest;
        play_ = std::make_unique<WebPlay>(runtime_, *server_, play);
    }

    // Hands the pages' events to the session until `done` holds (or a generous bound passes).
    template <typename Done>
    void Pump(Done done) {
        // The bound turns a condition that never comes true into a failed test instead of a hang.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < giveUp) {
            server_->WaitForEvents(std::chrono::milliseconds(20));
            play_->HandleEvents();
        }
        // The condition is asked once more, so one that the last HandleEvents met still passes
        // when the time has run out.
        ASSERT_TRUE(done());
    }

    // Input stays here until a frame takes it. With frames on request and no page sending a step,
    // a test can look at everything handled so far.
    const engine::InputRecord& Pending() {
        return runtime_.Service<engine::InputQueue>().Pending();
    }

    // Members are destroyed in reverse order, so the session goes before the server and the
    // runtime it was built from.
    test::TempFolder page_{"web-play-page"};
    engine::Runtime runtime_{engine::test::TestSettings()};
    std::unique_ptr<WebServer> server_;
    std::unique_ptr<WebPlay> play_;
    boost::asio::io_context io_;
};

TEST_F(WebPlayTest, OnePageHasTheControlsAndLetsGoOfWhatItHeldWhenAnotherTakesThem) {
    Start(true);
    auto first = Client::Connect(io_, *server_);
    ASSERT_TRUE(first);
    // The first page must hold the controls before the second connects, or either of them could
    // get them.
    Pump([&] { return play_->Controller() > 0; });
    EXPECT_NE(Client::ReadUntil(*first, R"("t":"role")").find(R"("control":1)"), std::string::npos);
    auto second = Client::Connect(io_, *server_);
    ASSERT_TRUE(second);
    Pump([&] { return play_->Pages() == 2; });
    EXPECT_NE(Client::ReadUntil(*second, R"("t":"role")").find(R"("control":0)"),
              std::string::npos);

    Client::Send(*first, R"({"t":"key","key":"w","down":1})");
    Client::Send(*first, R"({"t":"touch","id":"12.1","phase":"move","x":0.5,"y":1})");
    Client::Send(*first, R"({"t":"axis","axis":"FreeAim X","v":0.5})");
    // A page that watches sends nothing to the game.
    Client::Send(*second, R"({"t":"key","key":"a","down":1})");
    Client::Send(*second, R"({"t":"click","id":"3.1"})");
    // The axis is the last of the first page's three messages, so once it is in, the touch before
    // it is in too.
    Pump([&] { return Pending().keys.size() == 1 && Pending().axes.size() == 1; });
    Client::Send(*second, R"({"t":"control"})");
    // Still the first page: the request just sent takes effect only when Pump hands it to the
    // session.
    const int firstPage = play_->Controller();
    Pump([&] { return play_->Controller() != firstPage; });

    const engine::InputRecord& input = Pending();
    // One press and one release. A key let through from the watching page would make it three.
    ASSERT_EQ(input.keys.size(), 2u);
    EXPECT_EQ(input.keys[0].key, "w");
    EXPECT_FALSE(input.keys[1].down) << "the key is let go";
    ASSERT_EQ(input.touches.size(), 2u);
    EXPECT_EQ(input.touches[1].control, (engine::ObjectId{12, 1}));
    EXPECT_EQ(input.touches[1].phase, TouchPhase::Up) << "the stick is let go";
    ASSERT_EQ(input.axes.size(), 2u);
    EXPECT_EQ(input.axes[1].value, 0.0f) << "the axis is back at rest";
    EXPECT_TRUE(input.clicks.empty());
    EXPECT_NE(Client::ReadUntil(*first, R"("control":0)").find(R"("t":"role")"), std::string::npos);

    // The new player leaving hands the controls back to the page that is left.
    Client::Send(*second, R"({"t":"key","key":"d","down":1})");
    // The page leaves with "d" still down, so its release has to come from the session.
    second->close(boost::beast::websocket::close_code::normal);
    Pump([&] { return play_->Controller() == firstPage; });
    EXPECT_EQ(Pending().keys.back().key, "d");
    EXPECT_FALSE(Pending().keys.back().down);
}

TEST_F(WebPlayTest, FramesRunOnTheControllersRequestAndItsInputIsAnsweredOnceApplied) {
    Start(true);
    auto page = Client::Connect(io_, *server_);
    ASSERT_TRUE(page);
    Pump([&] { return play_->Pages() == 1; });
    EXPECT_NE(Client::ReadUntil(*page, R"("full":1)").find(R"("frame":0)"), std::string::npos);
    Client::Send(*page, R"({"t":"key","key":"space","down":1,"seq":41})");
    Client::Send(*page, R"({"t":"step","frames":3})");
    Pump([&] { return play_->FramesRun() == 3; });
    // The key was sent ahead of the step, so the first of the three frames applies it and the
    // answer names frame 1, not frame 3.
    EXPECT_EQ(Client::ReadUntil(*page, R"("t":"seen")"), R"({"t":"seen","seq":41,"frame":1})");
    EXPECT_NE(Client::ReadUntil(*page, R"("frame":3)").find("time"), std::string::npos);
    // Applied tells of the latest frame, the third, which had no new key.
    EXPECT_EQ(runtime_.Service<engine::InputQueue>().Applied().keys.size(), 0u)
        << "the key went to the first of the three frames";
}

TEST_F(WebPlayTest, ASessionInRealTimeTakesNoStep) {
    Start(false);
    auto page = Client::Connect(io_, *server_);
    ASSERT_TRUE(page);
    Pump([&] { return play_->Pages() == 1; });
    Client::Send(*page, R"({"t":"step","frames":3})");
    // Pump has already taken the join, so the event waited for here is the step message.
    ASSERT_TRUE(server_->WaitForEvents(std::chrono::seconds(10)));
    play_->HandleEvents();
    EXPECT_EQ(std::string(Client::ClosedWith(*page).reason.c_str()),
              "bad message: this session runs in real time");
    EXPECT_EQ(play_->FramesRun(), 0);
}

}  // namespace
}  // namespace mirewind
