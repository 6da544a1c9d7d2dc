#pragma once

#include <memory>
#include <string>

namespace mirewind::engine {
class AsyncOperation;
class Runtime;
}  // namespace mirewind::engine

namespace mirewind::framework {

// Scene changes of the framework (a runtime service): loads in the background, the progress
// of the load in hand, and the scene that was open before.
class SceneChanger {
  public:
    explicit SceneChanger(engine::Runtime& runtime) : runtime_(runtime) {}
    SceneChanger(const SceneChanger&) = delete;
    SceneChanger& operator=(const SceneChanger&) = delete;

    // Starts loading `name`; it replaces the open scenes once ready. One load at a time: a
    // change asked for while another is loading is refused with a warning, so a button
    // pressed twice does not load the scene twice.
    bool ChangeScene(const std::string& name);

    bool IsLoading() const;
    // The scene of the load in hand or the last one; empty before any.
    std::string LoadingSceneName() const;
    // 0 to 1 for the load in hand or the last one (1 once it has replaced the open scenes);
    // 0 before any.
    float LoadingProgress() const;
    // The scene that was active before the last change.
    const std::string& PreviousSceneName() const;

  private:
    engine::Runtime& runtime_;
    std::shared_ptr<engine::AsyncOperation> loading_;
};

}  // namespace mirewind::framework
