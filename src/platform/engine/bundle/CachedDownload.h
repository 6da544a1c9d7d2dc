#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace mirewind::engine {

class AssetBundle;
class DownloadCache;
class WebRequest;

// A bundle fetched through the download cache: answered from the cache when it holds the key
// (and, when a hash is expected, holds it with that hash), else downloaded by a WebRequest,
// checked, stored and opened. Without a cache it is a plain download that opens the bundle.
//
// Its state follows the request's, so it too changes only between frames. Errors: the
// request's error text; "NAME is not a valid asset bundle." when the data is not a bundle; a
// hash mismatch ("NAME: hash mismatch: expected ..., received ..."); the cache's refusal when
// the bundle cannot be kept. After an error the cache holds nothing new for the key.
class CachedDownload {
  public:
    // Through the cache of Runtime::Current(), keyed by URL and version.
    static std::shared_ptr<CachedDownload> ByVersion(std::string url, std::uint32_t version);
    // Through the cache of Runtime::Current(), keyed by URL and hash; the bytes must have it.
    static std::shared_ptr<CachedDownload> ByHash(std::string url, std::string sha256Hex);
    // `cache` may be null (a plain download); `expectedSha256` may be empty (not checked);
    // `name` is the bundle's name, by default the last segment of the URL's path.
    static std::shared_ptr<CachedDownload> Start(DownloadCache* cache, std::string url,
                                                 std::string key, std::string expectedSha256,
                                                 std::string name = {});

    ~CachedDownload();
    CachedDownload(const CachedDownload&) = delete;
    CachedDownload& operator=(const CachedDownload&) = delete;

    const std::string& Url() const { return url_; }
    const std::string& Name() const { return name_; }
    // 0..1; 1 once done, and at once when answered from the cache.
    float Progress() const;
    bool IsDone() const;
    // Empty while there is no error.
    const std::string& Error() const;
    bool FromCache() const { return fromCache_; }
    // The opened bundle once done without error; nullptr otherwise.
    std::shared_ptr<AssetBundle> Bundle() const;
    // Hands the bundle over and drops the request's data.
    std::shared_ptr<AssetBundle> TakeBundle();

    static std::string NameFromUrl(const std::string& url);

  private:
    CachedDownload() = default;
    void Begin();
    // Brings the state up to the request's: a finished request is checked, stored and opened.
    void Settle() const;

    DownloadCache* cache_ = nullptr;
    std::weak_ptr<const void> cacheLife_;
    std::string url_;
    std::string key_;
    std::string expected_;
    std::string name_;
    bool fromCache_ = false;
    mutable std::shared_ptr<WebRequest> request_;
    mutable std::shared_ptr<AssetBundle> bundle_;
    mutable std::string error_;
    mutable bool done_ = false;
};

}  // namespace mirewind::engine
