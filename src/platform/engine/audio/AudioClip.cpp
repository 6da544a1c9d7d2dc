/*
 * Registers the clip's length under the field name "length".
 */
#include "platform/engine/audio/AudioClip.h"

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(AudioClip) {
    type.Field("length", &AudioClip::length);
}

}  // namespace mirewind::engine
