/*
 * Registers the marker component with no fields or operations.
 */
#include "stage/CommentObject.h"

#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(CommentObject) {}

}  // namespace mirewind
