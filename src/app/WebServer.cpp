/*
 * Serves the page's files over HTTP and carries messages and frames over WebSockets, on one
 * network thread of its own. A connection is read request by request; each must pass the origin
 * and token checks before it gets a file or becomes a session. What sessions report is queued
 * under a mutex for the game's thread, which collects it with TakeEvents. In the other direction,
 * sends and disconnects are posted to the network thread, so the session map is touched there
 * alone and needs no lock. Start sets up all that this thread reads before launching it, and Stop
 * joins it.
 */
#include "app/WebServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "app/WebSession.h"
#include "app/WebToken.h"

namespace mirewind {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr std::string_view kWebSocketPath = "/ws";
// Counted from the start of a read, so it also ends a kept-alive connection on which no further
// request comes.
constexpr auto kWebServerRequestTimeout = std::chrono::seconds(30);
// A longer header fails the read, and the connection is shut without an answer.
constexpr size_t kWebServerMaxHeader = 16 * 1024;

// Answer tells the browser not to guess types, so a new kind of page file needs its own case here.
// The match is exact: ".HTML" would go out as plain bytes.
std::string_view ContentType(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".html")
        return "text/html; charset=utf-8";
    if (extension == ".js")
        return "text/javascript; charset=utf-8";
    if (extension == ".css")
        return "text/css; charset=utf-8";
    if (extension == ".wav")
        return "audio/wav";
    if (extension == ".png")
        return "image/png";
    if (extension == ".svg")
        return "image/svg+xml";
    if (extension == ".json" || extension == ".map")
        return "application/json";
    return "application/octet-stream";
}

