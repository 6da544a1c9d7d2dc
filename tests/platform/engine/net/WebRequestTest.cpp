/*
 * Takes the download client from request to result against local servers: one that serves a
 * temporary folder for whole files, and one that breaks its replies on purpose. A test creates its
 * requests, steps a runtime until they are done, sleeping on the sockets between frames, and reads
 * status, error, progress and data from the request, which may outlive the runtime. The limits are
 * handed over when the runtime is built, so a test that needs other limits has a fixture of its
 * own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/BundleServer.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/net/FaultServer.h"
#include "platform/engine/net/WebRequest.h"
#include "platform/engine/net/WebRequestService.h"

namespace mirewind::engine {
namespace {

using test::FaultServer;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Fault = FaultServer::Fault;

// Short limits so the timeout cases end quickly; the frames are driven by RunUntilDone, which
// sleeps on the sockets between frames and gives up after a frame cap far beyond any of them.
Settings NetSettings() {
    Settings s = test::TestSettings();
    s.Set("net.connectTimeout", 2);
    s.Set("net.idleTimeout", 1);
    // The tests below count on these two bounds: /hop/3 is the longest chain that still arrives,
    // and the size errors name 1048576 bytes, which is 1024 * 1024.
    s.Set("net.maxRedirects", 3);
    s.Set("net.maxBodyBytes", 1024 * 1024);
    return s;
}

class WebRequestTest : public ::testing::Test {
  protected:
    // The settings are a parameter so that a derived fixture can bring other limits; the tests of
    // this fixture use the default.
    explicit WebRequestTest(Settings settings = NetSettings())
        : runtime_(std::make_unique<Runtime>(std::move(settings))) {}

    // False means that the frame cap was reached with the request still under way.
    bool RunUntilDone(const WebRequest& request, int frameCap = 3000) {
        auto& service = runtime_->Service<WebRequestService>();
        for (int frame = 0; frame < frameCap && !request.IsDone(); ++frame) {
            runtime_->Step();
            // Asked again after the step, so that a request which ended in it does not cost one
            // more wait on sockets with nothing left to report.
            if (!request.IsDone())
                service.WaitForActivity(20);
        }
        return request.IsDone();
    }

    // gtest's ASSERT macros need a function that returns void, so a request that did not finish is
    // reported here and still returned to the caller.
    std::shared_ptr<WebRequest> Fetch(const std::string& url) {
        auto request = WebRequest::Get(url);
        EXPECT_TRUE(RunUntilDone(*request)) << url;
        return request;
    }

    // Held by pointer so that a test can end the run while it still holds a request.
    std::unique_ptr<Runtime> runtime_;
};

// The same size gives the same bytes, so a test can build the expected body again. i * 131 alone
// would repeat every 256 bytes; i / 7 adds 36 or 37 over that distance, so a lost block of 256
// shows.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return bytes;
}

// A served folder with its platform folder, gone with the test.
class BundleFolder {
  public:
    BundleFolder() {
        static int counter = 0;
        // The pid keeps apart test processes that run at the same time, and the counter keeps
        // apart the folders of one process.
        root_ =
            std::filesystem::temp_directory_path() /
            ("mirewind-net-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Android");
    }
    ~BundleFolder() {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the process; a folder that cannot be removed stays behind.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& Root() const { return root_; }
    // Creates no folders: the parent must exist, which holds for the root and for Android.
    void Write(const std::string& relative, const std::string& bytes) const {
        std::ofstream(root_ / relative, std::ios::binary) << bytes;
    }

  private:
    std::filesystem::path root_;
};

TEST_F(WebRequestTest, DownloadsAFileFromTheBundleServerBetweenFrames) {
    BundleFolder folder;
    // 786432 + 17 = 786449 bytes, which stays under the bound of 1048576 that NetSettings sets.
    const std::string bytes = Pattern(3 * 1024 * 1024 / 4 + 17);
    folder.Write("Android/audio", bytes);
    BundleServer server(folder.Root(), false);
    ASSERT_TRUE(server.Start(0));

    auto request = WebRequest::Get(server.BaseUrl() + "/Android/audio");
    // Nothing moves inside the frame that asked.
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(request->Progress(), 0.0f);
    EXPECT_EQ(request->StatusCode(), 0);
    EXPECT_EQ(request->Url(), server.BaseUrl() + "/Android/audio");

    float last = 0.0f;
    bool monotonic = true;
    auto& service = runtime_->Service<WebRequestService>();
    for (int frame = 0; frame < 3000 && !request->IsDone(); ++frame) {
        runtime_->Step();
        // Once false it stays false, so a single fall in any frame is still known after the loop.
        monotonic = monotonic && request->Progress() >= last;
        last = request->Progress();
        service.WaitForActivity(20);
    }
    ASSERT_TRUE(request->IsDone());
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_EQ(request->Progress(), 1.0f);
    EXPECT_EQ(request->BytesReceived(), bytes.size());
    EXPECT_TRUE(request->Data() == bytes);
    EXPECT_EQ(service.ActiveCount(), 0u);

    // TakeData hands the body over and leaves the request without it, so Data has to be read
    // before this call.
    std::string taken = request->TakeData();
    EXPECT_TRUE(taken == bytes);
    EXPECT_EQ(request->Data(), "");
}

// Limits past every integer the client takes (a settings file may hold any number): the
// timeouts are as good as none and the body bound is no bound, so a download runs as usual.
Settings LimitlessSettings() {
    Settings s = test::TestSettings();
    // All three values lie far above the largest 64-bit integer, about 9.2e18, and 1e300 is beyond
    // the range of a float as well, so a plain conversion to either would be undefined.
    s.Set("net.connectTimeout", 1e30);
    s.Set("net.idleTimeout", 1e300);
    s.Set("net.maxBodyBytes", 1e300);
    return s;
}

class LimitlessWebRequestTest : public WebRequestTest {
  protected:
    // The limits have to be there when the runtime is built, so they go through the base
    // constructor; SetUp would come too late.
    LimitlessWebRequestTest() : WebRequestTest(LimitlessSettings()) {}
};

TEST_F(LimitlessWebRequestTest, LimitsPastEveryIntegerAreNoLimits) {
    BundleFolder folder;
    const std::string bytes = Pattern(64 * 1024 + 5);
    folder.Write("Android/audio", bytes);
    BundleServer server(folder.Root(), false);
    ASSERT_TRUE(server.Start(0));
    auto request = Fetch(server.BaseUrl() + "/Android/audio");
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_TRUE(request->Data() == bytes);
}

TEST_F(WebRequestTest, AnErrorStatusIsAnErrorWithItsStatusLine) {
    struct Case {
        int status;
        std::string reason;
    };
    for (const Case& c : {Case{404, "Not Found"}, Case{500, "Internal Server Error"},
                          Case{403, "Forbidden"}, Case{503, "Service Unavailable"}}) {
        // The body differs from the reason, which shows that the error text is taken from the
        // status line and not from the page.
        FaultServer server({.status = c.status, .reason = c.reason, .body = "<p>no</p>"});
        auto request = Fetch(server.Url());
        EXPECT_EQ(request->Error(), "HTTP/1.1 " + std::to_string(c.status) + " " + c.reason);
        EXPECT_EQ(request->StatusCode(), c.status);
    }

    // The same rule against the bundle server, with a file that its folder does not hold.
    BundleFolder folder;
    BundleServer bundles(folder.Root(), false);
    ASSERT_TRUE(bundles.Start(0));
    auto missing = Fetch(bundles.BaseUrl() + "/Android/none");
    EXPECT_EQ(missing->Error(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(missing->StatusCode(), 404);
}

TEST_F(WebRequestTest, AnEmptyBodyIsComplete) {
    // With no bytes expected there is no ratio to work out, yet a finished request has to report a
    // progress of 1.
    FaultServer server({.status = 204, .reason = "No Content"});
    auto request = Fetch(server.Url());
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->StatusCode(), 204);
    EXPECT_EQ(request->Progress(), 1.0f);
}

// Every way a transfer can break ends the request with an error and never as a success, so
// nothing downstream keeps half a file.
TEST_F(WebRequestTest, ABrokenTransferEndsWithAnError) {
    // The truncated and stalling replies declare twice this, 512 KiB, which is still under the
    // bound of 1 MiB, so those cases fail for their own fault and not for their size.
    const std::string body = Pattern(256 * 1024);
    struct Case {
        const char* name;
        FaultServer::Reply reply;
        const char* errorHas;
    };
    // The size bound is tried in two ways. The endless reply declares no length, so it can only be
    // cut off while bytes arrive; the last one sends a single byte but declares 4ull << 30, which
    // is 4 GiB, so only its header can give it away.
    const Case cases[] = {
        {"reset halfway", {.fault = Fault::ResetHalfway, .body = body}, "reset"},
        {"truncated",
         {.fault = Fault::Truncated, .body = body, .declaredLength = 2 * body.size()},
         "remaining"},
        {"stalls halfway", {.fault = Fault::Stall, .body = body}, "Operation too slow"},
        {"never answers", {.fault = Fault::Silent}, "Operation too slow"},
        {"endless body", {.fault = Fault::Endless}, "response body larger than 1048576 bytes"},
        {"declares too much",
         {.fault = Fault::Truncated, .body = "x", .declaredLength = 4ull << 30},
         "response body larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server(c.reply);
        auto request = Fetch(server.Url());
        ASSERT_TRUE(request->IsDone());
        EXPECT_THAT(request->Error(), HasSubstr(c.errorHas));
        // Were this 1, code that watches progress alone would take the broken transfer for a whole
        // file.
        EXPECT_LT(request->Progress(), 1.0f);
        EXPECT_LE(request->BytesReceived(), 1024u * 1024u);
    }
}

TEST_F(WebRequestTest, RedirectsAreFollowedUpToTheLimit) {
    FaultServer server({.fault = Fault::Redirects, .body = "arrived"});
    // /hop/3 goes to 2, 1 and 0, which is three redirects and just within the limit; /hop/4 would
    // need a fourth.
    auto near = Fetch(server.Url("/hop/3"));
    EXPECT_EQ(near->Error(), "");
    EXPECT_EQ(near->StatusCode(), 200);
    EXPECT_EQ(near->Data(), "arrived");

    auto far = Fetch(server.Url("/hop/4"));
    EXPECT_THAT(far->Error(), HasSubstr("redirects"));
    EXPECT_EQ(far->Data(), "");
}

TEST_F(WebRequestTest, OnlyTheWebIsReachable) {
    // A web address that leads to a local file by redirect; the list below adds the same file
    // named directly and two strings that are no URLs.
    FaultServer toFile(
        {.status = 302, .reason = "Found", .headers = "Location: file:///etc/passwd\r\n"});
    for (const std::string& url : {toFile.Url(), std::string("file:///etc/passwd"),
                                   std::string("not a url"), std::string("")}) {
        SCOPED_TRACE(url);
        auto request = Fetch(url);
        EXPECT_NE(request->Error(), "");
        // The passwd file has a line that starts with root:, so finding that text would mean the
        // file had been read.
        EXPECT_THAT(request->Data(), Not(HasSubstr("root:")));
    }
}

TEST_F(WebRequestTest, ARequestDroppedByItsHoldersIsAborted) {
    FaultServer server({.fault = Fault::Silent});
    auto request = WebRequest::Get(server.Url());
    auto& service = runtime_->Service<WebRequestService>();
    // Bounded looks at the server's side, not timed ones.
    for (int frame = 0; frame < 1000 && server.Connections() == 0; ++frame) {
        runtime_->Step();
        service.WaitForActivity(10);
    }
    // The server must hold the connection before the request is dropped, or there would be no
    // close for it to count.
    ASSERT_EQ(server.Connections(), 1);
    EXPECT_EQ(service.ActiveCount(), 1u);

    // This is the test's only reference. The count has to fall at once, with no frame in between,
    // so the service must not keep the request alive itself.
    request.reset();
    EXPECT_EQ(service.ActiveCount(), 0u);
    // The server notices the close on its own thread, so its counter is looked at for about ten
    // seconds at most.
    for (int look = 0; look < 1000 && server.ClientClosed() == 0; ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.ClientClosed(), 1);
    // Frames after the drop have to run without the request that is gone.
    runtime_->Run(3);
}

TEST_F(WebRequestTest, AbortEndsTheRequestAtOnce) {
    FaultServer server({.fault = Fault::Silent});
    auto request = WebRequest::Get(server.Url());
    runtime_->Run(2);
    request->Abort();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "Request aborted");
    // Later frames must not replace the error or bring the aborted request back to life.
    runtime_->Run(2);
    EXPECT_EQ(request->Error(), "Request aborted");
}

TEST_F(WebRequestTest, ARequestOutlivingItsRunEndsWithAnError) {
    FaultServer server({.fault = Fault::Silent});
    auto request = WebRequest::Get(server.Url());
    runtime_->Run(2);
    // Ends the run with the request still open. It has to finish with an error, as no further
    // frame will come to complete it.
    runtime_.reset();
    EXPECT_TRUE(request->IsDone());
    EXPECT_THAT(request->Error(), StartsWith("Request aborted"));
}

TEST_F(WebRequestTest, ManyRequestsRunTogether) {
    BundleFolder folder;
    // The sizes run from 40000 to 40007, so data handed to the wrong request fails the comparison
    // at the end.
    for (int i = 0; i < 8; ++i)
        folder.Write("Android/part" + std::to_string(i), Pattern(40000 + i));
    BundleServer server(folder.Root(), false);
    ASSERT_TRUE(server.Start(0));
    // All eight requests are made before the first step, so that they are under way at the same
    // time.
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (int i = 0; i < 8; ++i)
        requests.push_back(WebRequest::Get(server.BaseUrl() + "/Android/part" + std::to_string(i)));
    auto& service = runtime_->Service<WebRequestService>();
    // Waits for the service as a whole and not for one request, because the eight may end in any
    // order.
    for (int frame = 0; frame < 3000 && service.ActiveCount() > 0; ++frame) {
        runtime_->Step();
        service.WaitForActivity(20);
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(requests[i]->Error(), "");
        EXPECT_TRUE(requests[i]->Data() == Pattern(40000 + i)) << i;
    }
}

}  // namespace
}  // namespace mirewind::engine
