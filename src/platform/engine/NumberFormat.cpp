/*
 * Writes numbers as UTF-8 text with the separators of a culture, taken from one table. Decimal
 * does the work for Fixed and Percent on a string of digits, rounding and scaling without
 * floating-point arithmetic, while the integer form of Grouped goes through a wide stream with a
 * locale built from the same table. Text is put together in wide characters, because some
 * separators lie outside ASCII, and converted at the end. The overloads without a culture ask
 * CurrentCulture.
 */
#include "platform/engine/NumberFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/engine/Runtime.h"

namespace mirewind::engine {

namespace {

struct CultureConventions {
    std::string_view name;
    wchar_t groupSeparator;
    wchar_t decimalSeparator;
    // What follows the number of a percentage.
    std::wstring_view percentSuffix;
};

// The first entry is the invariant culture, used for every name not listed.
constexpr std::array<CultureConventions, 5> kCultures = {{
    {"", L',', L'.', L" %"},
    {"en-US", L',', L'.', L"%"},
    {"ja-JP", L',', L'.', L"%"},
    {"de-DE", L'.', L',', L"\u00A0%"},
    {"fr-FR", L'\u202F', L',', L"\u202F%"},
}};

// More decimals than any display asks for; keeps the digit buffer below bounded.
constexpr int kMaxDecimals = 20;
// Every finite double has at most 309 integer digits and 1074 fractional ones.
constexpr int kExactFractionDigits = 1074;

// What CurrentCulture answers when there is no runtime. It has a row of its own in the table, so
// its percentages carry no space, unlike those of the first row.
constexpr std::string_view kInvariantCulture = "en-US";

class CulturePunct : public std::numpunct<wchar_t> {
  public:
    explicit CulturePunct(const CultureConventions& conventions) : conventions_(conventions) {}

  protected:
    wchar_t do_thousands_sep() const override { return conventions_.groupSeparator; }
    wchar_t do_decimal_point() const override { return conventions_.decimalSeparator; }
    // One group size of three, which the stream repeats for all higher digits.
    std::string do_grouping() const override { return "\3"; }

  private:
    CultureConventions conventions_;
};

// Culture names compare without regard to case, as "en-us" names the same culture.
bool SameCulture(std::string_view a, std::string_view b) {
    // After this check both names have the same length, so one index serves for both.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

size_t IndexOf(std::string_view culture) {
    // Starts at 1 because row 0 is the fallback, reached when no name matches.
    for (size_t i = 1; i < kCultures.size(); ++i)
        if (SameCulture(kCultures[i].name, culture))
            return i;
    return 0;
}

// Adds one to the decimal digits in `digits`; answers whether the carry ran out at the front.
bool IncrementDigits(std::string& digits) {
    // Works from the last digit: "199" becomes "200" with false. "99" becomes "00" with true, and
    // the caller must put the 1 in front.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

}  // namespace

const std::locale& NumberFormat::LocaleOf(std::string_view culture) {
    // Built once and kept, so the returned reference stays good. Each locale owns the facet it is
    // given and deletes it.
    static const auto locales = [] {
        std::array<std::locale, kCultures.size()> built;
        for (size_t i = 0; i < kCultures.size(); ++i)
            built[i] = std::locale(std::locale::classic(), new CulturePunct(kCultures[i]));
        return built;
    }();
    return locales[IndexOf(culture)];
}

std::string NumberFormat::Decimal(double value, int scale, int decimals, bool grouped,
                                  std::string_view culture) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-\u221E" : "\u221E";
    const CultureConventions& conventions = kCultures[IndexOf(culture)];
    // Negative requests become 0, which also keeps the cast to size_t below from wrapping.
    decimals = std::clamp(decimals, 0, kMaxDecimals);

    // The exact decimal expansion, so that rounding sees the true value and not one already
    // rounded once by a shorter conversion.
    char buffer[400 + kExactFractionDigits];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::fixed, kExactFractionDigits);
    std::string_view exact(buffer, ec == std::errc() ? end - buffer : 0);
    size_t point = exact.find('.');
    std::string digits(exact.substr(0, point));
    digits += exact.substr(point + 1);
    // Moving the point right by `scale` multiplies by a power of ten exactly. For 0.125 with scale
    // 2 the digits start "0125" and three of them now stand before the point.
    size_t integerDigits = point + static_cast<size_t>(scale);

