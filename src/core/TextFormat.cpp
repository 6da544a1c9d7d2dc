/*
 * Builds the screens' shared number texts. Grouping, fixed decimals and percentages are left to
 * the engine's NumberFormat, while the other texts are put together here from plain digits. The
 * functions keep no state, so they can be called in any order.
 */
#include "core/TextFormat.h"

#include <fmt/format.h>

#include <cstdlib>

#include "platform/engine/NumberFormat.h"

namespace mirewind {

namespace {

// How many souls a stage holds.
constexpr int kSoulsPerStage = 4;

}  // namespace

std::string TextFormat::Grouped(int value) {
    return engine::NumberFormat::Grouped(value);
}

std::string TextFormat::Plain(int value) {
    return std::to_string(value);
}

std::string TextFormat::Plus(int value) {
    return fmt::format("+{}", value);
}

std::string TextFormat::TwoDigits(int value) {
    // Through long long, so that the magnitude of INT_MIN still fits.
    const long long magnitude = std::llabs(static_cast<long long>(value));
    std::string digits = std::to_string(magnitude);
    // Only the magnitude is padded, so the sign never counts as a digit: -1 goes "1", "01", "-01".
    // One zero is enough because to_string gives at least one digit.
    if (digits.size() < 2)
        digits.insert(digits.begin(), '0');
    return value < 0 ? fmt::format("-{}", digits) : digits;
}

std::string TextFormat::ClockTime(int hour, int minute) {
    // Nothing wraps or is range-checked: 24 and 60 give "24:60".
    return fmt::format("{}:{}", TwoDigits(hour), TwoDigits(minute));
}

std::string TextFormat::Percent(double fraction, int decimals) {
    return engine::NumberFormat::Percent(fraction, decimals);
}

std::string TextFormat::DecimalPercent(double percent) {
    // The value is not scaled by 100 here.
    return fmt::format("{}%", engine::NumberFormat::Fixed(percent, 1));
}

std::string TextFormat::Level(int level) {
    return fmt::format("Lv.{}", level);
}

std::string TextFormat::Ammo(int ammo) {
    return fmt::format("Ammo:{}", ammo);
}

std::string TextFormat::Soul(int souls) {
    return fmt::format("Soul: {}/{}", souls, kSoulsPerStage);
}

std::string TextFormat::SoulOnExtraStage() {
    return "Soul: ---";
}

}  // namespace mirewind
