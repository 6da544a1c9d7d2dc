/*
 * Talks to a running WebServer through plain sockets and checks whom it lets in, what it passes to
 * the game and when it closes a connection. Get sends a single HTTP request and returns the raw
 * answer, while Connect opens a WebSocket as a page would. What the server accepts comes out as
 * events (a join, messages, a leave), which Events gathers on the test's thread. The rate limit
 * runs on a clock that stands still unless a test moves it, so the counts do not depend on how
 * fast the test runs.
 */
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/WebServer.h"
#include "flow/DeliveryFixture.h"

namespace mirewind {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Event = WebServer::Event;

// A page server on the loopback with a page of two files and a clock the test moves.
class WebServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(page_.Path() / "index.html") << "<!doctype html><title>page</title>";
        std::ofstream(page_.Path() / "app.js") << "console.log(1)";
        WebServer::Options options;
        options.root = page_.Path();
        // Start gets the clock along with the other options, so it has to be set before the server
        // is made.
        options.clock = [this] { return now_.load(); };
        server_ = std::make_unique<WebServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
    }

    std::string Origin() const { return server_->Origin(); }
    std::string Token() const { return server_->Token(); }

    struct Reply {
        unsigned status = 0;
        std::string cookie;
        std::string body;
    };
    // Opens a new connection for each request. A header passed as nullopt is left out altogether,
    // which the server may treat differently from one with a wrong value. With `upgrade` the
    // handshake headers are set by hand, so that the status of a refused upgrade can be read,
    // which Connect does not give.
    Reply Get(const std::string& target, std::optional<std::string> origin = std::nullopt,
              std::optional<std::string> cookie = std::nullopt, bool upgrade = false) {
        tcp::socket socket(io_);
        socket.connect(
            {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server_->Port())});
        http::request<http::empty_body> request(http::verb::get, target, 11);
        request.set(http::field::host, "127.0.0.1:" + std::to_string(server_->Port()));
        if (origin)
            request.set(http::field::origin, *origin);
        if (cookie)
            request.set(http::field::cookie, *cookie);
        if (upgrade) {
            request.set(http::field::connection, "Upgrade");
            request.set(http::field::upgrade, "websocket");
            request.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
            request.set(http::field::sec_websocket_version, "13");
        }
        http::write(socket, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        // The test's thread blocks here until the answer is complete, so the server has to answer
        // from a thread of its own.
        http::read(socket, buffer, response);
        return {response.result_int(), std::string(response[http::field::set_cookie]),
                response.body()};
    }

    using Socket = websocket::stream<tcp::socket>;
    // A WebSocket to "/ws" with that query and Origin, or nothing when it is refused.
    std::unique_ptr<Socket> Connect(const std::string& query, const std::string& origin) {
        auto ws = std::make_unique<Socket>(io_);
        ws->next_layer().connect(
            {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server_->Port())});
        // The decorator stays with the stream and runs during the handshake, so it keeps its own
        // copy of the origin.
        ws->set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type& r) { r.set(http::field::origin, origin); }));
        beast::error_code ec;
        // This overload reports a refusal through `ec` instead of throwing, which lets a refused
        // connection come back as null.
        ws->handshake("127.0.0.1:" + std::to_string(server_->Port()), "/ws" + query, ec);

        return ec ? nullptr : std::move(ws);
    }
    std::unique_ptr<Socket> Connect() { return Connect("?token=" + Token(), Origin()); }

    // The close frame the server ends the connection with.
    static websocket::close_reason ClosedWith(Socket& ws) {
        // Messages that arrive ahead of the close frame are read and ignored. The loop ends at the
        // first error, and only `closed` means that a close frame came and the reason can be
        // relied on; a dropped connection gives another error and fails the check.
        beast::flat_buffer buffer;
        beast::error_code ec;
        while (!ec)
            ws.read(buffer, ec);
        EXPECT_EQ(ec, websocket::error::closed) << ec.message();
        return ws.reason();
    }

    // Events until `count` of them have come (or a generous bound has passed).
    std::vector<Event> Events(size_t count) {
        // The result can be shorter than `count` when time runs out, or longer when several events
        // are taken at once, so callers check the size or count the messages.
        std::vector<Event> all;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (all.size() < count && std::chrono::steady_clock::now() < giveUp) {
            server_->WaitForEvents(std::chrono::milliseconds(50));
            for (Event& e : server_->TakeEvents())
                all.push_back(std::move(e));
        }
        return all;
    }
    // Joins and leaves are left out of the count.
    static size_t MessagesIn(const std::vector<Event>& events) {
        size_t n = 0;
        for (const Event& e : events)
            n += e.kind == Event::Kind::Message ? 1 : 0;
        return n;
    }

    test::TempFolder page_{"web-page"};
    // Atomic because the server may read the clock from its own thread while the test moves it.
    std::atomic<double> now_{100.0};
    std::unique_ptr<WebServer> server_;
    asio::io_context io_;
};