    const size_t kept = integerDigits + static_cast<size_t>(decimals);
    // Makes sure the digit that decides the rounding exists.
    if (digits.size() < kept + 1)
        digits.resize(kept + 1, '0');
    // Halves round away from zero, as the sign is left out until later: 2.5 gives 3 and -2.5 gives
    // -3. Since the digits are exact, 1.005 to two decimals gives 1.00, the stored double being
    // slightly less than 1.005.
    const bool roundUp = digits[kept] >= '5';
    digits.resize(kept);
    if (roundUp && IncrementDigits(digits)) {
        // All kept digits were nines: 9.75 to no decimals keeps "9", which turns to "0" and then
        // "10", with one more integer digit.
        digits.insert(digits.begin(), '1');
        ++integerDigits;
    }
    // Scaling can leave zeros in front: 0.125 as a percentage rounds to "013" and is cut to "13".
    // One integer digit always stays, so 0.5 keeps its zero.
    while (integerDigits > 1 && digits.front() == '0') {
        digits.erase(digits.begin());
        --integerDigits;
    }

    std::wstring out;
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    // Judged after rounding, so -0.001 to two decimals reads 0.00 without a minus.
    if (std::signbit(value) && !zero)
        out += L'-';
    for (size_t i = 0; i < integerDigits; ++i) {
        // Separates where the number of integer digits still to come is a multiple of three:
        // 1234567 gets separators before the 2 and the 5.
        if (grouped && i > 0 && (integerDigits - i) % 3 == 0)
            out += conventions.groupSeparator;
        out += static_cast<wchar_t>(digits[i]);
    }
    if (decimals > 0) {
        out += conventions.decimalSeparator;
        for (size_t i = integerDigits; i < digits.size(); ++i)
            out += static_cast<wchar_t>(digits[i]);
    }
    return ToUtf8(out);
}

std::string NumberFormat::ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<char32_t>(wc);
        // Surrogates and values past the last code point have no UTF-8 form, so the replacement
        // character stands in for them.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+202F becomes E2 80 AF.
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
    // The locale has to be set before the number is written, as the stream takes its grouping from
    // it.
    out.imbue(LocaleOf(culture));
    out << value;
    return ToUtf8(out.str());
}

std::string NumberFormat::Grouped(int value) {
    return Grouped(value, CurrentCulture());
}

std::string NumberFormat::Percent(double fraction, int decimals, const std::string& culture) {
    // Scale 2 makes the fraction a percentage: 0.5 with one decimal in "de-DE" gives "50,0", and
    // the suffix follows below.
    std::string number = Decimal(fraction, 2, decimals, true, culture);
    // NaN and the infinities stand alone, without a percent sign.
    if (!std::isfinite(fraction))
        return number;
    return number + ToUtf8(std::wstring(kCultures[IndexOf(culture)].percentSuffix));
}

std::string NumberFormat::Percent(double fraction, int decimals) {
    return Percent(fraction, decimals, CurrentCulture());
}

std::string NumberFormat::Fixed(double value, int decimals, const std::string& culture) {
    return Decimal(value, 0, decimals, false, culture);
}

std::string NumberFormat::Fixed(double value, int decimals) {
    return Fixed(value, decimals, CurrentCulture());
}

std::string NumberFormat::CurrentCulture() {
    if (Runtime* runtime = Runtime::CurrentOrNull())
        return runtime->GetDevice().Culture();
    return std::string(kInvariantCulture);
}

}  // namespace mirewind::engine
