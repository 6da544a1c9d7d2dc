/*
 * Keeps a list of animators and runs the active ones once per animation phase, through a callback
 * that stays registered with the runtime from construction to destruction.
 */
#include "platform/engine/animation/AnimatorSystem.h"

#include "platform/engine/Runtime.h"
#include "platform/engine/animation/Animator.h"

namespace mirewind::engine {

AnimatorSystem::AnimatorSystem(Runtime& runtime) : runtime_(runtime) {
    system_ = runtime_.AddSystem(Runtime::Phase::Animation, [this] { RunPasses(); });
}

AnimatorSystem::~AnimatorSystem() {
    // The callback captures this, so it must be taken out before the object goes.
    runtime_.RemoveSystem(system_);
}

void AnimatorSystem::Add(Animator& animator) {
    animators_.emplace_back(&animator);
}

void AnimatorSystem::Remove(const Animator& animator) {
    std::erase_if(animators_, [&](const Ref<Animator>& a) { return !a || a.Get() == &animator; });
}

void AnimatorSystem::RunPasses() {
    std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
    // A pass may create or destroy animators; this frame's passes are those it began with.
    passing_.assign(animators_.begin(), animators_.end());
    // Each one is checked again on its turn, since an earlier pass may have destroyed or disabled
    // it.
    for (const auto& animator : passing_)
        if (Animator* a = animator.Get(); a && a->IsActiveAndEnabled())
            a->RunPass();
    passing_.clear();
}

}  // namespace mirewind::engine
