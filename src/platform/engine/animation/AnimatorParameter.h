#pragma once

#include <string>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Reflected.h"

namespace mirewind::engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

// A parameter an animator controller declares, with the value each animator starts from.
// A trigger is a switch that stays set until the animator's next pass uses it up.
class AnimatorParameter : public Reflected {
    MW_REFLECTED(AnimatorParameter, Reflected)
  public:
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

}  // namespace mirewind::engine

MW_ENUM_NAMES(mirewind::engine::AnimatorParameterType, "Float", "Int", "Bool", "Trigger");
