#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace mirewind::engine {

// Draws a model on its object. Headless nothing is drawn; the model shows while the renderer
// is enabled on an active object.
class Renderer : public Component {
    MW_REFLECTED(Renderer, Component)
  public:
    // The model's name, for reading scene data back.
    std::string mesh;

    bool IsVisible() const;
};

}  // namespace mirewind::engine
