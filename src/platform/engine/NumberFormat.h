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

    // The running runtime's device culture; the invariant culture when no runtime runs.
    static std::string CurrentCulture();

  private:
    // The locale of `culture` (built once per culture and kept): classic, with the culture's
    // numpunct. Wide, because some separators (U+202F) do not fit in one char.
    static const std::locale& LocaleOf(std::string_view culture);
    static std::string ToUtf8(const std::wstring& text);
};

}  // namespace mirewind::engine
