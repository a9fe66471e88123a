/*
 * Holds colour values, opaque black by default, made by small factories and compared field by
 * field.
 */
#pragma once
// An RGBA colour with components in 0..1.
namespace pf {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;

    // Channels run 0..255 but alpha 0..1, unclamped: rgb(255, 51, 0) gives 1, 0.2, 0.
    static Color rgb(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    static Color white(double a = 1) { return {1, 1, 1, a}; }
    static Color black(double a = 1) { return {0, 0, 0, a}; }
    static Color clear() { return {0, 0, 0, 0}; }
    Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
};

} // namespace pf
