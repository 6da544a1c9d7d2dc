/*
 * Registers the sprite's width and height as fields.
 */
#include "platform/engine/ui/Sprite.h"

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(Sprite) {
    type.Field("width", &Sprite::width).Field("height", &Sprite::height);
}

}  // namespace mirewind::engine
