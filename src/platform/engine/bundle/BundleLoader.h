#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/bundle/DownloadCache.h"

namespace mirewind::engine {

class AssetBundle;
class BundleCatalogue;
class BundleLoadOperation;
class CachedDownload;
class Runtime;

// The content-bundle loader of a run (Runtime::Service<BundleLoader>()): it lives as long as
// the run, so scene changes never drop what it holds.
//
// Bundles live under one base URL: source + "/" (when the source does not end with one) +
// platform folder + "/". The catalogue is the bundle named like the platform folder, fetched by
// a plain download every time it is initialised (a cached catalogue could not tell of new
// bundles); every other bundle is base URL + its name, fetched through the download cache
// keyed by its URL and the hash the catalogue gives it, and checked against that hash.
//
// A level load fetches the bundle and everything it depends on; a bundle already loaded is
// shared, and each level load holds a reference to each bundle it uses until
// UnloadBundle(bundle) lets it go. Loaded bundles are mounted, so the scene loader reads
// their scenes and templates. The operations advance in the BeforeFrame phase; the progress
// listener hears, each frame while a bundle download runs, that download's progress.
//
// At most kMaxDownloads bundles are fetched over the network at once (a stage may need
// thousands, and a server takes only so many connections); the others wait their turn in the
// order they were asked for. Those the cache holds are not kept waiting.
class BundleLoader {
  public:
    static constexpr size_t kMaxDownloads = 16;

    static const std::vector<std::string>& PlatformFolders();

    // The platform folder comes from the settings' "bundles.platform" (else "Android").
    explicit BundleLoader(Runtime& runtime);
    ~BundleLoader();
    BundleLoader(const BundleLoader&) = delete;
    BundleLoader& operator=(const BundleLoader&) = delete;

    // False (after logging) for a folder that is not one of PlatformFolders().
    bool SetPlatformFolder(std::string_view folder);
    const std::string& PlatformFolder() const { return platform_; }
    void SetSourceURL(std::string_view base);
    // "" until a source is set.
    std::string BaseURL() const;
    std::string BundleURL(std::string_view bundle) const;

    // Fetches the catalogue; while one is on its way, answers that one.
    std::shared_ptr<BundleLoadOperation> Initialize();
    // Fetches `bundle` and its dependencies, then loads `scene` out of it in single mode (the
    // open scenes are replaced). A load asked before the catalogue is read waits for it.
    std::shared_ptr<BundleLoadOperation> LoadLevelAsync(std::string bundle, std::string scene,
                                                        bool additive);
    void SetProgressListener(std::function<void(float)> listener) {
        listener_ = std::move(listener);
    }

    const std::shared_ptr<BundleCatalogue>& Catalogue() const { return catalogue_; }
    std::shared_ptr<AssetBundle> LoadedBundle(std::string_view bundle) const;
    // The level loads holding the bundle (its own and those that need it); 0 when not loaded.
    int ReferenceCount(std::string_view bundle) const;
    // The error the last download of the bundle ended with; "" when there was none.
    std::string DownloadError(std::string_view bundle) const;
    // Lets go of one level load's hold on `bundle` and on what it depends on; a bundle that
    // nothing holds any more is unloaded with its assets.
    void UnloadBundle(std::string_view bundle);

  private:
    struct Held {
        std::shared_ptr<AssetBundle> bundle;
        std::shared_ptr<CachedDownload> download;
        int references = 0;
        // Waiting for a free place among the downloads, with the hash to fetch it by.
        bool queued = false;
        std::string hash;
    };

    void Tick();
    void AdvanceCatalogue();
    void AdvanceDownloads();
    void AdvanceLevel(BundleLoadOperation& op);
    // `hash` is the one the catalogue gives the bundle.
    void Claim(const std::string& bundle, const std::string& hash);
    void Release(const std::string& bundle);
    void StartDownload(const std::string& bundle, Held& held, const std::string& hash);
    // Starts waiting downloads while there is room.
    void StartQueued();
    void ReleaseAll(BundleLoadOperation& op);

    Runtime& runtime_;
    DownloadCache& cache_;
    int system_ = 0;
    std::string platform_ = "Android";
    std::string source_;
    std::function<void(float)> listener_;
    std::shared_ptr<BundleLoadOperation> initializing_;
    std::shared_ptr<AssetBundle> catalogueBundle_;
    std::shared_ptr<BundleCatalogue> catalogue_;
    std::map<std::string, Held, std::less<>> held_;
    // In the order they started, so the listener follows the oldest one still running.
    std::vector<std::string> downloading_;
    // Bundles waiting to be downloaded, oldest first, from queuedNext_ on; a name whose bundle
    // was let go meanwhile is passed over.
    std::vector<std::string> queued_;
    size_t queuedNext_ = 0;
    // Downloads of downloading_ that go to the network (not answered from the cache).
    size_t fetching_ = 0;
    // Held while downloads run, so that the cache's index is not written whole for each.
    std::unique_ptr<DownloadCache::IndexHold> indexHold_;
    std::map<std::string, std::string, std::less<>> errors_;
    std::vector<std::shared_ptr<BundleLoadOperation>> levels_;
};

}  // namespace mirewind::engine
