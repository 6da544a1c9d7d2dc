/*
 * Registers Invincibility with the engine, with no fields of its own.
 */
#include "platform/runner/Invincibility.h"

#include "platform/engine/Registry.h"

namespace mirewind::runner {

MW_REGISTER(Invincibility) {}

}  // namespace mirewind::runner
