#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/engine/ObjectId.h"

namespace mirewind::engine {

// Writes compact JSON into one buffer that keeps its room from message to message, so that
// writing a steady stream allocates nothing once the buffer has grown to the largest message.
// Commas go in by themselves: every value after the first in an object or an array gets one.
class ViewWriter {
  public:
    void Clear();
    std::string_view Text() const { return {out_.data(), size_}; }
    size_t Size() const { return size_; }

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // A member's name; the value written next is its value.
    void Key(std::string_view name);
    // A name written in code, which needs no escape: put in whole.
    template <size_t N>
    void Key(const char (&name)[N]) {
        Separate();
        char* at = Room(N + 2);
        at[0] = '"';
        std::memcpy(at + 1, name, N - 1);
        at[N] = '"';
        at[N + 1] = ':';
        size_ += N + 2;
        afterKey_ = true;
    }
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
    void Separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (depth_ > 0 && depth_ <= kMaxDepth) {
            if (!first_[depth_ - 1])
                Put(',');
            first_[depth_ - 1] = false;
        }
    }
    void Open(char bracket);
    void Close(char bracket);
    // Room for `n` more bytes at the end, written in place and then counted into size_.
    char* Room(size_t n) {
        if (out_.size() - size_ < n)
            Grow(n);
        return out_.data() + size_;
    }
    void Grow(size_t n);
    void Put(char ch) {
        *Room(1) = ch;
        ++size_;
    }
    void Put(const char* text, size_t n) {
        std::memcpy(Room(n), text, n);
        size_ += n;
    }

    // Its size is the room; what is written is the first size_ bytes.
    std::string out_;
    size_t size_ = 0;
    bool first_[kMaxDepth] = {};
    int depth_ = 0;
    bool afterKey_ = false;
};

}  // namespace mirewind::engine
