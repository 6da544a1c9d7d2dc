#pragma once

#include "platform/engine/Color.h"

namespace mirewind::engine {

class Runtime;

// How the ambient light of the world is made up.
enum class AmbientMode { Skybox, Trilight, Flat };

// The lighting of the world as a whole (a runtime service): fog and the ambient light. Headless
// nothing is lit; the values are kept for whoever reads them.
class RenderSettings {
  public:
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    AmbientMode ambientMode = AmbientMode::Skybox;
    // Used by the three-colour mode: light from above, from the horizon and from below.
    Color ambientSkyColor{0.21f, 0.23f, 0.26f, 1.0f};
    Color ambientEquatorColor{0.11f, 0.13f, 0.13f, 1.0f};
    Color ambientGroundColor{0.05f, 0.04f, 0.03f, 1.0f};
    // Used by the flat mode.
    Color ambientLight{0.21f, 0.23f, 0.26f, 1.0f};
};

}  // namespace mirewind::engine
