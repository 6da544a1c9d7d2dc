/*
 * Looks up objects by path for scenario steps and remembers, per step label, how far the engine's
 * logs had got when a step began. Mark stores all the counters under one label, and the getters at
 * the end read them back, so a later check can look only at what came after. A label or key that
 * was never recorded reads as 0, which means "from the beginning". FindObject tries the open
 * scenes first, then the kept scene, then a search by name.
 */
#include "app/ScenarioContext.h"

#include "app/ScenarioHost.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/engine/World.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/SaveSystem.h"

namespace mirewind {

namespace {

// Splits at the first slash only: for "Root/Child/Leaf" a root must be named "Root" and its
// FindChild gets "Child/Leaf". Roots may share a name, so one that lacks the child does not end
// the search.
engine::GameObject* FindUnder(const engine::Scene& scene, std::string_view path) {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (const auto& root : scene.Roots()) {
        if (root->IsDestroyed() || root->Name() != first)
            continue;
        if (slash == std::string_view::npos)
            return root.get();
        engine::GameObject* found = root->FindChild(path.substr(slash + 1));
        if (found && !found->IsDestroyed())
            return found;
    }
    return nullptr;
}

}  // namespace

engine::GameObject* ScenarioContext::FindObject(std::string_view path) const {
    if (path.empty())
        return nullptr;
    engine::World& world = runtime_->GetWorld();
    for (const auto& scene : world.Scenes())
        if (engine::GameObject* found = FindUnder(*scene, path))
            return found;
    if (engine::GameObject* found = FindUnder(world.KeptScene(), path))
        return found;
    return world.Find(path);
}

std::vector<engine::LogLine> ScenarioContext::LogLines() const {
    if (const auto* saves = runtime_->FindService<framework::SaveSystem>())
        saves->WaitForWrites();
    if (auto* prefs = runtime_->OpenedPrefs())
        prefs->WaitForSaves();
    return log_.Lines();
}

void ScenarioContext::Mark(const std::string& label) {
    // Goes through LogLines, which waits for queued saves, so the line of a save queued before
    // this step counts as before the mark.
    logMarks_[label] = LogLines().size();
    runMarks_[label] = runtime_->Service<framework::ActionRunner>().StartsEver();
    messageMarks_[label] = runtime_->GetWorld().MessagesEver();
    // A label marked again drops the sources of its earlier mark. A source created after the mark
    // has no entry and reads as 0, so its plays all count as new.
    auto& sounds = soundMarks_[label];
    sounds.clear();
    sounds[0] = engine::AudioSource::PointPlays().size();
    runtime_->GetWorld().ForEachComponentById([&](engine::Component& c) {
        if (auto* source = dynamic_cast<engine::AudioSource*>(&c))
            sounds[source->Id().Packed()] = source->Plays().size();
    });
    if (host_)
        requestMarks_[label] = host_->Requests();
}

int ScenarioContext::RequestMark(const std::string& label, std::string_view path) const {
    auto it = requestMarks_.find(label);
    if (it == requestMarks_.end())
        return 0;
    auto at = it->second.find(path);
    return at == it->second.end() ? 0 : at->second;
}

std::uint64_t ScenarioContext::RunMark(const std::string& label) const {
    auto it = runMarks_.find(label);
    return it == runMarks_.end() ? 0 : it->second;
}

std::uint64_t ScenarioContext::MessageMark(const std::string& label) const {
    auto it = messageMarks_.find(label);
    return it == messageMarks_.end() ? 0 : it->second;
}

size_t ScenarioContext::SoundMark(const std::string& label, std::uint64_t source) const {
    auto it = soundMarks_.find(label);
    if (it == soundMarks_.end())
        return 0;
    auto at = it->second.find(source);
    return at == it->second.end() ? 0 : at->second;
}

size_t ScenarioContext::LogMark(const std::string& label) const {
    auto it = logMarks_.find(label);
    return it == logMarks_.end() ? 0 : it->second;
}

}  // namespace mirewind
