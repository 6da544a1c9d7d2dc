/*
 * Registers Score2Multiplier with the engine, with no fields of its own.
 */
#include "platform/runner/Score2Multiplier.h"

#include "platform/engine/Registry.h"

namespace mirewind::runner {

MW_REGISTER(Score2Multiplier) {}

}  // namespace mirewind::runner
