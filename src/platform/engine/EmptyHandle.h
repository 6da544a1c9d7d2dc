#pragma once

#include <stdexcept>
#include <string>

#include "platform/engine/ObjectId.h"

namespace mirewind::engine {

// A handle was followed (`->`, `*`) while its target was gone or never set. The message names
// the handle's type and the id it last named.
class EmptyHandle : public std::logic_error {
  public:
    EmptyHandle(const std::string& typeName, ObjectId id);
    ObjectId Id() const { return id_; }

  private:
    ObjectId id_;
};

}  // namespace mirewind::engine