// The value of `name` in a list of name=value pairs split by `separator`: a query
// ("a=1&token=ab") or a Cookie header ("a=1; b=2", where spaces lead the pairs).
std::optional<std::string_view> PairValue(std::string_view list, char separator,
                                          std::string_view name) {
    // For "token" in "a=1&token=ab", the pair "a=1" does not match and is cut off with its
    // separator; "token=ab" then gives "ab". The first match wins, a pair without "=" is passed
    // over, and "token=" gives an empty value rather than nothing. The result points into `list`,
    // and percent escapes are not decoded.
    while (!list.empty()) {
        const size_t end = list.find(separator);
        std::string_view pair = list.substr(0, end);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name)
            return pair.substr(eq + 1);
        if (end == std::string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// Beast of this Boost speaks its own string_view.
std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
}

bool IsLoopback(const asio::ip::address& address) {
    return address.is_loopback();
}

std::string HostForUrl(const asio::ip::address& address) {
    // An IPv6 address needs brackets in a URL, or its colons would run into the one before the
    // port.
    return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

}  // namespace

// Fields are shared by rule: those Start fills are not changed once the thread runs, `sessions`
// and `nextSession` belong to the network thread, the counters are atomic, and only `events` needs
// the mutex.
struct WebServer::Impl : WebSessionHost {
    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    // The 1 tells Asio that a single thread runs this context; running it from a second one would
    // break that promise.
    asio::io_context io{1};
    std::optional<tcp::acceptor> acceptor;
    std::thread thread;
    std::optional<WebToken> token;
    std::string host;  // as written in the page's address
    int port = 0;
    asio::ip::address address;
    std::vector<std::string> origins;
    std::map<std::string, std::filesystem::path> files;  // request path -> file
    std::string cookieName;

    // The network thread's own.
    std::map<int, std::weak_ptr<WebSession>> sessions;
    // Starts at 1 because WebPlay uses 0 for nobody and -1 for the autopilot as controllers.
    int nextSession = 1;
    // HTTP connections alive now; `joined` counts the sessions. StartHttp adds the two up against
    // the limit.
    std::atomic<int> open{0};
    std::atomic<int> joined{0};

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Event> events;

    void Push(Event event) {
        {
            std::lock_guard lock(mutex);
            events.push_back(std::move(event));
        }
        // Notified after the lock is released, so the woken thread does not run straight into it.
        arrived.notify_all();
    }

    void Joined(WebSession& session) override {
        // A weak pointer: the map does not keep a session alive, so whoever uses an entry must
        // lock it and allow for null.
        sessions[session.Id()] = session.weak_from_this();
        ++joined;
        Push({Event::Kind::Joined, session.Id(), {}});
    }
    void NeedsFull(int session) override { Push({Event::Kind::NeedsFull, session, {}}); }
    void Received(int session, WebMessage message) override {
        Push({Event::Kind::Message, session, std::move(message)});
    }
    // Its event queues behind the messages the session already delivered, so the game handles
    // those first. The count goes down unchecked, so a session must have reported Joined before
    // and may report Closed only once.
    void Closed(int session) override {
        sessions.erase(session);
        --joined;
        Push({Event::Kind::Left, session, {}});
    }
    double Now() override {
        // A clock from the options replaces the real one. The steady clock otherwise used does not
        // jump when the system time is set.
        if (options.clock)
            return options.clock();
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The page's own files, found once: a request names one of them or nothing.
    void IndexFiles() {
        // Errors from opening or advancing the walk end it instead of throwing; files found up to
        // then stay listed.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(options.root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // Links are left out, so a link inside the page's folder cannot make a file elsewhere
            // available.
            if (!it->is_regular_file() || it->is_symlink())
                continue;
            // The key is the path under the root with forward slashes, so assets/a.js is served as
            // "/assets/a.js". Requests are looked up by exact key, so a path with ".." in it
            // matches nothing.
            const auto relative = it->path().lexically_relative(options.root).generic_string();
            files["/" + relative] = it->path();
        }
        if (auto index = files.find("/index.html"); index != files.end())
            files["/"] = index->second;
    }

    // Whether a request names the token: in its query, or in the cookie given for it.
    template <class Request>
    bool HasToken(const Request& request, std::string_view query) const {
        // A wrong token in the query is not final: the cookie is still tried.
        if (auto given = PairValue(query, '&', "token"); given && token->Matches(*given))
            return true;
        const auto cookie = request.find(http::field::cookie);
        if (cookie == request.end())
            return false;
        const auto given = PairValue(View(cookie->value()), ';', cookieName);
        return given && token->Matches(*given);
    }

    // Whether the Origin, when there is one, is this server's own address.
    template <class Request>
    bool OriginAllowed(const Request& request) const {
        const auto origin = request.find(http::field::origin);
        // Browsers leave the header out when an address is simply opened, so its absence has to
        // pass; the token is still required.
        if (origin == request.end())
            return true;
        const std::string_view given = View(origin->value());
        if (std::find(origins.begin(), origins.end(), given) != origins.end())
            return true;
        if (!address.is_unspecified())
            return false;
        // Listening on every address: the page's own address is the one it was reached at,
        // taken only when that is a number, never a name a stranger's domain could point here.
        const auto hostHeader = request.find(http::field::host);
        if (hostHeader == request.end() || given != "http://" + std::string(hostHeader->value()))
            return false;
        std::string name(hostHeader->value());
        // Searched from the end because an IPv6 address has colons of its own: "[::1]:8080" splits
        // into "[::1]" and "8080", and the brackets come off before the address is parsed.
        const size_t colon = name.rfind(':');
        if (colon == std::string::npos || name.substr(colon + 1) != std::to_string(port))
            return false;
        name.resize(colon);
        if (name.size() > 2 && name.front() == '[' && name.back() == ']')
            name = name.substr(1, name.size() - 2);
        beast::error_code ec;
        // Parses numbers only and looks nothing up, so a host name sets the error and is refused.
        asio::ip::make_address(name, ec);
        return !ec;
    }

    void Accept();
    void StartHttp(tcp::socket socket);
    void StartSession(beast::tcp_stream stream, const http::request<http::empty_body>& request);
    // Null when the session has closed or its object is gone. For the network thread only, like
    // the map it reads.
    std::shared_ptr<WebSession> Find(int session) {
        auto it = sessions.find(session);
        return it == sessions.end() ? nullptr : it->second.lock();
    }
};

namespace {

// One HTTP connection: requests one after another, until it is upgraded to a WebSocket,
// refused, or closed.
class WebHttpConnection : public std::enable_shared_from_this<WebHttpConnection> {
  public:
    WebHttpConnection(tcp::socket socket, WebServer::Impl& server)
        : stream_(std::move(socket)), server_(server) {
        // Counted by the object's lifetime, so every way a connection can end takes it off again.
        ++server_.open;
    }
    ~WebHttpConnection() { --server_.open; }

    void Read() {
        // A parser reads one message only, so each request gets a new one. This ends the previous
        // request, along with any views into it.
        parser_.emplace();
        parser_->header_limit(kWebServerMaxHeader);
        // Only GET and HEAD are answered with files, so a request that carries a body already
        // fails while being read.
        parser_->body_limit(0);
        stream_.expires_after(kWebServerRequestTimeout);
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->Handle(ec); });
    }

  private:
    void Handle(beast::error_code ec) {
        // Covers a timeout, a closed peer and a malformed or oversized request alike; none of them
        // gets an answer.
        if (ec) {
            Shut();
            return;
        }
        const http::request<http::empty_body>& request = parser_->get();
        const std::string_view target = View(request.target());
        const size_t question = target.find('?');
        // "/index.html?token=ab" gives the path "/index.html" and the query "token=ab"; without a
        // "?" the whole target is the path. The query is a view into the request, valid until the
        // next Read.
        const std::string path(target.substr(0, question));
        const std::string_view query =
            question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
        // Checked before the token, so a request from a foreign page is refused even if the
        // browser attached a valid cookie.
        if (!server_.OriginAllowed(request)) {
            Answer(http::status::forbidden, "refused: the request comes from another site\n");
            return;
        }
        // Found separately from HasToken because only a token in the address leads to a new
        // cookie; a request that already came with the cookie is not sent it again.
        const bool tokenInQuery =
            server_.token->Matches(PairValue(query, '&', "token").value_or(""));
        if (!server_.HasToken(request, query)) {
            Answer(http::status::forbidden,
                   "refused: open the address with its token, as the session printed it\n");
            return;
        }
        // Placed after both checks on purpose: browsers let a page of any site open a WebSocket
        // here, so the Origin check is what turns those away.
        if (websocket::is_upgrade(request)) {
            if (path != kWebSocketPath) {
                Answer(http::status::not_found, "no WebSocket here\n");
                return;
            }
            // The stream moves to the session. Nothing may be read or written here afterwards, and
            // this connection ends once the handler returns.
            server_.StartSession(std::move(stream_), request);
            return;
        }
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            Answer(http::status::method_not_allowed, "only GET and HEAD\n");
            return;
        }
        const auto file = server_.files.find(path);
        std::string body;
        if (file != server_.files.end()) {
            // Read anew for each request, so changed contents show at once, while a file added
            // after Start is not in the index and is not found.
            std::ifstream in(file->second, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            body = bytes.str();
        }
        if (file == server_.files.end()) {
            Answer(http::status::not_found, "not found\n");
            return;
        }
        Answer(http::status::ok, std::move(body), ContentType(file->second), tokenInQuery);
    }

    void Answer(http::status status, std::string body,
                std::string_view type = "text/plain; charset=utf-8", bool setCookie = false) {
        const http::request<http::empty_body>& request = parser_->get();
        // Shared, because the write goes on after this method returns; the completion handler
        // keeps the response alive until then. 11 stands for HTTP/1.1.
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        response->set(http::field::server, "mirewind");
        response->set(http::field::content_type, beast::string_view(type.data(), type.size()));
        response->set(http::field::cache_control, "no-store");
        response->set("X-Content-Type-Options", "nosniff");
        response->set("Content-Security-Policy",
                      "default-src 'self'; connect-src 'self'; img-src 'self' data:; "
                      "frame-ancestors 'none'");
        // HttpOnly hides the cookie from scripts, and SameSite=Strict keeps the browser from
        // attaching it to requests that other sites start. With it, the page's own files and its
        // WebSocket need no token in their addresses.
        if (setCookie)
            response->set(http::field::set_cookie,
                          fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict",
                                      server_.cookieName, server_.token->Hex()));
        const bool ok = status == http::status::ok;
        // Anything but a 200 also ends the connection, whatever the client asked for.
        response->keep_alive(ok && request.keep_alive());
        response->body() = std::move(body);
        // Sets Content-Length from the body, so it must run before HEAD empties it: a HEAD request
        // then reports the length that GET would send.
        response->prepare_payload();
        if (request.method() == http::verb::head)
            response->body().clear();
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response](beast::error_code ec, size_t) {
                              if (ec || !response->keep_alive())
                                  self->Shut();
                              else
                                  self->Read();
                          });
    }

    void Shut() {
        // The peer may have gone already, so a failure here does not matter. The socket itself
        // closes with the connection object.
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    }

    beast::tcp_stream stream_;
    WebServer::Impl& server_;
    // Kept across requests: it may already hold the first bytes of the next one.
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
};

}  // namespace

