#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FieldTraits.h"

namespace mirewind::engine {

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// The root of a piece of interface. It only carries settings: showing and hiding what lies
// under it is the business of whoever enables those components (the framework's menus).
class Canvas : public Component {
    MW_REFLECTED(Canvas, Component)
  public:
    int sortingOrder = 0;
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;

    // A screen-space canvas covers the whole screen, whatever its own layout fields say.
    bool CoversScreen() const { return renderMode != CanvasRenderMode::WorldSpace; }
};

}  // namespace mirewind::engine

MW_ENUM_NAMES(mirewind::engine::CanvasRenderMode, "ScreenSpaceOverlay", "ScreenSpaceCamera",
              "WorldSpace");
