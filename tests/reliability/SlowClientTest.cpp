// Hostile clients of the bundle server (`mirewind serve`, and the server inside `play`): many
// clients that send their request heads a byte at a time or not at all, more connections than
// the server takes, and byte ranges of every shape. Every client is on loopback; the deadlines
// are set small through the server's limits, and every wait is bounded far above them.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/BundleServer.h"
#include "platform/engine/Settings.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t kFileBytes = 17489;
constexpr const char* kTarget = "/bundles/mirewind/Android/stage";
// Far beyond any deadline set here: only a server that stopped answering reaches it.
constexpr auto kPatience = 20s;

// A raw client socket on 127.0.0.1; closed with the object.
class Client {
  public:
    explicit Client(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        connected_ =
            fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~Client() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return connected_; }
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // Whether the server has sent something or closed, without waiting.
    bool Answered() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // Everything until the server closes, or what came within `patience`.
    std::string ReadAll(std::chrono::milliseconds patience = kPatience) {
        std::string out;
        const auto giveUp = Clock::now() + patience;
        char buffer[8192];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return out;
            ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return out;
            out.append(buffer, static_cast<size_t>(n));
        }
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

struct Response {
    std::string status;
    std::string head;
    std::string body;
};

Response Parse(const std::string& raw) {
    Response r;
    const auto end = raw.find("\r\n\r\n");
    r.head = raw.substr(0, end);
    r.status = raw.substr(0, raw.find("\r\n"));
    if (end != std::string::npos)
        r.body = raw.substr(end + 4);
    return r;
}

std::string Header(const Response& r, const std::string& name) {
    const auto at = r.head.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return "";
    const auto from = at + name.size() + 4;
    return r.head.substr(from, r.head.find("\r\n", from) - from);
}

Response Get(int port, const std::string& extraHeaders = "") {
    Client client(port);
    EXPECT_TRUE(client.Connected());
    client.Send(std::string("GET ") + kTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
                "Connection: close\r\n\r\n");
    return Parse(client.ReadAll());
}

class SlowClientTest : public ::testing::Test {
  protected:
    SlowClientTest() {
        root_ =
            fs::temp_directory_path() / ("mirewind-slow-client-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Android");
        file_.resize(kFileBytes);
        for (size_t i = 0; i < file_.size(); ++i)
            file_[i] = static_cast<char>((i * 31 + i / 251) & 0xff);
        std::ofstream(root_ / "Android" / "stage", std::ios::binary) << file_;
    }
    ~SlowClientTest() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    BundleServer::Limits Limits(double headSeconds, int maxConnections) const {
        engine::Settings settings;
        settings.Set("serve.requestHeadTimeout", headSeconds);
        settings.Set("serve.maxConnections", maxConnections);
        return BundleServer::LimitsFrom(settings);
    }

