/*
 * Decides which white keys get a note-name label and picks an octave colour by note. It also
 * computes the label's frame and font size from the key's width and height and the height of its
 * lower image.
 */
#include "Keyboard/KeyLabel.h"

#include "Keyboard/KeyDrawing/KeyPosition.h"

#include <array>
#include <cmath>

namespace tessaly {

namespace {

const std::array<ui::Color, 10> octaveColors = {
    ui::Color::rgb255(234, 212, 180), ui::Color::rgb255(221, 233, 179), ui::Color::rgb255(186, 233, 179),
    ui::Color::rgb255(179, 233, 203), ui::Color::rgb255(179, 231, 233), ui::Color::rgb255(178, 196, 233),
    ui::Color::rgb255(192, 178, 232), ui::Color::rgb255(225, 178, 233), ui::Color::rgb255(241, 187, 206),
    ui::Color::rgb255(244, 204, 209),
};

} // namespace

bool hasKeyLabel(KeyLabelType type, int note) {
    if (isBlackKey(note)) return false;
    switch (type) {
    case KeyLabelType::plainEach:
    case KeyLabelType::colorEach:
        return true;
    case KeyLabelType::plainSingle:
        return pitchClass(note) == 0;
    case KeyLabelType::none:
        return false;
    }
    return false;
}

int octaveColorIndex(int note) {
    if (note < 24) return 0;
    // Note 60 gives 60 / 12 − 2 = 3; notes 24–35 also give 0, and from note 132 on the index stays
    // 9.
    return note / 12 < 11 ? note / 12 - 2 : 9;
}

ui::Color octaveColor(int note) {
    return octaveColors[std::size_t(octaveColorIndex(note))];
}

KeyLabelLayout keyLabelLayout(KeyLabelType type, double w, double H, double B) {
    const double lw = std::round(0.61 * w);
    const double x = std::round(w - lw) * 0.5;
    const double g = std::round(B * 25 / 759);
    double gap = 0.67 * x;
    double h = lw;
    // A lower part too short for a square label takes a flatter one, centred in what is left.
    if (B - g < lw + 2 * gap) {
        h = 0.7 * (B - g);
        gap = (B - g - h) * 0.5;
    }
    KeyLabelLayout layout;
    // With w = 40, H = 200 and B = 86: lw = 24, x = 8, g = 3 and gap ≈ 5.36, so the label is 24 ×
    // 24 at y = round(167.64) = 168 with a font size of 11.
    layout.frame = {x, std::round(H - g - h - gap), lw, h};
    layout.fontSize = std::round(0.45 * h);
    if (type == KeyLabelType::colorEach)
        layout.cornerRadius = 0.1 * lw;
    else
        layout.frame.origin.y += 0.8 * gap;
    return layout;
}

} // namespace tessaly
