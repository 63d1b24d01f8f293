#pragma once

namespace ui {

// Options of a view animation; combine with |.
enum AnimationOptions : unsigned {
    animationOptionsNone = 0,
    // Views being animated still receive touches.
    allowUserInteraction = 1u << 1,
    // Start from what is on screen rather than from the old model value.
    beginFromCurrentState = 1u << 2,
    curveEaseInOut = 0,
    curveEaseIn = 1u << 16,
    curveEaseOut = 2u << 16,
    curveLinear = 3u << 16,
};

inline AnimationOptions operator|(AnimationOptions a, AnimationOptions b) {
    return AnimationOptions(unsigned(a) | unsigned(b));
}

} // namespace ui
