#pragma once

#include "platform/engine/FieldTraits.h"

namespace mirewind {

// How the last skill check ended: NONE while one runs, and before the first.
enum class SkillCheckResult { NONE = 0, WIN = 1, LOSE = 2 };

}  // namespace mirewind

MW_ENUM_NAMES(mirewind::SkillCheckResult, "NONE", "WIN", "LOSE");
