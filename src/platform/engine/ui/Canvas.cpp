/*
 * Registers the canvas's sorting order and render mode as fields.
 */
#include "platform/engine/ui/Canvas.h"

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(Canvas) {
    type.Field("sortingOrder", &Canvas::sortingOrder).Field("renderMode", &Canvas::renderMode);
}

}  // namespace mirewind::engine
