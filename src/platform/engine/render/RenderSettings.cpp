/*
 * Reaches the world's lighting settings as a service of the current runtime.
 */
#include "platform/engine/render/RenderSettings.h"

#include "platform/engine/Runtime.h"

namespace mirewind::engine {

RenderSettings& RenderSettings::Get() {
    return Runtime::Current().Service<RenderSettings>();
}

}  // namespace mirewind::engine
