#pragma once

#include "ui/View.h"

namespace tessaly {

// The one-pixel hairline of the menu rows, the menu, the page header and the recording cells.
class SeparatorView : public ui::View {
public:
    explicit SeparatorView(ui::Rect frame = {});

    // The hairlines' shared colour: the system separator colour at alpha 0.5.
    static ui::Color separatorColor();
    // One pixel of the main screen, in points.
    static double hairlineWidth();
};

} // namespace tessaly
