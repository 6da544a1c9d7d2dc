#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FormatError.h"

namespace mirewind {

// The comma-list codec with which the progress record stores its lists: cut at every ",",
// no quoting, no trimming. A string that holds a comma does not survive a join and a split.
class JsonHelper {
  public:
    JsonHelper() = delete;

    // Missing or empty text: an empty list. A piece that is not a 32-bit integer (an empty
    // piece too) raises FormatError.
    static std::vector<int> SplitCommaInt(std::optional<std::string_view> text);
    static std::vector<std::string> SplitCommaString(std::optional<std::string_view> text);
    static std::string JoinInt(const std::vector<int>& values);
    static std::string JoinString(const std::vector<std::string>& values);
};

}  // namespace mirewind