void WebServer::Impl::Accept() {
    acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
        // Closing the acceptor in Stop ends the chain here. After any other error the next accept
        // is still started, so one failed connection does not end the service.
        if (ec == asio::error::operation_aborted || !acceptor->is_open())
            return;
        if (!ec)
            StartHttp(std::move(socket));
        Accept();
    });
}

void WebServer::Impl::StartHttp(tcp::socket socket) {
    // With a limit of 8, five HTTP connections and three sessions leave no room, and the next
    // socket is closed without an answer.
    if (open.load() + joined.load() >= options.maxConnections) {
        beast::error_code ignored;
        socket.close(ignored);
        return;
    }
    // Frames and answers are small and wanted at once: no waiting to fill a segment.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<WebHttpConnection>(std::move(socket), *this)->Read();
}

void WebServer::Impl::StartSession(beast::tcp_stream stream,
                                   const http::request<http::empty_body>& request) {
    WebSession::Limits limits;
    limits.maxMessageBytes = options.maxMessageBytes;
    limits.messagesPerSecond = options.messagesPerSecond;
    limits.burst = options.burst;
    limits.maxQueuedBytes = options.maxQueuedBytes;
    // Ids only go up and are not reused, so a late send to a page that has left cannot reach
    // another one.
    auto session = std::make_shared<WebSession>(nextSession++, std::move(stream), *this, limits);
    session->Accept(request);
}

