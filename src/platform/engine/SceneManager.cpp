/*
 * Replaces the open scenes with a prepared one, either in one go or spread over frames. Plain
 * requests wait in pending_ and asynchronous ones in async_; Advance takes the front asynchronous
 * load through its stages, and ApplyPending then applies what is due. Both routes end in Activate,
 * which is only handed scenes that were fully checked and built, so a load that fails never gets
 * as far as closing a scene.
 */
#include "platform/engine/SceneManager.h"

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/World.h"

namespace mirewind::engine {

namespace {
// Frames an asynchronous load takes before it is ready: reading, then building in two halves.
constexpr int kAsyncFrames = 3;
}  // namespace

void SceneManager::LoadScene(std::string name) {
    pending_.push_back(std::move(name));
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string name) {
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = std::move(name);
    async_.push_back(op);
    return op;
}

bool SceneManager::LoadNow(std::string_view name) {
    auto prepared = runtime_.Loader().Prepare(name);
    if (!prepared)
        return false;
    Activate(std::move(*prepared));
    return true;
}

std::string SceneManager::ActiveSceneName() const {
    Scene* scene = runtime_.GetWorld().ActiveScene();
    return scene ? scene->Name() : std::string();
}

// Each call does the one stage that frames_ selects, so progress reads 0.3, 0.6 and then 0.9. A
// finished load whose activation is held back stays at the front with frames_ at 3, and the loads
// behind it wait.
void SceneManager::Advance() {
    // One asynchronous load at a time, in the order asked.
    if (async_.empty())
        return;
    auto& op = *async_.front();
    bool failed = false;
    if (op.frames_ == 0) {
        op.document_ = runtime_.Loader().Document(op.scene_);
        failed = !op.document_;
    } else if (op.frames_ == 1) {
        preparation_ = runtime_.Loader().StartPrepare(op.scene_, *op.document_);
        failed = !runtime_.Loader().PrepareFirstHalf(*preparation_);
    } else if (op.frames_ == 2) {
        op.prepared_ = runtime_.Loader().FinishPrepare(*preparation_);
        failed = !op.prepared_;
    }
    // The preparation works on the document, so it is released first.
    if (failed || op.prepared_) {
        preparation_.reset();
        op.document_.reset();
    }
    if (failed) {
        op.error_ = "scene " + op.scene_ + " could not be loaded";
        op.done_ = true;
        // This may drop the last owner of the operation, so op must not be used after it.
        async_.erase(async_.begin());
        return;
    }
    if (op.frames_ < kAsyncFrames)
        ++op.frames_;
    op.progress_ = 0.9f * static_cast<float>(op.frames_) / static_cast<float>(kAsyncFrames);
}

void SceneManager::ApplyPending() {
    if (!pending_.empty()) {
        // Only the latest request counts: after LoadScene("a") and LoadScene("b") just b is
        // loaded. Clearing before the load keeps any name a listener queues meanwhile for the next
        // pass.
        auto name = pending_.back();
        pending_.clear();
        LoadNow(name);
    }
    if (async_.empty())
        return;
    auto op = async_.front();
    if (op->frames_ >= kAsyncFrames && op->prepared_ && op->allowSceneActivation) {
        // The local shared_ptr keeps the operation alive once it leaves the queue. Listeners run
        // inside Activate, so they still see IsDone() false.
        async_.erase(async_.begin());
        Activate(std::move(*op->prepared_));
        op->prepared_.reset();
        op->progress_ = 1.0f;
        op->done_ = true;
    }
}

void SceneManager::Activate(PreparedScene prepared) {
    World& world = runtime_.GetWorld();
    std::string previous = ActiveSceneName();
    std::vector<Scene*> open;
    for (const auto& s : world.Scenes())
        open.push_back(s.get());
    // Every closing listener hears of every open scene before the first one closes.
    for (Scene* s : open)
        for (auto& listener : closing_)
            listener(*s);
    for (Scene* s : open)
        world.CloseScene(*s);
    if (!previous.empty())
        previous_ = previous;

    Scene& scene = world.OpenScene(prepared.name);
    // Sections go in before the roots, so objects enter a scene whose section data is already
    // there. A key with no registered section is passed over.
    for (const auto& [key, value] : prepared.sections.items())
        if (const SceneSection* section = SceneLoader::FindSection(key))
            if (section->apply)
                section->apply(scene, value);
    world.AddRoots(scene, prepared.roots);
    Log::Info("scene {} loaded", prepared.name);
    for (auto& listener : loaded_)
        listener(scene);
}

}  // namespace mirewind::engine
