#pragma once

#include "platform/engine/Component.h"

namespace mirewind {

// A marker that scene data places on doors; the game's code neither reads nor writes it.
class Door : public engine::Component {
    MW_REFLECTED(Door, engine::Component)
  public:
    bool Opened() const { return bOpened_; }
    void SetOpened(bool value);

  private:
    bool bOpened_ = false;
};

}  // namespace mirewind
