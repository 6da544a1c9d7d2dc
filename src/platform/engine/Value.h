#pragma once

#include <string>
#include <string_view>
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

// "an int", "a string", "no argument": for messages that name a kind.
std::string_view ValueKindName(ValueKind kind);

// Whether an operation taking `wanted` can be called with `given`: numbers convert both ways
// (an int and a bool into each other), a missing argument is the default value, and an
// operation without an argument ignores one. Anything else is a mistake in the caller.
bool ArgumentFits(ValueKind wanted, ValueKind given);

}  // namespace mirewind::engine
