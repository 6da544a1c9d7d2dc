/*
 * Turns comma-separated text into lists of integers or strings and back. Both splitters answer
 * missing or empty text with an empty list and otherwise walk it with ForEachPiece; the integer
 * one passes each piece to ParsePiece, where one bad piece throws and so discards the whole list.
 * The registered operations wrap the same functions, taking owned strings where the splitters take
 * views.
 */
#include "core/JsonHelper.h"

#include <charconv>
#include <optional>
#include <string>

#include "platform/engine/StaticBuilder.h"

namespace mirewind {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Tolerates white space around the number and one leading plus: " +7 " gives 7, while "+-7", "7x"
// and a blank piece throw. The message quotes the piece as it was stored, before trimming.
int ParsePiece(std::string_view piece) {
    std::string_view s = piece;
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    // from_chars takes a minus but not a plus; a plus before a minus is no number.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-')
            s = {};
    }
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Comparing the end matters: for "12a" from_chars reports success and stops after 12, so only
    // the leftover character shows that the piece is bad. A number beyond the int range is caught
    // by ec.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw FormatError("not a 32-bit integer: \"" + std::string(piece) + "\"");
    return value;
}

// Calls back once more than there are commas: "1,,2" gives "1", "" and "2", and a trailing comma
// gives a last empty piece.
template <typename F>
void ForEachPiece(std::string_view text, F&& piece) {
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        piece(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return;
        start = comma + 1;
    }
}

}  // namespace

std::vector<int> JsonHelper::SplitCommaInt(std::optional<std::string_view> text) {
    std::vector<int> out;
    if (!text || text->empty())
        return out;
    ForEachPiece(*text, [&](std::string_view p) { out.push_back(ParsePiece(p)); });
    return out;
}

std::vector<std::string> JsonHelper::SplitCommaString(std::optional<std::string_view> text) {
    std::vector<std::string> out;
    if (!text || text->empty())
        return out;
    ForEachPiece(*text, [&](std::string_view p) { out.emplace_back(p); });
    return out;
}

std::string JsonHelper::JoinInt(const std::vector<int>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(values[i]);
    }
    return out;
}

std::string JsonHelper::JoinString(const std::vector<std::string>& values) {
    std::string out;
    // A list holding one empty string joins to the same text as an empty list, so it splits back
    // to no elements.
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += values[i];
    }
    return out;
}

// Missing text (null) is the record's entry that was never written.
MW_REGISTER_STATICS(JsonHelper) {
    type.Operation(
            "SplitCommaInt",
            +[](std::optional<std::string> text) {
                // The view points into this call's own string, which outlives the split; the
                // result holds copies.
                return JsonHelper::SplitCommaInt(text ? std::optional<std::string_view>(*text)
                                                      : std::nullopt);
            })
        .Operation(
            "SplitCommaString",
            +[](std::optional<std::string> text) {
                return JsonHelper::SplitCommaString(text ? std::optional<std::string_view>(*text)
                                                         : std::nullopt);
            })
        .Operation("JoinInt", &JsonHelper::JoinInt)
        .Operation("JoinString", &JsonHelper::JoinString);
}

}  // namespace mirewind
