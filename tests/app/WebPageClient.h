#pragma once

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <memory>
#include <string>

#include "app/WebServer.h"

namespace mirewind::test {

// A page's side of the game's WebSocket, over the loopback, with Beast's blocking calls.
class WebPageClient {
  public:
    using Socket = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

    // Connects to "/ws" with that query and Origin; nothing when the server refuses.
    static std::unique_ptr<Socket> Connect(boost::asio::io_context& io, const WebServer& server,
                                           const std::string& query, const std::string& origin) {
        namespace http = boost::beast::http;
        auto ws = std::make_unique<Socket>(io);
        ws->next_layer().connect({boost::asio::ip::make_address("127.0.0.1"),
                                  static_cast<unsigned short>(server.Port())});
        ws->set_option(boost::beast::websocket::stream_base::decorator(
            [origin](boost::beast::websocket::request_type& r) {
                r.set(http::field::origin, origin);
            }));
        // A read that waits this long has failed: the test ends instead of hanging.
        const timeval wait{10, 0};
        ::setsockopt(ws->next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        boost::beast::error_code ec;
        ws->handshake("127.0.0.1:" + std::to_string(server.Port()), "/ws" + query, ec);
        return ec ? nullptr : std::move(ws);
    }
    static std::unique_ptr<Socket> Connect(boost::asio::io_context& io, const WebServer& server) {
        return Connect(io, server, "?token=" + server.Token(), server.Origin());
    }

    static void Send(Socket& ws, const std::string& text) {
        ws.text(true);
        ws.write(boost::asio::buffer(text));
    }
    static std::string Read(Socket& ws) {
        boost::beast::flat_buffer buffer;
        ws.read(buffer);
        return boost::beast::buffers_to_string(buffer.data());
    }
    // Reads until a message holding `part` comes; the messages before it are skipped.
    static std::string ReadUntil(Socket& ws, const std::string& part) {
        for (int i = 0; i < 10000; ++i) {
            std::string message = Read(ws);
            if (message.find(part) != std::string::npos)
                return message;
        }
        ADD_FAILURE() << "no message with " << part;
        return "";
    }

    // The close frame the server ends the connection with.
    static boost::beast::websocket::close_reason ClosedWith(Socket& ws) {
        boost::beast::flat_buffer buffer;
        boost::beast::error_code ec;
        while (!ec)
            ws.read(buffer, ec);
        EXPECT_EQ(ec, boost::beast::websocket::error::closed) << ec.message();
        return ws.reason();
    }
};

}  // namespace mirewind::test
