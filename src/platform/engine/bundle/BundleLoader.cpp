/*
 * Turns a request for a level into bundle downloads and then a scene load, moved on once per frame
 * by Tick. LoadLevelAsync only queues an operation; later ticks look its bundles up in the
 * catalogue, claim them, wait for the downloads and start the scene. held_ is the shared state:
 * one record per bundle with a reference count that Claim raises and Release lowers, so level
 * loads that need the same bundle share one download. Names and hashes come from the catalogue, so
 * a level load fails at its first tick when none is loaded or on its way.
 */
#include "platform/engine/bundle/BundleLoader.h"

#include <algorithm>
#include <utility>

#include "platform/engine/ContentSource.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/BundleCatalogue.h"
#include "platform/engine/bundle/BundleLoadOperation.h"
#include "platform/engine/bundle/CachedDownload.h"
#include "platform/engine/bundle/DownloadCache.h"

namespace mirewind::engine {

namespace {
// The share of a level's progress that its downloads make; its scene's load makes the rest.
constexpr float kDownloadShare = 0.9f;
}  // namespace

const std::vector<std::string>& BundleLoader::PlatformFolders() {
    static const std::vector<std::string> folders = {"Android", "iOS", "OSX", "Windows", "WebGL"};
    return folders;
}

BundleLoader::BundleLoader(Runtime& runtime)
    : runtime_(runtime), cache_(runtime.Service<DownloadCache>()) {
    std::string folder = runtime.GetSettings().GetString("bundles.platform", "Android");
    // A setting that names an unknown folder is logged by SetPlatformFolder and then replaced, so
    // platform_ holds a known folder from here on.
    if (!SetPlatformFolder(folder))
        platform_ = "Android";
    // The callback captures this, so the destructor must take the system out again before the
    // loader is gone.
    system_ = runtime_.AddSystem(Runtime::Phase::BeforeFrame, [this] { Tick(); });
}

BundleLoader::~BundleLoader() {
    runtime_.RemoveSystem(system_);
}

bool BundleLoader::SetPlatformFolder(std::string_view folder) {
    const auto& known = PlatformFolders();
    if (std::find(known.begin(), known.end(), folder) == known.end()) {
        Log::Error("bundle loader: unknown platform folder \"{}\"", folder);
        return false;
    }
    platform_ = std::string(folder);
    return true;
}

void BundleLoader::SetSourceURL(std::string_view base) {
    source_ = std::string(base);
}

std::string BundleLoader::BaseURL() const {
    if (source_.empty())
        return {};
    // A source of "content" or "content/" with the iOS folder gives "content/iOS/" either way.
    return source_ + (source_.ends_with('/') ? "" : "/") + platform_ + "/";
}

std::string BundleLoader::BundleURL(std::string_view bundle) const {
    return BaseURL() + std::string(bundle);
}

std::shared_ptr<BundleLoadOperation> BundleLoader::Initialize() {
    if (initializing_)
        return initializing_;
    auto op = std::make_shared<BundleLoadOperation>(BundleLoadOperation::Kind::Catalogue);
    // This operation is finished without being kept in initializing_, so a call made after
    // SetSourceURL starts afresh.
    if (source_.empty()) {
        Log::Error("bundle loader: no source URL is set");
        op->Finish("no source URL is set");
        return op;
    }
    op->catalogue_ = CachedDownload::Start(nullptr, BundleURL(platform_), {}, {}, platform_);
    initializing_ = op;
    return op;
}

// Nothing is fetched here: the operation waits in levels_ for the next Tick. A refused load is
// returned already finished and does not enter that list.
std::shared_ptr<BundleLoadOperation> BundleLoader::LoadLevelAsync(std::string bundle,
                                                                  std::string scene,
                                                                  bool additive) {
    auto op = std::make_shared<BundleLoadOperation>(BundleLoadOperation::Kind::Level);
    op->bundle_ = std::move(bundle);
    op->scene_ = std::move(scene);
    op->additive_ = additive;
    if (additive) {
        // The scene manager replaces the open scenes on every load; a load that would do so
        // while the caller asked to keep them is refused rather than done differently.
        Log::Error("bundle loader: additive scene loads are not supported ({})", op->scene_);
        op->Finish("additive scene loads are not supported");
        return op;
    }
    levels_.push_back(op);
    return op;
}

std::shared_ptr<AssetBundle> BundleLoader::LoadedBundle(std::string_view bundle) const {
    auto it = held_.find(bundle);
    return it == held_.end() ? nullptr : it->second.bundle;
}

// A bundle still queued or downloading counts as 0 here, though its record already holds
// references.
int BundleLoader::ReferenceCount(std::string_view bundle) const {
    auto it = held_.find(bundle);
    return it == held_.end() || !it->second.bundle ? 0 : it->second.references;
}

// The text outlives the failed load, since Release leaves errors_ alone; the next Claim that
// fetches the bundle again clears it.
std::string BundleLoader::DownloadError(std::string_view bundle) const {
    auto it = errors_.find(bundle);
    return it == errors_.end() ? std::string() : it->second;
}

void BundleLoader::UnloadBundle(std::string_view bundle) {
    // A bundle with no record returns early, before the counts of its dependencies are touched.
    if (!held_.count(bundle))
        return;
    std::vector<std::string> names;
    if (catalogue_)
        names = catalogue_->AllDependenciesOf(bundle);
    names.emplace_back(bundle);
    for (const auto& name : names)
        Release(name);
}

// The reference is counted first, whatever state the bundle is in. A record with no bundle, no
// download and no place in the queue is either new or left by a failed download that another level
// still holds; both cases fetch.
void BundleLoader::Claim(const std::string& bundle, const std::string& hash) {
    Held& held = held_[bundle];
    ++held.references;
    if (held.bundle || held.download || held.queued)
        return;
    errors_.erase(bundle);
    if (fetching_ < kMaxDownloads) {
        StartDownload(bundle, held, hash);
        return;
    }
    // The hash is kept in the record because StartQueued has no catalogue entry at hand when a
    // place comes free.
    held.queued = true;
    held.hash = hash;
    queued_.push_back(bundle);
}

void BundleLoader::StartDownload(const std::string& bundle, Held& held, const std::string& hash) {
    std::string url = BundleURL(bundle);
    std::string key = DownloadCache::KeyForHash(bundle, hash);
    // Taken before the download starts, since Start asks the cache at once and that can already
    // change the index.
    if (!indexHold_)
        indexHold_ = std::make_unique<DownloadCache::IndexHold>(cache_);
    held.download = CachedDownload::Start(&cache_, std::move(url), std::move(key), hash, bundle);
    // Start has already asked the cache, so the answer is known. A hit takes no network place but
    // still joins downloading_, where the next AdvanceDownloads picks up its bundle.
    if (!held.download->FromCache())
        ++fetching_;
    downloading_.push_back(bundle);
}

void BundleLoader::StartQueued() {
    while (fetching_ < kMaxDownloads && queuedNext_ < queued_.size()) {
        const std::string& name = queued_[queuedNext_++];
        // A name can stand in the queue twice: claimed, let go, then claimed again before its
        // turn. The first of the two starts the download and clears the flag, so the second is
        // skipped.
        auto it = held_.find(name);
        if (it == held_.end() || !it->second.queued)
            continue;
        it->second.queued = false;
        StartDownload(name, it->second, it->second.hash);
    }
    // Names are passed by index instead of being erased from the front, and the list is emptied in
    // one go once it is used up.
    if (queuedNext_ == queued_.size()) {
        queued_.clear();
        queuedNext_ = 0;
    }
    if (downloading_.empty())
        indexHold_.reset();
}

void BundleLoader::Release(const std::string& bundle) {
    auto it = held_.find(bundle);
    if (it == held_.end() || --it->second.references > 0)
        return;
    if (it->second.bundle)
        it->second.bundle->Unload(true);
    // Read before the record is erased, which drops the loader's reference to the download and
    // aborts a request still running if nothing else holds it. The place it took then goes to the
    // next in the queue.
    const bool downloading = it->second.download != nullptr;
    if (downloading && !it->second.download->FromCache())
        --fetching_;
    held_.erase(it);
    if (downloading) {
        std::erase(downloading_, bundle);
        StartQueued();
    }
}

void BundleLoader::ReleaseAll(BundleLoadOperation& op) {
    for (const auto& name : op.claimed_)
        Release(name);
    op.claimed_.clear();
}

// The order lets news travel within one frame: a catalogue that arrives is there for the levels
// waiting on it, and a bundle mounted by AdvanceDownloads is seen by AdvanceLevel in the same
// tick. Finished levels are erased after the loop, so the list does not shift under it.
void BundleLoader::Tick() {
    AdvanceCatalogue();
    AdvanceDownloads();
    for (auto& op : levels_)
        AdvanceLevel(*op);
    std::erase_if(levels_, [](const auto& op) { return op->IsDone(); });
}

void BundleLoader::AdvanceCatalogue() {
    if (!initializing_)
        return;
    // This copy of the pointer keeps the operation, and the download referred to inside it, alive
    // once initializing_ is reset below.
    auto op = initializing_;
    const auto& download = op->catalogue_;
    op->progress_ = download->Progress();
    if (!download->IsDone())
        return;
    // Cleared on failure as well as success, so Initialize can try again. A failed fetch leaves a
    // catalogue read earlier in place.
    initializing_.reset();
    if (!download->Error().empty()) {
        Log::Error("bundle loader: catalogue {}: {}", download->Url(), download->Error());
        op->Finish(download->Error());
        return;
    }
    auto bundle = download->TakeBundle();
    auto catalogue = BundleCatalogue::From(*bundle);
    if (!catalogue) {
        std::string error = platform_ + " holds no bundle catalogue.";
        Log::Error("bundle loader: {}", error);
        op->Finish(error);
        return;
    }
    catalogueBundle_ = std::move(bundle);
    catalogue_ = std::move(catalogue);
    op->catalogue_.reset();
    op->Finish();
}

void BundleLoader::AdvanceDownloads() {
    if (downloading_.empty())
        return;
    // The listener follows the download that was running when the frame began, to its end.
    std::shared_ptr<CachedDownload> followed = held_[downloading_.front()].download;
    // Those still running keep their order; the finished leave in one pass.
    size_t running = 0;
    for (size_t i = 0; i < downloading_.size(); ++i) {
        const std::string& name = downloading_[i];
        Held& held = held_[name];
        if (!held.download->IsDone()) {
            // With three downloads of which the second is done, the third moves to slot 1 and
            // running ends at 2.
            if (running != i)
                downloading_[running] = std::move(downloading_[i]);
            ++running;
            continue;
        }
        if (!held.download->Error().empty()) {
            errors_[name] = held.download->Error();
            Log::Error("bundle loader: {}: {}", held.download->Url(), held.download->Error());
        } else {
            held.bundle = held.download->TakeBundle();
            held.bundle->Mount(runtime_);
        }
        if (!held.download->FromCache())
            --fetching_;
        held.download.reset();
    }
    // Cut to the survivors before StartQueued runs: it appends new names to the same list, and a
    // later resize would cut them off.
    downloading_.resize(running);
    StartQueued();
    // followed keeps the download alive after its record let it go, so a finished one is still
    // reported, with 1.
    if (listener_ && followed)
        listener_(followed->Progress());
}

// Works in three stages over many ticks: claim the bundles, wait for them, follow the scene load.
// claimedAll_ and sceneLoad_ mark the stages already passed, and one call can go from one stage
// into the next.
void BundleLoader::AdvanceLevel(BundleLoadOperation& op) {
    if (op.IsDone())
        return;
    if (!op.claimedAll_) {
        // A catalogue on its way is waited for even when an older one is loaded.
        if (initializing_)
            return;
        if (!catalogue_) {
            op.Finish("the bundle catalogue is not loaded");
            return;
        }
        std::vector<std::string> names = catalogue_->AllDependenciesOf(op.bundle_);
        names.push_back(op.bundle_);
        // Each name is looked up once, in an index rather than by a scan of the catalogue.
        std::map<std::string_view, const BundleCatalogueEntry*> listed;
        for (const auto& entry : catalogue_->bundles)
            listed.emplace(entry.name, &entry);
        // Runs parallel to names. All names are checked before the first is claimed, so a refusal
        // here has nothing to release.
        std::vector<const BundleCatalogueEntry*> entries;
        for (const auto& name : names) {
            // A bundle's name ends its URL, and the client resolves "..": a name that is not
            // plain could fetch from outside the platform folder, whatever the catalogue says.
            std::string error;
            if (!IsPlainName(name))
                error = "refused the bundle name " + QuotedName(name) + ".";
            else if (auto it = listed.find(name); it != listed.end())
                entries.push_back(it->second);
            else
                error = name + " is not in the bundle catalogue.";
            if (!error.empty()) {
                Log::Error("bundle loader: {}", error);
                op.Finish(error);
                return;
            }
        }
        for (size_t i = 0; i < names.size(); ++i) {
            Claim(names[i], entries[i]->hash);
            op.claimed_.push_back(names[i]);
        }
        op.claimedAll_ = true;
    }

    if (!op.sceneLoad_) {
        float sum = 0.0f;
        bool waiting = false;
        for (const auto& name : op.claimed_) {
            auto held = held_.find(name);
            if (held != held_.end() && held->second.bundle) {
                sum += 1.0f;
            } else if (held != held_.end() && (held->second.download || held->second.queued)) {
                if (held->second.download)
                    sum += held->second.download->Progress();
                waiting = true;
            } else {
                std::string error = DownloadError(name);
                ReleaseAll(op);
                op.Finish(error.empty() ? name + " could not be loaded" : error);
                return;
            }
        }
        // With three bundles, one loaded, one half downloaded and one queued, sum is 1.5 and the
        // progress 0.9 * 1.5 / 3 = 0.45. The divisor is not zero, as the level's own bundle is in
        // the list.
        op.progress_ = kDownloadShare * sum / static_cast<float>(op.claimed_.size());
        if (waiting)
            return;
        // Past the wait each claimed bundle is loaded, so the level's own record and its bundle
        // exist.
        const auto& scenes = held_[op.bundle_].bundle->SceneNames();
        if (std::find(scenes.begin(), scenes.end(), op.scene_) == scenes.end()) {
            std::string error =
                "There is no scene with name \"" + op.scene_ + "\" in " + op.bundle_ + ".";
            Log::Error("bundle loader: {}", error);
            ReleaseAll(op);
            op.Finish(error);
            return;
        }
        op.sceneLoad_ = runtime_.Scenes().LoadSceneAsync(op.scene_);
    }

    // A scene that is half loaded gives 0.9 + 0.1 * 0.5 = 0.95.
    op.progress_ = kDownloadShare + (1.0f - kDownloadShare) * op.sceneLoad_->Progress();
    if (!op.sceneLoad_->IsDone())
        return;
    if (op.sceneLoad_->Failed()) {
        ReleaseAll(op);
        op.Finish(op.sceneLoad_->Error());
        return;
    }
    // Unlike the failure paths, success releases nothing; the matching release is left to
    // UnloadBundle.
    op.Finish();
}

}  // namespace mirewind::engine
