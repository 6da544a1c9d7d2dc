#pragma once

#include <vector>

#include "platform/engine/Ref.h"

namespace mirewind::engine {

class Animator;
class Runtime;

// The animators of a run (a runtime service): each frame, in the frame's animation slot, every
// active animator runs its pass, in the order the animators were created.
class AnimatorSystem {
  public:
    explicit AnimatorSystem(Runtime& runtime);
    ~AnimatorSystem();
    AnimatorSystem(const AnimatorSystem&) = delete;
    AnimatorSystem& operator=(const AnimatorSystem&) = delete;

  private:
    friend class Animator;
    void Add(Animator& animator);
    void Remove(const Animator& animator);
    void RunPasses();

    Runtime& runtime_;
    int system_ = 0;
    std::vector<Ref<Animator>> animators_;
    // The frame's passes run over a copy of animators_, kept so its room is not made again
    // each frame.
    std::vector<Ref<Animator>> passing_;
};

}  // namespace mirewind::engine