TEST_F(WebServerTest, ARequestWithoutTheTokenOrFromAnotherSiteIsRefused) {
    const std::string token = "?token=" + Token();
    // As long as the real token, but made of one repeated letter that differs from the token's
    // first character. It can therefore never equal the token, and its length gives no other
    // ground for refusal.
    const std::string otherToken(Token().size(), Token()[0] == 'a' ? 'b' : 'a');
    // The refusals come first: no token, a wrong one, one a character short, then three origins
    // that are not the server's, including the loopback on another port. A request without an
    // Origin passes on its token alone, and localhost with the right port counts as the server
    // itself. The last two carry a good token, so they get as far as the file lookup, where a path
    // that climbs out of the folder is answered like a missing file.
    const struct {
        std::string target;
        std::optional<std::string> origin;
        unsigned status;
    } cases[] = {
        {"/", std::nullopt, 403},
        {"/?token=" + otherToken, std::nullopt, 403},
        {"/?token=" + Token().substr(1), std::nullopt, 403},
        {"/" + token, "http://evil.example", 403},
        {"/" + token, "http://127.0.0.1:1", 403},
        {"/" + token, "null", 403},
        {"/" + token, std::nullopt, 200},
        {"/" + token, Origin(), 200},
        {"/app.js" + token, "http://localhost:" + std::to_string(server_->Port()), 200},
        {"/missing.js" + token, std::nullopt, 404},
        {"/../index.html" + token, std::nullopt, 404},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(c.target, c.origin).status, c.status)
            << c.target << " from " << c.origin.value_or("nowhere");

    // The page's address with its token gives the cookie that its other requests carry.
    const Reply page = Get("/" + token);
    EXPECT_NE(page.body.find("<title>page"), std::string::npos);
    // A browser sends back only the name and value, so the attributes after the first semicolon
    // are cut off.
    const std::string cookie = page.cookie.substr(0, page.cookie.find(';'));
    // HttpOnly keeps scripts in the page from reading the cookie.
    EXPECT_NE(page.cookie.find("HttpOnly"), std::string::npos);
    EXPECT_EQ(Get("/app.js", std::nullopt, cookie).status, 200u);
    // A browser may attach the cookie to a request that another site started, so a good cookie
    // must not outweigh a foreign origin.
    EXPECT_EQ(Get("/app.js", "http://evil.example", cookie).status, 403u);
    EXPECT_EQ(Get("/app.js", std::nullopt, cookie.substr(0, cookie.size() - 1)).status, 403u);

    // The same for the upgrade to the game's WebSocket.
    EXPECT_EQ(Get("/ws", Origin(), std::nullopt, true).status, 403u);
    EXPECT_EQ(Get("/ws" + token, "http://evil.example", std::nullopt, true).status, 403u);
    // 101 is the status that switches the connection to the WebSocket protocol.
    EXPECT_EQ(Get("/ws", Origin(), cookie, true).status, 101u);
    EXPECT_FALSE(Connect("", Origin()));
    EXPECT_FALSE(Connect(token, "http://evil.example"));
    EXPECT_TRUE(Connect(token, Origin()));
}

TEST_F(WebServerTest, MessagesReachTheGameInTheOrderSent) {
    auto ws = Connect();
    ASSERT_TRUE(ws);
    ws->write(asio::buffer(std::string(R"({"t":"key","key":"w","down":1})")));
    ws->write(asio::buffer(std::string(R"({"t":"touch","id":"5.1","phase":"move","x":1,"y":0})")));
    ws->write(asio::buffer(std::string(R"({"t":"click","id":"9.2"})")));
    // Four events: the join, then the three messages.
    const std::vector<Event> events = Events(4);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, Event::Kind::Joined);
    EXPECT_EQ(events[1].message.kind, WebMessage::Kind::Key);
    EXPECT_EQ(events[2].message.kind, WebMessage::Kind::Touch);
    EXPECT_EQ(events[3].message.id, (engine::ObjectId{9, 2}));
    for (const Event& e : events)
        EXPECT_EQ(e.session, events[0].session);
}

