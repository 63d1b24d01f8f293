#pragma once

#include <string>

namespace ui {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// A font for labels: family, size in points and weight; with monospacedDigits, every digit takes
// the same width (the font's tabular figures), so that changing numbers do not jitter.
struct Font {
    std::string family = "Sans";
    double size = 17;
    FontWeight weight = FontWeight::regular;
    bool monospacedDigits = false;

    friend bool operator==(const Font&, const Font&) = default;

    static Font systemFont(double size, FontWeight weight = FontWeight::regular) {
        return {"Sans", size, weight};
    }
    static Font boldSystemFont(double size) { return {"Sans", size, FontWeight::bold}; }
    static Font monospacedDigitSystemFont(double size, FontWeight weight = FontWeight::regular) {
        return {"Sans", size, weight, true};
    }
    Font withSize(double s) const { return {family, s, weight, monospacedDigits}; }
};

} // namespace ui

namespace ui {

enum class TextAlignment { left, center, right };

} // namespace ui
