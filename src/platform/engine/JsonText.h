#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace mirewind::engine {

// Outside JSON (scene, template and asset files, bundle entries, saves, the download cache's
// index) nests at most this deep. The library prints, copies and compares values by
// recursion, so a few hundred kilobytes of brackets would otherwise overflow the stack where
// an error shows the value or a reader copies it. Real files nest a dozen levels.
inline constexpr size_t kMaxJsonDepth = 512;

// Whether arrays and objects in `text` nest deeper than `limit`; brackets inside strings do not
// count. Text that is not JSON is judged as far as it reads as JSON.
bool NestsDeeperThan(std::string_view text, size_t limit);

// The value `text` holds; a discarded value when it is not JSON or nests deeper than
// kMaxJsonDepth, with `error` saying which ("not valid JSON", "nested deeper than 512 levels").
nlohmann::json ParseJsonText(std::string_view text, std::string* error = nullptr);

}  // namespace mirewind::engine
