#pragma once

#include "platform/engine/FieldTraits.h"

namespace mirewind {

// The kinds of quick-time event a skill-check step may start.
enum class QTEType { SingleKeypress = 0, HoldKey = 1, ButtonMash = 2, SingleAxis = 3 };

}  // namespace mirewind

MW_ENUM_NAMES(mirewind::QTEType, "SingleKeypress", "HoldKey", "ButtonMash", "SingleAxis");
