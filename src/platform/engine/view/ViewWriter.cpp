/*
 * Builds JSON text by appending to the end of one buffer. A value first goes through Separate,
 * which puts in a comma when one is due, and then adds its bytes with Put or Room. The bracket
 * depth, the flags in first_ and afterKey_ carry what the next comma depends on, so calls must
 * come in document order: open, key, value, close.
 */
#include "platform/engine/view/ViewWriter.h"

#include <algorithm>

namespace mirewind::engine {

namespace {
constexpr std::int64_t kViewWriterPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
}  // namespace

// The buffer keeps its size, and first_ needs no reset because Open sets the flag of a level as it
// enters it.
void ViewWriter::Clear() {
    size_ = 0;
    depth_ = 0;
    afterKey_ = false;
}

// At least doubles the buffer, so that many small writes seldom reallocate. With 100 bytes of
// room, 90 written and 20 wanted it grows to 366. A pointer got from Room earlier is invalid
// afterwards.
void ViewWriter::Grow(size_t n) {
    out_.resize(std::max(out_.size() * 2, size_ + n + 256));
}

void ViewWriter::Open(char bracket) {
    Separate();
    Put(bracket);
    if (depth_ < kMaxDepth)
        first_[depth_] = true;
    ++depth_;
}

void ViewWriter::Close(char bracket) {
    Put(bracket);
    if (depth_ > 0)
        --depth_;
}

void ViewWriter::BeginObject() {
    Open('{');
}

void ViewWriter::EndObject() {
    Close('}');
}

void ViewWriter::BeginArray() {
    Open('[');
}

void ViewWriter::EndArray() {
    Close(']');
}

// The flag is set last, since the Separate inside String would otherwise use it up and the value
// would get a comma after the colon.
void ViewWriter::Key(std::string_view name) {
    String(name);
    Put(':');
    afterKey_ = true;
}

void ViewWriter::Key(ObjectId id) {
    Id(id);
    Put(':');
    afterKey_ = true;
}

void ViewWriter::RawKey(std::string_view key) {
    Separate();
    Put(key.data(), key.size());
    afterKey_ = true;
}

void ViewWriter::Int(std::int64_t value) {
    Fixed(value, 0);
}

void ViewWriter::Fixed(std::int64_t scaled, int decimals) {
    Separate();
    if (decimals < 0 || decimals > 6)
        decimals = 0;
    // Written backwards into a small buffer and appended once: numbers are most of a delta.
    char digits[32];
    char* end = digits + sizeof digits;
    char* at = end;
    // The magnitude in unsigned form, so that the lowest number has one too.
    std::uint64_t magnitude =
        scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    // With scaled 1250 and two decimals the parts are 12 and 50; the trailing zero is dropped and
    // "12.5" comes out. For -3 the fraction keeps both places, which gives "-0.03".
    if (decimals > 0) {
        const auto power = static_cast<std::uint64_t>(kViewWriterPowers[decimals]);
        std::uint64_t fraction = magnitude % power;
        magnitude /= power;
        if (fraction != 0) {
            int places = decimals;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --places;
            }
            for (; places > 0; --places) {
                *--at = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            *--at = '.';
        }
    }
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (scaled < 0)
        *--at = '-';
    Put(at, static_cast<size_t>(end - at));
}

void ViewWriter::String(std::string_view text) {
    Separate();
    static constexpr char kHex[] = "0123456789abcdef";
    Put('"');
    // Runs that need no escape go in whole: names and texts are mostly such a run.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // Unsigned, so that bytes of 0x80 and above are not taken for control characters and pass
        // through unchanged.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && ch != '"' && ch != '\\')
            continue;
        // Flushes the plain run before the escaped character; the next run starts just after it.
        Put(text.data() + run, i - run);
        run = i + 1;
        switch (ch) {
            case '"':
                Put("\\\"", 2);
                break;
            case '\\':
                Put("\\\\", 2);
                break;
            case '\n':
                Put("\\n", 2);
                break;
            case '\r':
                Put("\\r", 2);
                break;
            case '\t':
                Put("\\t", 2);
                break;
            default:
                Put("\\u00", 4);
                Put(kHex[byte >> 4]);
                Put(kHex[byte & 15]);
        }
    }
    Put(text.data() + run, text.size() - run);
    Put('"');
}

void ViewWriter::Id(ObjectId id) {
    Separate();
    char digits[32];
    char* end = digits + sizeof digits;
    char* at = end;
    auto put = [&](std::uint64_t n) {
        do {
            *--at = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
    };
    *--at = '"';
    put(id.generation);
    *--at = '.';
    put(id.index);
    *--at = '"';
    Put(at, static_cast<size_t>(end - at));
}

void ViewWriter::Colour(std::uint32_t rgba) {
    Separate();
    static constexpr char kHex[] = "0123456789abcdef";
    // Two quotes, the hash and eight digits make 11 bytes. The highest four bits come first:
    // 0xFF8000FF gives "#ff8000ff".
    char* at = Room(11);
    at[0] = '"';
    at[1] = '#';
    for (int i = 0; i < 8; ++i)
        at[2 + i] = kHex[(rgba >> (28 - 4 * i)) & 15];
    at[10] = '"';
    size_ += 11;
}

void ViewWriter::Null() {
    Separate();
    Put("null", 4);
}

}  // namespace mirewind::engine
