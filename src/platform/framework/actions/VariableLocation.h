#pragma once

#include "platform/engine/FieldTraits.h"

namespace mirewind::framework {

// Which set of game variables a step reads or writes: the globals or the active scene's.
enum class VariableLocation { Global, Local };

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::VariableLocation, "Global", "Local");
