#pragma once

#include "Sound/KeyLabelType.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

namespace tessaly {

// Whether a key of this note carries a label of this type (black keys never do).
bool hasKeyLabel(KeyLabelType type, int note);

// Index 0-9 of the octave colour of a note (untransposed): 0 below note 36, then one per octave
// from C, 9 from note 132 on.
int octaveColorIndex(int note);
ui::Color octaveColor(int note);

// Where a label sits on a white key w wide and H high whose lower image is B high, and its text size.
struct KeyLabelLayout {
    ui::Rect frame;
    double fontSize = 0;
    double cornerRadius = 0; // colour labels only
};
KeyLabelLayout keyLabelLayout(KeyLabelType type, double w, double H, double B);

// The grey of plain labels.
inline ui::Color plainLabelTextColor() {
    return ui::Color::rgb255(192, 192, 192);
}

} // namespace tessaly