TEST_F(WebServerTest, AMessageOverTheBoundsOrNotUnderstoodClosesWithAReason) {
    // Each case breaks one rule: 4097 bytes is one over the limit, the control message is valid
    // but sent as binary, the third lacks its closing brace, the fourth has an unknown type and
    // the last adds a field to a valid key message. The reason is looked for as a part of the
    // text, so a case may give only a piece of it.
    const struct {
        std::string message;
        bool binary;
        websocket::close_code code;
        const char* reason;
    } cases[] = {
        {std::string(4097, ' '), false, websocket::close_code::too_big,
         "a message of 4097 bytes is over the 4096 allowed"},
        {R"({"t":"control"})", true, websocket::close_code::unknown_data, "not binary"},
        {R"({"t":"key","key":"w")", false, websocket::close_code::bad_payload,
         "bad message: not JSON"},
        {R"({"t":"teleport","to":"exit"})", false, websocket::close_code::bad_payload,
         "bad message: unknown message \"teleport\""},
        {R"({"t":"key","key":"w","down":1,"admin":1})", false, websocket::close_code::bad_payload,
         "unknown field \"admin\""},
    };
    for (const auto& c : cases) {
        auto ws = Connect();
        ASSERT_TRUE(ws);
        ws->write(asio::buffer(std::string(R"({"t":"key","key":"a","down":1})")));
        // This applies to the writes after it, so the valid message above still goes out as text.
        ws->binary(c.binary);
        ws->write(asio::buffer(c.message));
        const websocket::close_reason why = ClosedWith(*ws);
        EXPECT_EQ(why.code, c.code) << c.reason;
        EXPECT_NE(std::string(why.reason.c_str()).find(c.reason), std::string::npos)
            << "closed with \"" << why.reason.c_str() << "\"";
        // The message before it came through; nothing of the refused one did.
        const std::vector<Event> events = Events(3);
        // The join, the key "a" and the leave.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(MessagesIn(events), 1u);
        EXPECT_EQ(events[1].message.name, "a");
        EXPECT_EQ(events[2].kind, Event::Kind::Left);
    }
    // A message too big to buffer at all is not read to its end: the WebSocket layer ends the
    // connection as soon as the frame's header says how long it is.
    auto ws = Connect();
    ASSERT_TRUE(ws);
    beast::error_code ec;
    ws->write(asio::buffer(std::string(1 << 20, ' ')), ec);
    beast::flat_buffer buffer;
    // The write can fail when the server drops the connection midway, or succeed into the socket's
    // buffers and leave the error to the next read. Either one counts.
    if (!ec)
        ws->read(buffer, ec);
    EXPECT_TRUE(ec);
    const std::vector<Event> events = Events(2);
    // A join and a leave with no message between them: nothing of the large one reached the game.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, Event::Kind::Left);
}

TEST_F(WebServerTest, MoreMessagesThanTheRateAllowsCloseTheConnection) {
    const std::string key = R"({"t":"key","key":"w","down":1})";
    // A burst of a second's worth is taken at once; the clock stands still.
    auto ws = Connect();
    ASSERT_TRUE(ws);
    // One more than the 240 that a full bucket holds.
    for (int i = 0; i < 241; ++i)
        ws->write(asio::buffer(key));
    const websocket::close_reason why = ClosedWith(*ws);
    EXPECT_EQ(why.code, websocket::close_code::policy_error);
    EXPECT_EQ(std::string(why.reason.c_str()), "more than 240 messages a second");
    // 242 events are the join, the 240 messages within the limit and the leave. The 241st message
    // closes the connection and is not passed on.
    EXPECT_EQ(MessagesIn(Events(242)), 240u);

    // The bucket fills again with the clock: half a second later, half as many more.
    auto steady = Connect();
    ASSERT_TRUE(steady);
    for (int i = 0; i < 240; ++i)
        steady->write(asio::buffer(key));
    // Gathering these first makes sure the server has counted all 240 before the clock moves.
    // Otherwise part of the refill could fall on a bucket that is still full.
    EXPECT_EQ(MessagesIn(Events(241)), 240u);
    // Half a second at 240 a second gives back 120 messages.
    now_ = now_ + 0.5;
    for (int i = 0; i < 120; ++i)
        steady->write(asio::buffer(key));
    EXPECT_EQ(MessagesIn(Events(120)), 120u);
    // The 121st since the refill finds the bucket empty.
    steady->write(asio::buffer(key));
    EXPECT_EQ(std::string(ClosedWith(*steady).reason.c_str()), "more than 240 messages a second");
}

TEST_F(WebServerTest, APageHearsDeltasOnlyAfterItsFullFrame) {
    auto ws = Connect();
    ASSERT_TRUE(ws);
    // `at` throws if no join came in time, which fails the test instead of reading past the end of
    // an empty vector.
    const int page = Events(1).at(0).session;
    // The page has had no full frame yet, so this delta is dropped for it, not kept for later.
    server_->Broadcast("delta before");
    server_->SendNotice(page, "notice");
    server_->SendFull(page, "full");
    server_->Broadcast("delta after");
    beast::flat_buffer buffer;
    std::vector<std::string> heard;
    // Three reads are enough to show a wrong delivery, because "delta before" would have come
    // first.
    for (int i = 0; i < 3; ++i) {
        ws->read(buffer);
        heard.push_back(beast::buffers_to_string(buffer.data()));
        // A read appends to the buffer, so without this each text would also hold the ones before
        // it.
        buffer.consume(buffer.size());
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"notice", "full", "delta after"}));

    server_->Disconnect(page, "another page took over");
    EXPECT_EQ(std::string(ClosedWith(*ws).reason.c_str()), "another page took over");
}

}  // namespace
}  // namespace mirewind
