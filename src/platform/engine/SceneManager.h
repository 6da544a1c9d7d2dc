#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/SceneLoader.h"

namespace mirewind::engine {

class Runtime;
class Scene;

// An asynchronous scene load: progress goes from 0 to 0.9 while the scene is read and built,
// and to 1 when it has replaced the open scenes. The work is spread so that no frame carries
// all of it: the first frame reads and parses the file (or takes the document the loader kept
// of that very text), the second checks and builds about half of its objects, the third the
// rest and its references, and the scene replaces the open ones at the end of the third, or of
// the first frame after it on which activation is allowed. A refused name or a missing file
// fails the load on its first frame, an error in the file's first half on its second (the rest
// is then checked at once, so every error is logged), any other on its third.
class AsyncOperation {
  public:
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& SceneName() const { return scene_; }
    // While false, a load that is ready waits at 0.9.
    bool allowSceneActivation = true;

  private:
    friend class SceneManager;
    std::string scene_;
    float progress_ = 0.0f;
    bool done_ = false;
    std::string error_;
    std::shared_ptr<const SceneDocument> document_;
    std::optional<PreparedScene> prepared_;
    int frames_ = 0;
};

// Loads scenes by name in single mode: the open scenes are replaced; objects kept across
// scene changes survive. A load that fails leaves the open scenes as they are.
class SceneManager {
  public:
    explicit SceneManager(Runtime& runtime) : runtime_(runtime) {}

    // At the end of the current frame.
    void LoadScene(std::string name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name);
    // At once (boot, tools and tests); answers whether the scene was loaded.
    bool LoadNow(std::string_view name);

    std::string ActiveSceneName() const;
    const std::string& PreviousSceneName() const { return previous_; }
    bool IsLoading() const { return !pending_.empty() || !async_.empty(); }

    // Called after a scene has replaced the open ones, before its first frame.
    void OnSceneLoaded(std::function<void(Scene&)> listener) {
        loaded_.push_back(std::move(listener));
    }
    // Called for each open scene just before it closes.
    void OnSceneClosing(std::function<void(Scene&)> listener) {
        closing_.push_back(std::move(listener));
    }

    // Runtime passes: advance asynchronous loads; apply what is due at the end of the frame.
    void Advance();
    void ApplyPending();

  private:
    void Activate(PreparedScene prepared);

    Runtime& runtime_;
    std::vector<std::string> pending_;
    std::vector<std::shared_ptr<AsyncOperation>> async_;
    // The front asynchronous load's file, between its two halves.
    std::unique_ptr<SceneLoader::Preparation> preparation_;
    std::string previous_;
    std::vector<std::function<void(Scene&)>> loaded_;
    std::vector<std::function<void(Scene&)>> closing_;
};

}  // namespace mirewind::engine
