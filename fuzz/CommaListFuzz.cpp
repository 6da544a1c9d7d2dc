// The comma-list codec of the progress record (JsonHelper): the input is a stored list's text.
// A split never fails on text lists; a number list either raises FormatError or gives numbers
// that join and split back to themselves; a text list joins back to the very text it came
// from.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "FuzzSupport.h"
#include "core/FormatError.h"
#include "core/JsonHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using mirewind::JsonHelper;
    const std::string text = mirewind::fuzz::Text(data, size);

    auto strings = JsonHelper::SplitCommaString(text);
    if (JsonHelper::JoinString(strings) != text)
        mirewind::fuzz::Fail("a text list does not join back to its text");

    std::optional<std::vector<int>> numbers;
    try {
        numbers = JsonHelper::SplitCommaInt(text);
    } catch (const mirewind::FormatError&) {
        return 0;
    }
    if (numbers->size() != strings.size())
        mirewind::fuzz::Fail("a number list has another length than the text list");
    // A FormatError here is not caught: a joined list must always split again.
    if (JsonHelper::SplitCommaInt(JsonHelper::JoinInt(*numbers)) != *numbers)
        mirewind::fuzz::Fail("a number list does not survive a join and a split");
    return 0;
}