WebServer::WebServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

WebServer::~WebServer() {
    Stop();
}

bool WebServer::Start(std::string* error) {
    Impl& s = *impl_;
    // Leaves the reason only if the caller wants it, and returns false so that each failing step
    // can end with a single return.
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    s.token = WebToken::Generate();
    if (!s.token)
        return fail("no random bytes for the token");
    beast::error_code ec;
    // "localhost" is taken as the IPv4 loopback without a lookup; any other host must be a numeric
    // address.
    s.address = s.options.host == "localhost" ? asio::ip::make_address("127.0.0.1")
                                              : asio::ip::make_address(s.options.host, ec);
    if (ec)
        return fail(fmt::format("\"{}\" is not an IP address", s.options.host));
    if (!std::filesystem::is_regular_file(s.options.root / "index.html"))
        return fail("no built page in " + s.options.root.string() +
                    " (build the mirewind_web target)");
    s.IndexFiles();
    const tcp::endpoint endpoint(s.address, static_cast<unsigned short>(s.options.port));
    s.acceptor.emplace(s.io);
    s.acceptor->open(endpoint.protocol(), ec);
    // Each step runs only if the one before it worked, so `ec` keeps the first failure for the
    // message. Reusing the address lets a new session take a port whose old connections are still
    // winding down.
    if (!ec)
        s.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        s.acceptor->bind(endpoint, ec);
    if (!ec)
        s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        return fail(fmt::format("cannot listen on {}:{}: {}", s.options.host, s.options.port,
                                ec.message()));
    // Read back from the socket, because with port 0 the system picks one.
    s.port = s.acceptor->local_endpoint().port();
    // Browsers do not keep cookies apart by port, so without the port in the name two sessions on
    // one host would overwrite each other's token.
    s.cookieName = fmt::format("mirewind_token_{}", s.port);
    // "Every address" is not one a browser can open, so the loopback stands in for it in the
    // printed address.
    s.host = s.address.is_unspecified() ? "127.0.0.1" : HostForUrl(s.address);
    s.origins = {fmt::format("http://{}:{}", s.host, s.port)};
    if (IsLoopback(s.address) || s.address.is_unspecified()) {
        // The same server can be opened under each of these names, and the browser sends the one
        // that was typed. A repeated entry changes nothing in the search.
        for (const char* alias : {"127.0.0.1", "localhost", "[::1]"})
            s.origins.push_back(fmt::format("http://{}:{}", alias, s.port));
    }
    // Must come before the thread starts: io.run() returns as soon as there is no work, and the
    // pending accept is what keeps it going.
    s.Accept();
    s.thread = std::thread([&s] { s.io.run(); });
    return true;
}

