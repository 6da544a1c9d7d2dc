#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/animation/AnimatorController.h"
#include "platform/engine/animation/AnimatorIK.h"

namespace mirewind::engine {

// Plays its controller on its object. Headless nothing moves: the animator holds the values
// of the controller's parameters and the weights of its layers, and once per frame, in the
// frame's animation slot, it uses up the triggers that were set and runs the
// inverse-kinematics pass: for each layer with an IK pass, every other active component on
// its object gets OnAnimatorPass(layer) and may set IK goals and the look-at, which the
// animator records for that layer and frame.
//
// A parameter the controller does not declare, or of another type, is ignored (a get answers
// the type's zero) with one warning per name, so a per-frame call does not flood the log.
class Animator : public Component {
    MW_REFLECTED(Animator, Component)
  public:
    std::shared_ptr<AnimatorController> runtimeAnimatorController;

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    // Reads a trigger too: whether it is set and not yet used up.
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    // The same, as scene data and messages reach them by name.
    void SetTriggerByName(std::string name) { SetTrigger(name); }
    void ResetTriggerByName(std::string name) { ResetTrigger(name); }
    bool IsTriggerSet(std::string_view name) const;
    // How many times the trigger was used up by a pass since the controller was bound.
    int TriggerCount(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // 0 without a controller.
    int LayerCount() const;
    std::string GetLayerName(int layer) const;
    // -1 when no layer has that name.
    int GetLayerIndex(std::string_view name) const;
    float GetLayerWeight(int layer) const;
    // Weights are kept between 0 and 1.
    void SetLayerWeight(int layer, float weight);

    // Only during the inverse-kinematics pass; at other times they warn once and do nothing.
    // Weights are kept between 0 and 1.
    void SetIKPosition(IKGoal goal, const glm::vec3& position);
    void SetIKRotation(IKGoal goal, const glm::quat& rotation);
    void SetIKPositionWeight(IKGoal goal, float weight);
    void SetIKRotationWeight(IKGoal goal, float weight);
    void SetLookAtPosition(const glm::vec3& position);
    void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f,
                         float eyesWeight = 0.0f, float clampWeight = 0.5f);
    // The pass running now, or else the last pass that ran.
    glm::vec3 GetIKPosition(IKGoal goal) const;
    glm::quat GetIKRotation(IKGoal goal) const;
    float GetIKPositionWeight(IKGoal goal) const;
    float GetIKRotationWeight(IKGoal goal) const;
    // The record of the last pass on `layer`; nullptr while none has run on it.
    const AnimatorIK* IKPass(int layer) const;
    bool InIKPass() const { return passLayer_ >= 0; }

  protected:
    void OnCreated() override;
    void OnDestroyed() override;

  private:
    friend class AnimatorSystem;

    struct Slot {
        float floatValue = 0.0f;
        int intValue = 0;
        bool boolValue = false;
        int fired = 0;
    };

    // Called by the animator system once per frame.
    void RunPass();
    // Values start from the controller's defaults whenever the controller changes.
    void Bind() const;
    Slot* Find(std::string_view name, AnimatorParameterType type, bool orTrigger = false) const;
    void WarnOnce(const std::string& key, std::string_view text) const;
    AnimatorIK* Recording(const char* what);
    [[gnu::noinline]] void WarnOutsidePass(const char* what) const;
    const AnimatorIK* Reading() const;

    mutable std::shared_ptr<AnimatorController> bound_;
    mutable std::vector<Slot> slots_;
    mutable std::vector<float> weights_;
    mutable std::vector<AnimatorIK> passes_;
    mutable std::vector<bool> passed_;
    mutable std::set<std::string, std::less<>> warned_;
    // The object's components for one layer's pass, kept between passes for its room only.
    std::vector<std::shared_ptr<Component>> passComponents_;
    int passLayer_ = -1;
    int lastLayer_ = -1;
};

}  // namespace mirewind::engine
