#pragma once

#include <string>

namespace mirewind {

// The texts the screens share, each built in one place. Everything numeric follows the culture
// of the device the game runs on (group and decimal separators, the percent sign); the plain
// decimals carry no separators in any culture.
class TextFormat {
  public:
    TextFormat() = delete;

    // "#,0": digits grouped by thousands (1234567 -> "1,234,567" in en-US, "1.234.567" in de-DE).
    static std::string Grouped(int value);
    // Decimal with no separators (1234 -> "1234"), a minus sign for negatives.
    static std::string Plain(int value);
    // "+{0}": a plus sign before the plain decimal (2 -> "+2").
    static std::string Plus(int value);
    // "00": at least two digits, leading zeros after any minus sign (3 -> "03", -1 -> "-01").
    static std::string TwoDigits(int value);
    // "{0:00}:{1:00}": hours and minutes of a clock (3, 0 -> "03:00"; 23, 5 -> "23:05").
    static std::string ClockTime(int hour, int minute);
    // "P2" / "p1": `fraction` as a percentage with `decimals` decimals (0.25, 1 -> "25.0%" in
    // en-US, "25,0 %" in de-DE).
    static std::string Percent(double fraction, int decimals);
    // "{0:0.0}%": a value already in percent with one decimal and a bare percent sign
    // (50 -> "50.0%", "50,0%" in de-DE).
    static std::string DecimalPercent(double percent);
    // "Lv." then the plain level ("Lv.3").
    static std::string Level(int level);
    // "Ammo:" then the plain count, no space ("Ammo:30").
    static std::string Ammo(int ammo);
    // "Soul: " then the souls of a stage out of 4 ("Soul: 2/4").
    static std::string Soul(int souls);
    // "Soul: ---": the extra stage counts no souls.
    static std::string SoulOnExtraStage();
};

}  // namespace mirewind
