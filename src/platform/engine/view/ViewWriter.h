#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/ObjectId.h"

namespace mirewind::engine {

// Writes compact JSON into one string that keeps its room from message to message, so that
// writing a steady stream allocates nothing once the string has grown to the largest message.
// Commas go in by themselves: every value after the first in an object or an array gets one.
class ViewWriter {
  public:
    void Clear();
    std::string_view Text() const { return out_; }
    size_t Size() const { return out_.size(); }

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // A member's name; the value written next is its value.
    void Key(std::string_view name);
    void Key(ObjectId id);
    // A member's name written already as JSON, with its quotes and its colon.
    void RawKey(std::string_view key);

    void Int(std::int64_t value);
    // `scaled` / 10^decimals, without trailing zeros ("12.5", "-0.03", "7").
    void Fixed(std::int64_t scaled, int decimals);
    void String(std::string_view text);
    // "index.generation", as ObjectId::ToString writes it.
    void Id(ObjectId id);
    // "#rrggbbaa" of a colour packed as 0xRRGGBBAA.
    void Colour(std::uint32_t rgba);
    void Null();

  private:
    static constexpr int kMaxDepth = 16;

    // The comma before a value, unless it is the first of its object or array or follows a key.
    void Separate();
    void Open(char bracket);
    void Close(char bracket);

    std::string out_;
    bool first_[kMaxDepth] = {};
    int depth_ = 0;
    bool afterKey_ = false;
};

}  // namespace mirewind::engine
