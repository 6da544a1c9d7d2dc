#pragma once

#include "platform/engine/Component.h"

namespace mirewind::engine {

// Lays its children out in a row; the paddings keep them clear of the group's edges.
class HorizontalLayoutGroup : public Component {
    MW_REFLECTED(HorizontalLayoutGroup, Component)
  public:
    int paddingLeft = 0;
    int paddingRight = 0;
    int spacing = 0;

    void SetPaddingLeft(int value) { paddingLeft = value; }
    void SetPaddingRight(int value) { paddingRight = value; }
    void SetSpacing(int value) { spacing = value; }
};

}  // namespace mirewind::engine
