#pragma once

#include <memory>
#include <string>
#include <vector>

namespace mirewind::engine {

class AsyncOperation;
class CachedDownload;

// What a caller of the bundle loader waits for: the catalogue's download, or a level's
// bundles and then its scene. It ends done, with an error or without one; a level that
// fails never has its scene loaded.
class BundleLoadOperation {
  public:
    enum class Kind { Catalogue, Level };

    explicit BundleLoadOperation(Kind kind) : kind_(kind) {}

    Kind GetKind() const { return kind_; }
    bool IsDone() const { return done_; }
    bool Failed() const { return !error_.empty(); }
    // Empty while there is no error.
    const std::string& Error() const { return error_; }
    // 0..1: the downloads take it to 0.9, the scene's load to 1.
    float Progress() const { return progress_; }
    // The level's bundle and scene (empty for the catalogue).
    const std::string& BundleName() const { return bundle_; }
    const std::string& SceneName() const { return scene_; }

  private:
    friend class BundleLoader;

    void Finish(std::string error = {}) {
        error_ = std::move(error);
        if (error_.empty())
            progress_ = 1.0f;
        done_ = true;
    }

    Kind kind_;
    bool done_ = false;
    float progress_ = 0.0f;
    std::string error_;
    std::string bundle_;
    std::string scene_;
    bool additive_ = false;
    // The bundles the level holds a reference to (its own last), once the catalogue is read.
    std::vector<std::string> claimed_;
    bool claimedAll_ = false;
    std::shared_ptr<CachedDownload> catalogue_;
    std::shared_ptr<AsyncOperation> sceneLoad_;
};

}  // namespace mirewind::engine
