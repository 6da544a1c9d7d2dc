#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace mirewind::engine {

class Runtime;

// One HTTP GET, run by the engine's download system and polled once per frame on the main
// thread: progress, done, error and data change only between frames, so every component of a
// frame sees the same state. Redirects, connect and idle timeouts come from the settings
// ("net.maxRedirects", "net.connectTimeout", "net.idleTimeout", in seconds), and so does the
// largest body accepted ("net.maxBodyBytes"): a longer one, or an endless one, is an error.
//
// An HTTP status of 400 or more is an error whose text is the response's status line as the
// server sent it ("HTTP/1.1 404 Not Found"); a transport failure is an error with the client's
// text. Errors appear together with done, never before. A request that is dropped by all its
// holders is aborted.
class WebRequest {
  public:
    // Starts a GET of `url` in the run of Runtime::Current(); the transfer begins with the
    // next frame's poll.
    static std::shared_ptr<WebRequest> Get(std::string url);

    virtual ~WebRequest() = default;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& Url() const { return url_; }
    // 0..1; 0 while the size is not known yet, 1 once done without error.
    virtual float Progress() const = 0;
    // Finished, successfully or not.
    virtual bool IsDone() const = 0;
    // Empty while there is no error.
    virtual const std::string& Error() const = 0;
    // 0 until the response's status line has come.
    virtual long StatusCode() const = 0;
    // The body received so far (all of it once done without error).
    virtual const std::string& Data() const = 0;
    // Moves the body out (Data() is empty afterwards), so a large download is not copied.
    virtual std::string TakeData() { return Data(); }
    virtual std::uint64_t BytesReceived() const = 0;
    virtual void Abort() = 0;

  protected:
    WebRequest() = default;
    explicit WebRequest(std::string url) : url_(std::move(url)) {}

    std::string url_;
};

}  // namespace mirewind::engine
