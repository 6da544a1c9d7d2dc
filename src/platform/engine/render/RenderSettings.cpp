#include "platform/engine/render/RenderSettings.h"

#include "platform/engine/Runtime.h"

namespace mirewind::engine {}  // namespace mirewind::engine
