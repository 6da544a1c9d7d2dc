#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/net/WebRequest.h"

namespace mirewind::engine {

class WebRequestService;

// A WebRequest carried out by one transfer of the run's WebRequestService. Its state is
// written only from inside the service's poll, so it changes between frames.
class CurlWebRequest final : public WebRequest {
  public:
    struct Limits {
        long maxRedirects = 5;
        long connectTimeoutMs = 10000;
        long idleTimeoutSeconds = 30;
        long minBytesPerSecond = 1024;
        long transferTimeoutMs = 600000;
        std::uint64_t maxBodyBytes = 0;
    };

    CurlWebRequest(std::string url, const Limits& limits);
    ~CurlWebRequest() override;

    float Progress() const override;
    bool IsDone() const override { return done_; }
    const std::string& Error() const override { return error_; }
    long StatusCode() const override { return status_; }
    const std::string& Data() const override { return data_; }
    std::string TakeData() override;
    std::uint64_t BytesReceived() const override { return received_; }
    void Abort() override;

  private:
    friend class WebRequestService;

    void* Handle() const { return easy_; }
    // The transfer is over with the client's result code.
    void Finish(int code);
    // Ends the request without a transfer (the run is gone, or it could not be started).
    void Fail(std::string error);
    void Reserve(size_t bytes);

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);

    WebRequestService* owner_ = nullptr;
    void* easy_ = nullptr;
    std::uint64_t maxBodyBytes_ = 0;
    std::string data_;
    std::string error_;
    std::string statusLine_;
    long status_ = 0;
    std::uint64_t received_ = 0;
    std::uint64_t expected_ = 0;
    bool done_ = false;
    bool tooLarge_ = false;
    char errorBuffer_[256] = {};
};

}  // namespace mirewind::engine
