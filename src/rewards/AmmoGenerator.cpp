/*
 * Registers the ammunition generator, which adds no fields of its own.
 */
#include "rewards/AmmoGenerator.h"

#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(AmmoGenerator) {}

}  // namespace mirewind
