#include "platform/engine/net/CurlWebRequest.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string_view>

#include "platform/engine/net/WebRequestService.h"

namespace mirewind::engine {

namespace {

static_assert(CURL_ERROR_SIZE == 256, "the error buffer is sized for the client's messages");

constexpr std::uintptr_t kHugePageBytes = 2u * 1024u * 1024u;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string TooLargeText(std::uint64_t bound) {
    return fmt::format("response body larger than {} bytes", bound);
}

}  // namespace

CurlWebRequest::CurlWebRequest(std::string url, const Limits& limits)
    : WebRequest(std::move(url)), maxBodyBytes_(limits.maxBodyBytes) {
    CURL* easy = curl_easy_init();
    easy_ = easy;
    if (!easy)
        return;
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "mirewind/" MIREWIND_VERSION);
    // Only the web: a redirect must not lead the client to a local file or another scheme.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, limits.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    // Slow: less than the least rate over the whole idle time ends the transfer, whether the
    // server is silent before its status line, stops halfway through the body or sends a byte
    // now and then to look alive.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.minBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.idleTimeoutSeconds);
    // And whatever the rate, a transfer ends by its deadline.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.transferTimeoutMs);
    // A declared length over the bound fails before any of the body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<std::uint64_t>(
                         maxBodyBytes_, std::numeric_limits<curl_off_t>::max())));
    // Larger reads per poll: a frame drains more of the socket in one go.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlWebRequest::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlWebRequest::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

CurlWebRequest::~CurlWebRequest() {
    if (owner_)
        owner_->Remove(this);
    if (easy_)
        curl_easy_cleanup(static_cast<CURL*>(easy_));
}

float CurlWebRequest::Progress() const {
    if (done_ && error_.empty())
        return 1.0f;
    if (expected_ == 0)
        return 0.0f;
    return static_cast<float>(
        std::min(1.0, static_cast<double>(received_) / static_cast<double>(expected_)));
}

std::string CurlWebRequest::TakeData() {
    std::string out = std::move(data_);
    data_.clear();
    return out;
}

void CurlWebRequest::Abort() {
    if (done_)
        return;
    Fail("Request aborted");
}

void CurlWebRequest::Fail(std::string error) {
    if (owner_)
        owner_->Remove(this);
    owner_ = nullptr;
    done_ = true;
    error_ = std::move(error);
}

void CurlWebRequest::Finish(int code) {
    owner_ = nullptr;
    done_ = true;
    const auto result = static_cast<CURLcode>(code);
    if (status_ >= 400) {
        // The server's answer explains more than what became of the connection afterwards.
        error_ = statusLine_.empty() ? fmt::format("HTTP {}", status_) : statusLine_;
    } else if (tooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
        error_ = TooLargeText(maxBodyBytes_);
    } else if (result != CURLE_OK) {
        error_ = errorBuffer_[0] ? std::string(errorBuffer_) : curl_easy_strerror(result);
    } else if (status_ == 0) {
        error_ = "no HTTP response";
    }
}

void CurlWebRequest::Reserve(size_t bytes) {
    data_.reserve(bytes);
    // A large body fills memory the system has not handed out yet; in huge pages that is a
    // few hundred faults instead of one per 4 KiB, which is most of what keeping a bundle in
    // memory costs over writing it nowhere.
    if (bytes < kHugePageBytes * 4)
        return;
    auto begin = reinterpret_cast<std::uintptr_t>(data_.data());
    auto first = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    auto last = (begin + bytes) & ~(kHugePageBytes - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

size_t CurlWebRequest::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto& request = *static_cast<CurlWebRequest*>(self);
    const size_t bytes = size * count;
    std::string_view line = Trim(std::string_view(data, bytes));
    if (StartsWithNoCase(line, "HTTP/")) {
        // Each response of a redirect chain starts afresh; the last one is the answer.
        request.statusLine_ = std::string(line);
        request.status_ = 0;
        request.expected_ = 0;
        auto space = line.find(' ');
        if (space != std::string_view::npos) {
            std::string_view code = line.substr(space + 1, 3);
            std::from_chars(code.data(), code.data() + code.size(), request.status_);
        }
    } else if (StartsWithNoCase(line, "content-length:")) {
        std::string_view value = Trim(line.substr(15));
        std::uint64_t length = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (ec == std::errc() && end == value.data() + value.size())
            request.expected_ = length;
    }
    return bytes;
}

size_t CurlWebRequest::OnBody(char* data, size_t size, size_t count, void* self) {
    auto& request = *static_cast<CurlWebRequest*>(self);
    const size_t bytes = size * count;
    if (request.received_ + bytes > request.maxBodyBytes_) {
        request.tooLarge_ = true;
        return 0;
    }
    if (request.data_.empty() && request.expected_ > 0 &&
        request.expected_ <= request.maxBodyBytes_)
        request.Reserve(static_cast<size_t>(request.expected_));
    request.data_.append(data, bytes);
    request.received_ += bytes;
    return bytes;
}

}  // namespace mirewind::engine
