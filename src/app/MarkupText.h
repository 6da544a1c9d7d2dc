#pragma once

#include <string>
#include <string_view>

namespace mirewind {

// Text made safe inside the elements and the quoted attributes of an XML or HTML page: the
// markup characters as entities, and the control characters XML 1.0 does not allow (all but
// tab and line ends) as spaces.
std::string MarkupEscaped(std::string_view text);

}  // namespace mirewind