void WebServer::Stop() {
    Impl& s = *impl_;
    // True when Start failed or never ran, and after an earlier Stop, so calling it again does
    // nothing.
    if (!s.thread.joinable())
        return;
    // Posted because the acceptor and the sessions belong to the network thread.
    asio::post(s.io, [&s] {
        beast::error_code ignored;
        s.acceptor->close(ignored);
        for (auto& [id, weak] : s.sessions) {
            if (auto session = weak.lock())
                session->Close(websocket::close_code::going_away, "the session is over");
        }
    });
    // The pages are given a moment to hear why.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // The count falls as sessions report Closed. After half a second the rest are cut off, so a
    // page that does not respond cannot hold up the exit.
    while (s.joined.load() > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Handlers still queued are not run. Once the thread is joined, nothing else uses this
    // object's state.
    s.io.stop();
    s.thread.join();
}

int WebServer::Port() const {
    return impl_->port;
}

const std::string& WebServer::Token() const {
    // Static, so the reference returned before Start has made a token stays valid.
    static const std::string none;
    return impl_->token ? impl_->token->Hex() : none;
}

std::string WebServer::Origin() const {
    return fmt::format("http://{}:{}", impl_->host, impl_->port);
}

std::string WebServer::Url() const {
    return Origin() + "/?token=" + Token();
}

std::vector<WebServer::Event> WebServer::TakeEvents() {
    std::lock_guard lock(impl_->mutex);
    std::vector<Event> out;
    // The swap keeps the lock short and leaves an empty queue; the events come out in the order
    // they arrived.
    out.swap(impl_->events);
    return out;
}

bool WebServer::WaitForEvents(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    // The condition is checked before sleeping and after each wake, so events already queued
    // return at once and a stray wake does not count. False means the time ran out; the events
    // stay queued for TakeEvents.
    return impl_->arrived.wait_for(lock, timeout, [&] { return !impl_->events.empty(); });
}

void WebServer::Broadcast(std::string_view frame) {
    // Copied because the caller's view may change before the network thread gets to it. All
    // sessions share this one copy, so it must stay unmodified.
    auto bytes = std::make_shared<const std::string>(frame);
    asio::post(impl_->io, [this, bytes] {
        for (auto& [id, weak] : impl_->sessions) {
            if (auto session = weak.lock())
                session->SendFrame(bytes, false);
        }
    });
}

void WebServer::SendFull(int session, std::string_view frame) {
    auto bytes = std::make_shared<const std::string>(frame);
    // Posted work runs in the order it was posted, so a full view is handed to the session before
    // any frame broadcast after it.
    asio::post(impl_->io, [this, session, bytes] {
        if (auto found = impl_->Find(session))
            found->SendFrame(bytes, true);
    });
}

void WebServer::SendNotice(int session, std::string_view notice) {
    auto bytes = std::make_shared<const std::string>(notice);
    asio::post(impl_->io, [this, session, bytes] {
        if (auto found = impl_->Find(session))
            found->SendNotice(bytes);
    });
}

void WebServer::Disconnect(int session, std::string_view reason) {
    // The reason is copied into the handler, since the caller's text may be gone by the time it
    // runs. A session that has already closed is passed over.
    asio::post(impl_->io, [this, session, why = std::string(reason)] {
        if (auto found = impl_->Find(session))
            found->Close(websocket::close_code::policy_error, why);
    });
}

int WebServer::Sessions() const {
    return impl_->joined.load();
}

}  // namespace mirewind
