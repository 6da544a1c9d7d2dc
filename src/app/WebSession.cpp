/*
 * Drives one page's WebSocket through chained asynchronous handlers. After the handshake the host
 * is told of the page and one read is armed; each accepted message goes to the host and arms the
 * next. Outgoing messages wait in a queue drained by one write at a time, each completion starting
 * the next. Reading, writing and closing share the closing_ and finished_ flags, which stop new
 * work, and the end is reported to the host once.
 */
#include "app/WebSession.h"

#include <fmt/format.h>

namespace mirewind {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

WebSession::WebSession(int id, beast::tcp_stream stream, WebSessionHost& host, Limits limits)
    : id_(id),
      ws_(std::move(stream)),
      host_(host),
      limits_(limits),
      bucket_(limits.messagesPerSecond, limits.burst, host.Now()) {}

void WebSession::Configure() {
    // The WebSocket layer keeps its own timeouts, so the TCP stream's timer must be off or the two
    // would interfere.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // The limit lies above maxMessageBytes so that HandleRead can refuse with a reason: by default
    // Beast stops at 65536, and a message of 5000 bytes still arrives whole.
    ws_.read_message_max(std::max(kHardMessageLimit, limits_.maxMessageBytes + 1));
    ws_.auto_fragment(false);
}

void WebSession::Accepted(beast::error_code ec) {
    if (ec) {
        Finished();
        return;
    }
    // Set before the host hears of the page, since Queue drops whatever is sent while joined_ is
    // false.
    joined_ = true;
    host_.Joined(*this);
    Read();
}

void WebSession::Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
        self->HandleRead(ec);
    });
}

void WebSession::HandleRead(beast::error_code ec) {
    if (ec) {
        Finished();
        return;
    }
    if (closing_)
        return;
    const size_t size = buffer_.size();
    if (size > limits_.maxMessageBytes) {
        Close(websocket::close_code::too_big,
              fmt::format("a message of {} bytes is over the {} allowed", size,
                          limits_.maxMessageBytes));
        return;
    }
    if (!ws_.got_text()) {
        Close(websocket::close_code::unknown_data, "messages are JSON text, not binary");
        return;
    }
    if (!bucket_.Take(host_.Now())) {
        Close(websocket::close_code::policy_error,
              fmt::format("more than {:g} messages a second", limits_.messagesPerSecond));
        return;
    }
    // The text is a view into buffer_, so the bytes may be consumed only after parsing.
    const auto data = buffer_.cdata();
    const std::string_view text(static_cast<const char*>(data.data()), data.size());
    std::string reason;
    std::optional<WebMessage> message = WebMessage::Parse(text, &reason);
    buffer_.consume(size);
    if (!message) {
        Close(websocket::close_code::bad_payload, "bad message: " + reason);
        return;
    }
    host_.Received(id_, std::move(*message));
    Read();
}

void WebSession::SendFrame(std::shared_ptr<const std::string> frame, bool full) {
    if (!full && !inSync_)
        return;
    // Set before Queue, which may clear it again when this frame overflows the queue.
    inSync_ = true;
    Queue({std::move(frame), true});
}

void WebSession::SendNotice(std::shared_ptr<const std::string> notice) {
    Queue({std::move(notice), false});
}

void WebSession::Queue(Outgoing outgoing) {
    if (closing_ || finished_ || !joined_)
        return;
    queuedBytes_ += outgoing.bytes->size();
    queue_.push_back(std::move(outgoing));
    // With a limit of 16 and sizes 10 (being written), 5 and 3, the total of 18 drops the last two
    // frames and leaves 10. Notices survive. Clearing inSync_ holds back deltas and keeps
    // NeedsFull from repeating until a full frame is sent.
    if (queuedBytes_ > limits_.maxQueuedBytes && inSync_) {
        // The one being written stays; every other frame goes, and the page starts again
        // from a full frame.
        std::deque<Outgoing> kept;
        size_t keptBytes = 0;
        for (size_t i = 0; i < queue_.size(); ++i) {
            if ((i == 0 && writing_) || !queue_[i].frame) {
                keptBytes += queue_[i].bytes->size();
                kept.push_back(std::move(queue_[i]));
            }
        }
        queue_ = std::move(kept);
        queuedBytes_ = keptBytes;
        inSync_ = false;
        host_.NeedsFull(id_);
    }
    if (!writing_)
        Write();
}

void WebSession::Write() {
    if (queue_.empty() || closing_) {
        writing_ = false;
        return;
    }
    writing_ = true;
    ws_.text(true);
    // The buffer only points at the front string, so that entry stays queued until the handler
    // runs.
    ws_.async_write(boost::asio::buffer(*queue_.front().bytes),
                    [self = shared_from_this()](beast::error_code ec, size_t) {
                        if (ec) {
                            self->writing_ = false;
                            self->Finished();
                            return;
                        }
                        self->queuedBytes_ -= self->queue_.front().bytes->size();
                        self->queue_.pop_front();
                        self->Write();
                    });
}

void WebSession::Close(websocket::close_code code, const std::string& reason) {
    if (closing_ || finished_)
        return;
    closing_ = true;
    websocket::close_reason why(code);
    // A close frame carries at most 123 bytes of reason.
    why.reason = reason.substr(0, 123);
    ws_.async_close(why, [self = shared_from_this()](beast::error_code) { self->Finished(); });
}

// Both a failed read or write and the close handler can end here; only the first counts, and a
// page that never joined is not reported.
void WebSession::Finished() {
    if (finished_)
        return;
    finished_ = true;
    if (joined_)
        host_.Closed(id_);
}

}  // namespace mirewind
