/*
 * A colour as four doubles, with named presets and helpers for transparency and blending.
 * Components are stored as given, without clamping to 0–1.
 */
#pragma once

namespace ui {

// Red, green, blue and alpha, each 0 to 1 (not premultiplied).
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    // Compares all four components exactly, with no tolerance for rounding.
    friend bool operator==(const Color&, const Color&) = default;

    static Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    // 8-bit components, each divided by 255.
    static Color rgb255(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    static Color white(double w, double a = 1) { return {w, w, w, a}; }
    // All four components are zero, so alpha is zero too.
    static Color clear() { return {}; }
    static Color black() { return white(0); }
    static Color whiteColor() { return white(1); }
    static Color gray() { return white(0.5); }
    static Color lightGray() { return white(2.0 / 3.0); }
    static Color darkGray() { return white(1.0 / 3.0); }
    // The neutral grey of system controls, and the background of system screens.
    static Color systemGray() { return rgb255(142, 142, 147); }
    static Color systemBackground() { return white(1); }
    static Color systemGray2() { return rgb255(174, 174, 178); }
    static Color systemGray4() { return rgb255(209, 209, 214); }
    static Color systemPink() { return rgb255(255, 45, 85); }
    static Color systemGreen() { return rgb255(52, 199, 89); }
    static Color systemRed() { return rgb255(255, 59, 48); }

    // Keeps red, green and blue unchanged.
    Color withAlpha(double a) const { return {red, green, blue, a}; }
    // A negative alpha also counts as clear.
    bool isClear() const { return alpha <= 0; }
    // Blends each component linearly and unclamped: t 0 gives this colour and t 1 gives `to`. For
    // example, black to white at t 0.25 gives grey 0.25 with alpha 1. A t outside 0–1
    // extrapolates.
    Color interpolated(const Color& to, double t) const {
        return {red + (to.red - red) * t, green + (to.green - green) * t, blue + (to.blue - blue) * t,
                alpha + (to.alpha - alpha) * t};
    }
};

} // namespace ui
