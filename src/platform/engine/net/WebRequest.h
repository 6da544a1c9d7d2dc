#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace mirewind::engine {

class Runtime;

// One HTTP GET, run by the engine's download system and polled once per frame on the main
// thread: progress, done, error and data change only between frames, so every component of a
// frame sees the same state. Redirects, connect and idle timeouts come from the settings
// ("net.maxRedirects", "net.connectTimeout", "net.idleTimeout", in seconds).
//
// An HTTP status of 400 or more is an error with its text ("HTTP/1.1 404 Not Found"); a
// transport failure is an error with the client's text. A request that is dropped by all its
// holders is aborted.
class WebRequest {
  public:
    // Starts a GET of `url` in the run of Runtime::Current().
    static std::shared_ptr<WebRequest> Get(std::string url);

    virtual ~WebRequest() = default;

    const std::string& Url() const;
    // 0..1; 0 while the size is not known yet.
    virtual float Progress() const = 0;
    // Finished, successfully or not.
    virtual bool IsDone() const = 0;
    // Empty while there is no error.
    virtual const std::string& Error() const = 0;
    // 0 until the response's status line has come.
    virtual long StatusCode() const = 0;
    // The body received so far (all of it once done without error).
    virtual const std::string& Data() const = 0;
    virtual std::uint64_t BytesReceived() const = 0;
    virtual void Abort() = 0;
};

}  // namespace mirewind::engine
