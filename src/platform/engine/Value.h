#pragma once

#include <string>
#include <variant>

#include "platform/engine/Ref.h"

namespace mirewind::engine {

class GameObject;

// The argument of a message, delayed call or interface event sent by name.
using Value = std::variant<std::monostate, int, float, bool, std::string, Ref<GameObject>>;

enum class ValueKind { None, Int, Float, Bool, String, Object };

inline ValueKind KindOf(const Value& v) {
    return static_cast<ValueKind>(v.index());
}

std::string DescribeValue(const Value& v);

}  // namespace mirewind::engine
