/*
 * Builds the error for following an empty handle, and offers a throwing function that takes the
 * type name as a view and copies it into a string.
 */
#include "platform/engine/EmptyHandle.h"

#include <string_view>

#include "platform/engine/Ref.h"

namespace mirewind::engine {

EmptyHandle::EmptyHandle(const std::string& typeName, ObjectId id)
    : std::logic_error("empty handle Ref<" + typeName + "> (id " + id.ToString() +
                       ") followed: its target is gone or was never set"),
      id_(id) {}

void ThrowEmptyHandle(std::string_view typeName, ObjectId id) {
    throw EmptyHandle(std::string(typeName), id);
}

}  // namespace mirewind::engine
