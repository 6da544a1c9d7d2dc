/*
 * Runs HTTP downloads through a single curl multi handle. Get builds a request with the limits the
 * settings hold at that moment, gives its easy handle to the multi handle and records it in
 * active_. Poll, run before each frame, lets curl move the transfers, which calls back into the
 * requests, and then finishes those curl reports as done. A request leaves active_ when it
 * finishes, fails or is destroyed, and its easy handle leaves the multi handle along with it.
 */
#include "platform/engine/net/WebRequestService.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/net/CurlWebRequest.h"

namespace mirewind::engine {

namespace {

// The client library's global state is made once per process, before the first transfer, and
// kept until the process ends: runs come and go, the library stays.
void InitialiseClientOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            Log::Error("the HTTP client could not be initialised");
    });
}

CURLM* Multi(void* handle) {
    return static_cast<CURLM*>(handle);
}

// A timeout beyond a day is as good as none; the bound keeps any setting within the integers
// the client takes.
constexpr double kMaxTimeoutSeconds = 24.0 * 60.0 * 60.0;

// The lower bound keeps zero away from curl, which would read it as its own default or as no
// timeout: a setting of 0 becomes 0.001 s, or 1 ms for the connect and transfer limits.
double TimeoutSeconds(const Settings& settings, const char* key, double fallback) {
    return std::clamp(static_cast<double>(settings.GetFloat(key, static_cast<float>(fallback))),
                      0.001, kMaxTimeoutSeconds);
}

CurlWebRequest::Limits LimitsFrom(const Settings& settings) {
    CurlWebRequest::Limits limits;
    limits.maxRedirects =
        std::max(0, settings.GetInt("net.maxRedirects", WebRequestService::kDefaultMaxRedirects));
    const double connect =
        TimeoutSeconds(settings, "net.connectTimeout", WebRequestService::kDefaultConnectTimeout);
    limits.connectTimeoutMs = static_cast<long>(std::ceil(connect * 1000.0));
    const double idle =
        TimeoutSeconds(settings, "net.idleTimeout", WebRequestService::kDefaultIdleTimeout);
    // This limit is in whole seconds, so fractions round up: 2.5 gives 3, 30 stays 30 and 0.001
    // gives 1.
    limits.idleTimeoutSeconds = std::max(1L, static_cast<long>(std::ceil(idle - 1e-6)));
    limits.minBytesPerSecond =
        std::max(1, settings.GetInt("net.minRate", WebRequestService::kDefaultMinRate));
    const double transfer =
        TimeoutSeconds(settings, "net.transferTimeout", WebRequestService::kDefaultTransferTimeout);
    limits.transferTimeoutMs = static_cast<long>(std::ceil(transfer * 1000.0));
    limits.maxBodyBytes = WebRequestService::kDefaultMaxBodyBytes;
    // A bound that is absent, negative or not a number leaves the default in place. The size is
    // compared as a double first, because a value of 2^64 or more does not fit the integer
    // conversion.
    if (const auto* bound = settings.Find("net.maxBodyBytes");
        bound && bound->is_number() && *bound >= 0) {
        // A bound of 2^64 bytes or more is no bound.
        constexpr double kBeyondAnySize = 18446744073709551616.0;
        limits.maxBodyBytes = bound->get<double>() >= kBeyondAnySize
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : bound->get<std::uint64_t>();
    }
    return limits;
}

}  // namespace

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return Runtime::Current().Service<WebRequestService>().Get(std::move(url));
}

WebRequestService::WebRequestService(Runtime& runtime) : runtime_(runtime) {
    InitialiseClientOnce();
    multi_ = curl_multi_init();
    system_ = runtime_.AddSystem(Runtime::Phase::BeforeFrame, [this] { Poll(); });
}

WebRequestService::~WebRequestService() {
    // The system goes first because its callback captures this. Each Fail below then comes back
    // through Remove, which needs the multi handle, so that is cleaned up last.
    runtime_.RemoveSystem(system_);
    // Copied: each failure takes the request out of the set.
    std::vector<CurlWebRequest*> left(active_.begin(), active_.end());
    for (auto* request : left)
        request->Fail("Request aborted: the run ended");
    if (multi_)
        curl_multi_cleanup(Multi(multi_));
}

std::shared_ptr<WebRequest> WebRequestService::Get(std::string url) {
    auto request =
        std::make_shared<CurlWebRequest>(std::move(url), LimitsFrom(runtime_.GetSettings()));
    if (!multi_ || !request->Handle()) {
        request->Fail("the HTTP client is not available");
        return request;
    }
    if (CURLMcode code = curl_multi_add_handle(Multi(multi_), request->Handle());
        code != CURLM_OK) {
        request->Fail(curl_multi_strerror(code));
        return request;
    }
    // Set only after curl has accepted the handle, so the failures above have no owner to call
    // Remove on. The set holds a plain pointer and does not keep the request alive; the request's
    // destructor takes it out.
    request->owner_ = this;
    active_.insert(request.get());
    return request;
}

void WebRequestService::Remove(CurlWebRequest* request) {
    if (active_.erase(request) > 0)
        curl_multi_remove_handle(Multi(multi_), request->Handle());
}

void WebRequestService::Poll() {
    if (active_.empty())
        return;
    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CurlWebRequest* request = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
        // Copied now, because the message does not survive the removal of its handle.
        const CURLcode result = message->data.result;
        if (!request || active_.erase(request) == 0)
            continue;
        // Finish clears the owner without calling Remove, so the handle has to be taken out here.
        curl_multi_remove_handle(Multi(multi_), message->easy_handle);
        request->Finish(result);
    }
}

void WebRequestService::WaitForActivity(int timeoutMs) {
    if (active_.empty() || !multi_)
        return;
    // This only waits; the data is read by the next Poll. A negative timeout counts as 0.
    curl_multi_poll(Multi(multi_), nullptr, 0, std::max(0, timeoutMs), nullptr);
}

}  // namespace mirewind::engine
