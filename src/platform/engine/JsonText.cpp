/*
 * Parses JSON text, but first scans its brackets without recursion so that too deep a nesting is
 * turned down before a value is built.
 */
#include "platform/engine/JsonText.h"

namespace mirewind::engine {

bool NestsDeeperThan(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so the quote in \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket at depth 0 is ignored; size_t would wrap around below zero.
            --depth;
        }
    }
    return false;
}

nlohmann::json ParseJsonText(std::string_view text, std::string* error) {
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return nlohmann::json(nlohmann::json::value_t::discarded);
    };
    if (NestsDeeperThan(text, kMaxJsonDepth))
        return fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    // With false as the last argument the library reports bad text as a discarded value instead of
    // throwing.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded())
        return fail("not valid JSON");
    return j;
}

}  // namespace mirewind::engine