    fs::path root_;
    std::string file_;
};

// Dribblers: a request head begun and then fed one byte every few milliseconds, never ending.
class Dribblers {
  public:
    Dribblers(int port, int count) {
        for (int i = 0; i < count; ++i) {
            clients_.push_back(std::make_unique<Client>(port));
            clients_.back()->Send(std::string("GET ") + kTarget + " HTTP/1.1\r\nHost: x\r\n");
        }
        feeder_ = std::thread([this] {
            while (!stop_) {
                for (auto& client : clients_)
                    client->Send("X");
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~Dribblers() { Stop(); }
    void Stop() {
        stop_ = true;
        if (feeder_.joinable())
            feeder_.join();
    }
    std::vector<std::unique_ptr<Client>>& Clients() { return clients_; }

  private:
    std::vector<std::unique_ptr<Client>> clients_;
    std::atomic<bool> stop_{false};
    std::thread feeder_;
};

// More dribblers than any pool of threads the library would make: an ordinary client is still
// answered in full while every one of them holds its socket.
TEST_F(SlowClientTest, ThreadedAnOrdinaryClientIsAnsweredWhileEightyClientsDribbleTheirHeads) {
    BundleServer server(root_, true, Limits(600, 256));
    ASSERT_TRUE(server.Start(0));
    Dribblers dribblers(server.Port(), 80);
    std::this_thread::sleep_for(100ms);

    for (int round = 0; round < 3; ++round) {
        const Response r = Get(server.Port());
        EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
        EXPECT_TRUE(r.body == file_) << r.body.size() << " bytes";
    }
    int held = 0;
    for (auto& client : dribblers.Clients())
        held += client->Answered() ? 0 : 1;
    EXPECT_EQ(held, 80) << "the dribblers were let go before the ordinary client came";
    dribblers.Stop();
    server.Stop();
}

// A head that has not come whole within the deadline ends the connection: a client that went
// quiet after half its head is answered 408, and one that still dribbles is let go too.
TEST_F(SlowClientTest, AHeadThatIsNotWholeWithinTheDeadlineEndsTheConnection) {
    BundleServer server(root_, true, Limits(0.2, 256));
    ASSERT_TRUE(server.Start(0));
    std::vector<std::unique_ptr<Client>> quiet;
    for (int i = 0; i < 20; ++i) {
        quiet.push_back(std::make_unique<Client>(server.Port()));
        quiet.back()->Send(std::string("GET ") + kTarget + " HTTP/1.1\r\nHo");
    }
    Dribblers dribblers(server.Port(), 40);
    for (auto& client : quiet)
        EXPECT_EQ(Parse(client->ReadAll()).status, "HTTP/1.1 408 Request Timeout");
    int letGo = 0;
    const auto giveUp = Clock::now() + kPatience;
    for (auto& client : dribblers.Clients()) {
        while (!client->Answered() && Clock::now() < giveUp)
            std::this_thread::sleep_for(10ms);
        letGo += client->Answered() ? 1 : 0;
    }
    EXPECT_EQ(letGo, 40);
    dribblers.Stop();
    EXPECT_EQ(Get(server.Port()).status, "HTTP/1.1 200 OK");
}

// Past the cap a connection is turned away at once instead of queueing behind the others; once
// one of them goes, the next client is answered.
TEST_F(SlowClientTest, ThreadedConnectionsPastTheCapAreTurnedAwayAtOnce) {
    BundleServer server(root_, true, Limits(600, 8));
    ASSERT_TRUE(server.Start(0));
    std::vector<std::unique_ptr<Client>> holders;
    for (int i = 0; i < 8; ++i) {
        holders.push_back(std::make_unique<Client>(server.Port()));
        holders.back()->Send("GET / HTTP/1.1\r\n");
    }
    Client refused(server.Port());
    EXPECT_EQ(Parse(refused.ReadAll()).status, "HTTP/1.1 503 Service Unavailable");

    holders.pop_back();
    std::string status;
    const auto giveUp = Clock::now() + kPatience;
    while (status != "HTTP/1.1 200 OK" && Clock::now() < giveUp) {
        status = Get(server.Port()).status;
        if (status != "HTTP/1.1 200 OK")
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(status, "HTTP/1.1 200 OK");
    for (auto& holder : holders)
        EXPECT_FALSE(holder->Answered());
}

// Byte ranges of every shape on a file of 17,489 bytes: what is answered is a part of the file
// that is there, with a length that is the length of what follows; a range that starts at or
// past the end is 416 with the file's size. Ranges the library cannot read (a number past 63
// bits, a last byte before the first, another unit) it answers 416 itself, without a size;
// several ranges are answered with the whole file.
TEST_F(SlowClientTest, ByteRangesAreAnsweredWithinTheFileOrRefused) {
    BundleServer server(root_, true);
    ASSERT_TRUE(server.Start(0));
    enum class Answer { Part, Whole, Refused, Unreadable };
    struct Case {
        const char* range;
        Answer answer;
        size_t first = 0;  // of the part answered
        size_t last = 0;
    };
    const Case cases[] = {
        {"bytes=999999-", Answer::Refused},
        {"bytes=17489-", Answer::Refused},
        {"bytes=17489-17500", Answer::Refused},
        {"bytes=9223372036854775807-", Answer::Refused},
        {"bytes=-0", Answer::Refused},
        {"bytes=17488-", Answer::Part, 17488, 17488},
        {"bytes=0-", Answer::Part, 0, 17488},
        {"bytes=100-199", Answer::Part, 100, 199},
        {"bytes=0-999999", Answer::Part, 0, 17488},
        {"bytes=17000-9223372036854775807", Answer::Part, 17000, 17488},
        {"bytes=-100", Answer::Part, 17389, 17488},
        {"bytes=-999999", Answer::Part, 0, 17488},
        {"bytes=0-1,5-6", Answer::Whole},
        {"bytes=0-0,-1", Answer::Whole},
        {"bytes=1-2,999999-", Answer::Whole},
        {"bytes=99999999999999999999999-", Answer::Unreadable},
        {"bytes=17000-99999999999999999999999", Answer::Unreadable},
        {"bytes=5-2", Answer::Unreadable},
        {"bytes=abc", Answer::Unreadable},
        {"bytes=", Answer::Unreadable},
        {"lines=0-5", Answer::Unreadable},
    };
    const std::string size = std::to_string(kFileBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const Response r = Get(server.Port(), std::string("Range: ") + c.range + "\r\n");
        EXPECT_EQ(Header(r, "Content-Length"), std::to_string(r.body.size()));
        switch (c.answer) {
            case Answer::Part:
                EXPECT_EQ(r.status, "HTTP/1.1 206 Partial Content");
                EXPECT_EQ(Header(r, "Content-Range"), "bytes " + std::to_string(c.first) + "-" +
                                                          std::to_string(c.last) + "/" + size);
                EXPECT_TRUE(r.body == file_.substr(c.first, c.last - c.first + 1))
                    << r.body.size() << " bytes";
                break;
            case Answer::Whole:
                EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
                EXPECT_TRUE(r.body == file_) << r.body.size() << " bytes";
                break;
            case Answer::Refused:
            case Answer::Unreadable:
                EXPECT_EQ(r.status, "HTTP/1.1 416 Range Not Satisfiable");
                EXPECT_EQ(Header(r, "Content-Range"),
                          c.answer == Answer::Refused ? "bytes */" + size : "");
                EXPECT_EQ(r.body, "");
                break;
        }
    }
}

}  // namespace
}  // namespace mirewind
