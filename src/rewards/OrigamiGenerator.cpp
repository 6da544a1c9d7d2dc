/*
 * Registers the origami generator, which adds no fields of its own.
 */
#include "rewards/OrigamiGenerator.h"

#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(OrigamiGenerator) {}

}  // namespace mirewind
