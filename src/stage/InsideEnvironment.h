#pragma once

#include "platform/engine/Component.h"

namespace mirewind {

// Switches the scene's ambient light between indoors and outdoors, from trigger zones at the
// doorways. Both keep the fog on and light the scene with three colours.
class InsideEnvironment : public engine::Component {
    MW_REFLECTED(InsideEnvironment, engine::Component)
  public:
    static constexpr float kInsideSky = 0.1f;
    static constexpr float kInsideEquator = 0.003f;
    static constexpr float kInsideGround = 0.13f;
    static constexpr float kOutsideSky = 0.79f;
    static constexpr float kOutsideEquator = 0.0f;
    static constexpr float kOutsideGround = 0.39f;

    void EnterInside();
    void EnterOutSide();
};

}  // namespace mirewind
