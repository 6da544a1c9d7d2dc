/*
 * Holds at most one background load: ChangeScene starts it and keeps the operation, and the other
 * load queries answer from that same operation. It stays held after it finishes, so its name and
 * progress remain readable until the next change replaces it.
 */
#include "platform/framework/SceneChanger.h"

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace mirewind::framework {

bool SceneChanger::ChangeScene(const std::string& name) {
    if (name.empty()) {
        engine::Log::Warning("change of scene without a scene name; nothing is loaded");
        return false;
    }
    if (IsLoading()) {
        engine::Log::Warning("scene {} is loading; the change to {} is refused",
                             loading_->SceneName(), name);
        return false;
    }
    loading_ = runtime_.Scenes().LoadSceneAsync(name);
    return true;
}

bool SceneChanger::IsLoading() const {
    // With no operation held, or a finished one, ChangeScene is free to start another.
    return loading_ && !loading_->IsDone();
}

std::string SceneChanger::LoadingSceneName() const {
    return loading_ ? loading_->SceneName() : std::string();
}

float SceneChanger::LoadingProgress() const {
    return loading_ ? loading_->Progress() : 0.0f;
}

const std::string& SceneChanger::PreviousSceneName() const {
    return runtime_.Scenes().PreviousSceneName();
}

}  // namespace mirewind::framework
