#pragma once

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"

namespace mirewind::engine {

// A light on its object. Headless nothing is lit; the light is on while it is enabled on an
// active object.
class Light : public Component {
    MW_REFLECTED(Light, Component)
  public:
    Color color = Color::White();
    float intensity = 1.0f;
    float range = 10.0f;

    bool IsLit() const;
};

}  // namespace mirewind::engine
