#pragma once

#include <locale>
#include <string>
#include <string_view>

namespace mirewind::engine {

// Numbers as the interface shows them, in the conventions of a culture ("en-US", "de-DE").
// Every format goes through a std::locale whose numpunct facet comes from the small culture
// table in NumberFormat.cpp, so the output does not depend on which system locales happen to be
// installed. A culture the table does not know formats like the invariant culture.
class NumberFormat {
  public:
    // "#,0": the whole number with its digits in groups of three, separated by the culture's
    // group separator (20000 -> "20,000" in en-US, "20.000" in de-DE).
    static std::string Grouped(int value, const std::string& culture);
    // The same in the culture of the running runtime's device.
    static std::string Grouped(int value);

    // "P2"-style percentages: `fraction` times 100 with `decimals` decimals (negative counts as
    // 0), digits grouped, then the culture's percent sign (0.5 -> "50.00%" in en-US,
    // "50,00 %" in de-DE). Rounds the exact binary value half away from zero, so 0.0625 with one
    // decimal gives 6.3 and not 6.2. NaN and the infinities come out as "NaN", "∞" and "-∞".
    static std::string Percent(double fraction, int decimals, const std::string& culture);
    static std::string Percent(double fraction, int decimals);

    // "0.0"-style fixed point: `decimals` decimals with the culture's decimal separator and no
    // digit groups (12.34 with one decimal -> "12.3" in en-US, "12,3" in de-DE); rounding as
    // for Percent.
    static std::string Fixed(double value, int decimals, const std::string& culture);
    static std::string Fixed(double value, int decimals);

    // The running runtime's device culture; the invariant culture when no runtime runs.
    static std::string CurrentCulture();

  private:
    // The locale of `culture` (built once per culture and kept): classic, with the culture's
    // numpunct. Wide, because some separators (U+202F) do not fit in one char.
    static const std::locale& LocaleOf(std::string_view culture);
    // `value` times 10^`scale`, rounded to `decimals` decimals, in the culture's separators.
    static std::string Decimal(double value, int scale, int decimals, bool grouped,
                               std::string_view culture);
    static std::string ToUtf8(const std::wstring& text);
};

}  // namespace mirewind::engine
