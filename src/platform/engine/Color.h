/*
 * Holds a colour as four float channels, opaque white unless set, with a few named constants.
 */
#pragma once

namespace mirewind::engine {

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    // Compares channels exactly, so a colour that went through arithmetic may differ from its
    // constant.
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace mirewind::engine
