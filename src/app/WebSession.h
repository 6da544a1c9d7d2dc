#pragma once

// Included only by the page server's own sources (WebServer.cpp, WebSession.cpp): it brings in
// Boost.Beast, which nothing else of the program should parse.

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "app/TokenBucket.h"
#include "app/WebMessage.h"

namespace mirewind {

class WebSession;

// What a session tells the server it belongs to, on the server's network thread.
class WebSessionHost {
  public:
    virtual ~WebSessionHost() = default;
    virtual void Joined(WebSession& session) = 0;
    // The page fell so far behind that what was queued for it was dropped: it needs a full
    // frame before any further delta.
    virtual void NeedsFull(int session) = 0;
    virtual void Received(int session, WebMessage message) = 0;
    virtual void Closed(int session) = 0;
    // Monotonic seconds, for the rate of messages.
    virtual double Now() = 0;
};

// One page's WebSocket. It reads the page's messages one at a time: a message over the size
// bound, a binary one, one over the rate or one that does not parse closes the connection
// with a close reason that says which (and nothing of it reaches the game). It writes what
// the server sends it in order; view deltas are sent only once it has had a full frame.
class WebSession : public std::enable_shared_from_this<WebSession> {
  public:
    struct Limits {
        size_t maxMessageBytes = 4096;
        double messagesPerSecond = 240;
        double burst = 240;
        // Bytes queued for the page beyond which its queued frames are dropped and it is sent
        // a full frame again.
        size_t maxQueuedBytes = 16u << 20;
    };
    // Frames bigger than this are not even buffered: Beast closes the connection itself.
    static constexpr size_t kHardMessageLimit = 64 * 1024;

    WebSession(int id, boost::beast::tcp_stream stream, WebSessionHost& host, Limits limits);

    template <class Body>
    void Accept(const boost::beast::http::request<Body>& request) {
        Configure();
        ws_.async_accept(request, [self = shared_from_this()](boost::beast::error_code ec) {
            self->Accepted(ec);
        });
    }

    int Id() const { return id_; }
    bool InSync() const { return inSync_; }
    // A view frame: a delta is sent only once the page is in step; `full` puts it in step.
    void SendFrame(std::shared_ptr<const std::string> frame, bool full);
    // A message of the server's own (the page's role, an answer to a "seq").
    void SendNotice(std::shared_ptr<const std::string> notice);
    void Close(boost::beast::websocket::close_code code, const std::string& reason);

  private:
    struct Outgoing {
        std::shared_ptr<const std::string> bytes;
        bool frame = false;
    };

    void Configure();
    void Accepted(boost::beast::error_code ec);
    void Read();
    void HandleRead(boost::beast::error_code ec);
    void Queue(Outgoing outgoing);
    void Write();
    void Finished();

    int id_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    WebSessionHost& host_;
    Limits limits_;
    TokenBucket bucket_;
    boost::beast::flat_buffer buffer_;
    std::deque<Outgoing> queue_;
    size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool inSync_ = false;
    bool joined_ = false;
    bool closing_ = false;
    bool finished_ = false;
};

}  // namespace mirewind
