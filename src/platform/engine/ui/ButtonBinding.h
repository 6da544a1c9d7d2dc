#pragma once

#include <string>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Reflected.h"
#include "platform/engine/Value.h"

namespace mirewind::engine {

enum class ButtonArgument { None, Int, Float, Bool, String, Object };

// One thing a click does, as scene data writes it: call `operation` on the components of
// `target` that have it, with no argument or with the one argument `argumentKind` picks.
class ButtonBinding : public Reflected {
    MW_REFLECTED(ButtonBinding, Reflected)
  public:
    Ref<GameObject> target;
    std::string operation;
    ButtonArgument argumentKind = ButtonArgument::None;
    int intArgument = 0;
    float floatArgument = 0.0f;
    bool boolArgument = false;
    std::string stringArgument;
    Ref<GameObject> objectArgument;

    Value Argument() const;
    // The argument a kind picks out of the values beside it; the framework's call step
    // writes its argument the same way.
    static Value MakeArgument(ButtonArgument kind, int intValue, float floatValue, bool boolValue,
                              const std::string& stringValue, const Ref<GameObject>& objectValue);
};

}  // namespace mirewind::engine

MW_ENUM_NAMES(mirewind::engine::ButtonArgument, "none", "int", "float", "bool", "string", "object");
