/*
 * Fetches one bundle and opens it, from the cache's file when that works and from the network
 * otherwise. Begin, run once by Start, tries the cache and starts a request if it finds nothing
 * usable. There is no callback: the getters that report the outcome call Settle first, and the
 * call that finds the request finished does the checking, opening and storing. Those getters are
 * const, so the fields Settle changes are mutable.
 */
#include "platform/engine/bundle/CachedDownload.h"

#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/DownloadCache.h"
#include "platform/engine/bundle/Sha256.h"
#include "platform/engine/net/WebRequest.h"

namespace mirewind::engine {

std::shared_ptr<CachedDownload> CachedDownload::ByVersion(std::string url, std::uint32_t version) {
    std::string key = DownloadCache::KeyForVersion(url, version);
    return Start(&Runtime::Current().Service<DownloadCache>(), std::move(url), std::move(key), {});
}

std::shared_ptr<CachedDownload> CachedDownload::ByHash(std::string url, std::string sha256Hex) {
    std::string key = DownloadCache::KeyForHash(NameFromUrl(url), sha256Hex);
    return Start(&Runtime::Current().Service<DownloadCache>(), std::move(url), std::move(key),
                 std::move(sha256Hex));
}

std::shared_ptr<CachedDownload> CachedDownload::Start(DownloadCache* cache, std::string url,
                                                      std::string key, std::string expectedSha256,
                                                      std::string name) {
    std::shared_ptr<CachedDownload> d(new CachedDownload());
    // An empty key turns the cache off even when one is passed.
    d->cache_ = key.empty() ? nullptr : cache;
    if (d->cache_)
        d->cacheLife_ = d->cache_->Lifetime();
    // Worked out while url still holds its text; the next line moves it away.
    d->name_ = name.empty() ? NameFromUrl(url) : std::move(name);
    d->url_ = std::move(url);
    d->key_ = std::move(key);
    d->expected_ = std::move(expectedSha256);
    d->Begin();
    return d;
}

CachedDownload::~CachedDownload() {
    // Dropping the last reference is thus how a running download is cancelled.
    if (request_ && !request_->IsDone())
        request_->Abort();
}

// A path of "/content/iOS/level1?v=3" gives "level1"; one that ends in a slash gives an empty
// name.
std::string CachedDownload::NameFromUrl(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void CachedDownload::Begin() {
    if (cache_) {
        if (auto entry = cache_->Find(key_, expected_)) {
            std::string error;
            bundle_ = AssetBundle::FromFile(name_, entry->file, &error);
            if (bundle_) {
                fromCache_ = true;
                done_ = true;
                return;
            }
            // It was a bundle when it was stored; whatever changed it, fetch it anew.
            Log::Warning("download cache: the copy of {} no longer opens ({}); fetching it again",
                         url_, error);
            cache_->Remove(key_);
        }
    }
    request_ = WebRequest::Get(url_);
}

void CachedDownload::Settle() const {
    if (done_ || !request_ || !request_->IsDone())
        return;
    // Set before the outcome is known, so the work below runs once, whether it ends in a bundle or
    // an error.
    done_ = true;
    if (!request_->Error().empty()) {
        error_ = request_->Error();
        return;
    }
    std::string bytes = request_->TakeData();
    request_.reset();

    // The cache may have been destroyed while the request ran; this then ends as a plain download.
    DownloadCache* cache = cacheLife_.expired() ? nullptr : cache_;
    // Without a cache the hash is checked here; the cache checks it as it stores the bytes.
    if (!cache && !expected_.empty()) {
        std::string received = Sha256::Hex(bytes);
        // The given hash may use upper-case digits. Only this copy is lowered, and the message
        // shows the hash as given.
        std::string expected = expected_;
        for (char& c : expected)
            if (c >= 'A' && c <= 'F')
                c = static_cast<char>(c - 'A' + 'a');
        if (received != expected) {
            error_ = name_ + ": hash mismatch: expected " + expected_ + ", received " + received;
            return;
        }
    }
    // Opened before it is stored, so data that is not a bundle never takes a place (or
    // pushes a good entry out) in the cache.
    std::string error;
    // With a cache the bytes are needed again by Put, so they are not moved.
    auto bundle = cache ? AssetBundle::FromMemory(name_, bytes, &error)
                        : AssetBundle::FromMemory(name_, std::move(bytes), &error);
    if (!bundle) {
        error_ = error.empty() ? AssetBundle::InvalidText(name_) : error;
        return;
    }
    // A bundle the cache refuses ends in an error although it opened, and bundle_ stays null.
    if (cache && !cache->Put(key_, bytes, expected_, &error)) {
        // The name goes in front so that both hash checks report in the same form.
        error_ = error.starts_with("hash mismatch") ? name_ + ": " + error : error;
        return;
    }
    bundle_ = std::move(bundle);
}

float CachedDownload::Progress() const {
    Settle();
    if (done_)
        return 1.0f;
    return request_ ? request_->Progress() : 0.0f;
}

bool CachedDownload::IsDone() const {
    Settle();
    return done_;
}

const std::string& CachedDownload::Error() const {
    Settle();
    return error_;
}

std::shared_ptr<AssetBundle> CachedDownload::Bundle() const {
    Settle();
    return bundle_;
}

std::shared_ptr<AssetBundle> CachedDownload::TakeBundle() {
    Settle();
    // Called too early, this answers null and leaves the request running. Once the bundle is
    // handed over, Bundle() answers null too.
    if (done_)
        request_.reset();
    return std::move(bundle_);
}

}  // namespace mirewind::engine
