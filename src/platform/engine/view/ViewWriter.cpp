#include "platform/engine/view/ViewWriter.h"

#include <charconv>

namespace mirewind::engine {

namespace {
constexpr std::int64_t kViewWriterPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
}  // namespace

void ViewWriter::Clear() {
    out_.clear();
    depth_ = 0;
    afterKey_ = false;
}

void ViewWriter::Separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ > 0 && depth_ <= kMaxDepth) {
        if (!first_[depth_ - 1])
            out_ += ',';
        first_[depth_ - 1] = false;
    }
}

void ViewWriter::Open(char bracket) {
    Separate();
    out_ += bracket;
    if (depth_ < kMaxDepth)
        first_[depth_] = true;
    ++depth_;
}

void ViewWriter::Close(char bracket) {
    out_ += bracket;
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

void ViewWriter::Key(std::string_view name) {
    String(name);
    out_ += ':';
    afterKey_ = true;
}

void ViewWriter::Key(ObjectId id) {
    Id(id);
    out_ += ':';
    afterKey_ = true;
}

void ViewWriter::Int(std::int64_t value) {
    Separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
}

void ViewWriter::Fixed(std::int64_t scaled, int decimals) {
    if (decimals <= 0 || decimals > 6) {
        Int(scaled);
        return;
    }
    Separate();
    const std::int64_t power = kViewWriterPowers[decimals];
    // The magnitude in unsigned form, so that the lowest number has one too.
    std::uint64_t magnitude =
        scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    if (scaled < 0)
        out_ += '-';
    const std::uint64_t whole = magnitude / static_cast<std::uint64_t>(power);
    std::uint64_t fraction = magnitude % static_cast<std::uint64_t>(power);
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
    out_.append(digits, end);
    if (fraction == 0)
        return;
    int places = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    out_ += '.';
    end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
    const int written = static_cast<int>(end - digits);
    out_.append(static_cast<size_t>(places - written), '0');
    out_.append(digits, end);
}

void ViewWriter::String(std::string_view text) {
    Separate();
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out_ += "\\u00";
                    out_ += kHex[byte >> 4];
                    out_ += kHex[byte & 15];
                } else {
                    out_ += ch;
                }
        }
    }
    out_ += '"';
}

void ViewWriter::Id(ObjectId id) {
    Separate();
    char digits[24];
    out_ += '"';
    auto end = std::to_chars(digits, digits + sizeof digits, id.index).ptr;
    out_.append(digits, end);
    out_ += '.';
    end = std::to_chars(digits, digits + sizeof digits, id.generation).ptr;
    out_.append(digits, end);
    out_ += '"';
}

void ViewWriter::Colour(std::uint32_t rgba) {
    Separate();
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += "\"#";
    for (int shift = 28; shift >= 0; shift -= 4)
        out_ += kHex[(rgba >> shift) & 15];
    out_ += '"';
}

void ViewWriter::Null() {
    Separate();
    out_ += "null";
}

}  // namespace mirewind::engine
