#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

#include "platform/engine/FieldTraits.h"

namespace mirewind::engine {

enum class IKGoal { LeftFoot, RightFoot, LeftHand, RightHand };

// What the components of an animator's object asked of one inverse-kinematics pass of one
// layer. Every pass starts from these defaults: a limb or a look-at that nobody set this
// pass has weight 0.
struct AnimatorIK {
    struct Goal {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        float positionWeight = 0.0f;
        float rotationWeight = 0.0f;
    };
    struct LookAt {
        glm::vec3 position{0.0f};
        float weight = 0.0f;
        float bodyWeight = 0.0f;
        float headWeight = 1.0f;
        float eyesWeight = 0.0f;
        float clampWeight = 0.5f;
    };

    int layer = 0;
    // The engine frame the pass ran in.
    std::int64_t frame = 0;
    std::array<Goal, 4> goals{};
    LookAt lookAt{};

    Goal& operator[](IKGoal goal) { return goals[static_cast<size_t>(goal)]; }
    const Goal& operator[](IKGoal goal) const { return goals[static_cast<size_t>(goal)]; }
};

}  // namespace mirewind::engine

MW_ENUM_NAMES(mirewind::engine::IKGoal, "LeftFoot", "RightFoot", "LeftHand", "RightHand");
