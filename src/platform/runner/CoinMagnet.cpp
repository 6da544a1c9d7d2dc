/*
 * Registers CoinMagnet with the engine, adding no fields of its own.
 */
#include "platform/runner/CoinMagnet.h"

#include "platform/engine/Registry.h"

namespace mirewind::runner {

MW_REGISTER(CoinMagnet) {}

}  // namespace mirewind::runner
