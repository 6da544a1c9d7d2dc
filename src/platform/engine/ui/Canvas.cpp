/*
 * Stores the canvas settings and ticks the interface's change clock when one of them really
 * changes.
 */
#include "platform/engine/ui/Canvas.h"

#include "platform/engine/ChangeClock.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(Canvas) {
    type.Field("sortingOrder", &Canvas::SortingOrder, &Canvas::SetSortingOrder)
        .Field("renderMode", &Canvas::RenderMode, &Canvas::SetRenderMode);
}

void Canvas::SetSortingOrder(int value) {
    // Writing the value already held returns before the tick, so repeated writes do not count as
    // changes to the interface.
    if (value == sortingOrder_)
        return;
    sortingOrder_ = value;
    InterfaceClock::Tick(Id());
}

void Canvas::SetRenderMode(CanvasRenderMode value) {
    if (value == renderMode_)
        return;
    renderMode_ = value;
    // Whether the canvas covers the screen moves every rectangle under it.
    InterfaceClock::Tick({});
}

}  // namespace mirewind::engine
