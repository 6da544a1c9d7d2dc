#pragma once

#include <stdexcept>
#include <string>

namespace mirewind {

// Stored text that does not have the form it must have (a number list with a piece that is
// not an integer). Raised to the caller; no partial result is returned.
class FormatError : public std::runtime_error {
  public:
    explicit FormatError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace mirewind
