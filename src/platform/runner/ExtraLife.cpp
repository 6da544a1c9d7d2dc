/*
 * Registers ExtraLife with the engine, with no fields of its own.
 */
#include "platform/runner/ExtraLife.h"

#include "platform/engine/Registry.h"

namespace mirewind::runner {

MW_REGISTER(ExtraLife) {}

}  // namespace mirewind::runner
