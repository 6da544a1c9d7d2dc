#pragma once

#include "platform/engine/Component.h"

namespace mirewind {

// Marks an object for whoever reads the scene; it does nothing.
class CommentObject : public engine::Component {
    MW_REFLECTED(CommentObject, engine::Component)
};

}  // namespace mirewind
