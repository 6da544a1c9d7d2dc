#include "platform/engine/NumberFormat.h"

#include <array>
#include <cctype>
#include <sstream>

#include "platform/engine/Runtime.h"

namespace mirewind::engine {

namespace {

struct CultureConventions {
    std::string_view name;
    wchar_t groupSeparator;
    wchar_t decimalSeparator;
};

// The first entry is the invariant culture, used for every name not listed.
constexpr std::array<CultureConventions, 5> kCultures = {{
    {"", L',', L'.'},
    {"en-US", L',', L'.'},
    {"ja-JP", L',', L'.'},
    {"de-DE", L'.', L','},
    {"fr-FR", L'\u202F', L','},
}};

constexpr std::string_view kInvariantCulture = "en-US";

class CulturePunct : public std::numpunct<wchar_t> {
  public:
    explicit CulturePunct(const CultureConventions& conventions) : conventions_(conventions) {}

  protected:
    wchar_t do_thousands_sep() const override { return conventions_.groupSeparator; }
    wchar_t do_decimal_point() const override { return conventions_.decimalSeparator; }
    std::string do_grouping() const override { return "\3"; }

  private:
    CultureConventions conventions_;
};

// Culture names compare without regard to case, as "en-us" names the same culture.
bool SameCulture(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const std::locale& NumberFormat::LocaleOf(std::string_view culture) {
    static const auto locales = [] {
        std::array<std::locale, kCultures.size()> built;
        for (size_t i = 0; i < kCultures.size(); ++i)
            built[i] = std::locale(std::locale::classic(), new CulturePunct(kCultures[i]));
        return built;
    }();
    for (size_t i = 1; i < kCultures.size(); ++i)
        if (SameCulture(kCultures[i].name, culture))
            return locales[i];
    return locales[0];
}

std::string NumberFormat::ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<char32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string NumberFormat::Grouped(int value, const std::string& culture) {
    std::wostringstream out;
    out.imbue(LocaleOf(culture));
    out << value;
    return ToUtf8(out.str());
}

std::string NumberFormat::Grouped(int value) {
    return Grouped(value, CurrentCulture());
}

std::string NumberFormat::CurrentCulture() {
    if (Runtime* runtime = Runtime::CurrentOrNull())
        return runtime->GetDevice().Culture();
    return std::string(kInvariantCulture);
}

}  // namespace mirewind::engine
