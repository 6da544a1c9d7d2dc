#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FieldTraits.h"

namespace mirewind::engine {

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// The root of a piece of interface. It only carries settings: showing and hiding what lies
// under it is the business of whoever enables those components (the framework's menus). Its
// settings are written through setters, which tick the interface's change clock.
class Canvas : public Component {
    MW_REFLECTED(Canvas, Component)
  public:
    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int value);
    CanvasRenderMode RenderMode() const { return renderMode_; }
    void SetRenderMode(CanvasRenderMode value);

    // A screen-space canvas covers the whole screen, whatever its own layout fields say.
    bool CoversScreen() const { return renderMode_ != CanvasRenderMode::WorldSpace; }

  private:
    int sortingOrder_ = 0;
    CanvasRenderMode renderMode_ = CanvasRenderMode::ScreenSpaceOverlay;
};

}  // namespace mirewind::engine

MW_ENUM_NAMES(mirewind::engine::CanvasRenderMode, "ScreenSpaceOverlay", "ScreenSpaceCamera",
              "WorldSpace");
