#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/WebMessage.h"

namespace mirewind {

// The page server of `mirewind play --web`: HTTP for the built page (the files of one
// folder, nothing else) and a WebSocket at "/ws" for the game, on a thread of its own.
//
// Every request, an upgrade included, must carry the session's token, either as "?token=HEX"
// or as the cookie a request with the right token was given; and a request that says where
// it comes from (Origin) must come from the server's own address. Anything else is refused
// with 403. The WebSocket's messages are bounded in size and rate (WebSession).
//
// The game's thread takes what the pages sent with TakeEvents() and sends frames with
// Broadcast() and Send(); nothing of the game runs on the server's thread.
class WebServer {
  public:
    struct Options {
        // An IP address to listen on (or "localhost"); the loopback unless asked otherwise.
        std::string host = "127.0.0.1";
        int port = 0;                // 0: a free port the system picks
        std::filesystem::path root;  // the built page
        size_t maxMessageBytes = 4096;
        double messagesPerSecond = 240;
        double burst = 240;
        size_t maxQueuedBytes = 16u << 20;
        int maxConnections = 64;
        // Monotonic seconds, for the rate of messages; the steady clock when empty.
        std::function<double()> clock;
    };

    struct Event {
        enum class Kind {
            Joined,     // a page connected: it needs a full frame, then the deltas
            NeedsFull,  // a page fell behind and lost frames: it needs a full frame again
            Left,
            Message,
        };
        Kind kind = Kind::Joined;
        int session = 0;
        WebMessage message;
    };

    explicit WebServer(Options options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Makes the token, listens and starts the thread; false with `error` saying why not.
    bool Start(std::string* error);
    // Closes every page's connection ("the session is over") and joins the thread.
    void Stop();

    int Port() const;
    const std::string& Token() const;
    // "http://HOST:PORT/?token=HEX", the address a person opens.
    std::string Url() const;
    // The address alone, "http://HOST:PORT": the only Origin taken (besides the loopback's
    // other names when the server listens on the loopback).
    std::string Origin() const;

    // What the pages sent since the last call, in the order it came.
    std::vector<Event> TakeEvents();
    // Waits until there is an event or the time is up; whether there is one.
    bool WaitForEvents(std::chrono::milliseconds timeout);

    // This frame's view to every page that is in step.
    void Broadcast(std::string_view frame);
    // A full frame to one page, which puts it in step.
    void SendFull(int session, std::string_view frame);
    // A message of the server's own to one page.
    void SendNotice(int session, std::string_view notice);
    // Closes one page's connection with a reason.
    void Disconnect(int session, std::string_view reason);

    // Pages connected now.
    int Sessions() const;

    // The server's state and its network side, in WebServer.cpp.
    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace mirewind
