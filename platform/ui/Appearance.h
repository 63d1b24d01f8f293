#pragma once

#include "ui/Color.h"

namespace ui {

// The tint that windows and buttons take unless told otherwise: the colour of the
// application's own controls (alert buttons, text carets).
class Appearance {
public:
    static Color tintColor();
    static void setTintColor(const Color& color);
};

} // namespace ui
