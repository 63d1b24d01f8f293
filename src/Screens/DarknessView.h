#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>

namespace tessaly {

// The dimming overlay between the keyboard and a side panel, page or popup: black at 0.6, as large
// as its superview, taking the touches it covers. One at most per superview, shared: the side
// panel's overlay is taken over by the page the panel opens.
inline constexpr int darknessViewTag = 12315;

// The first direct subview of `view` with the overlay's tag, or null.
std::shared_ptr<ui::View> darknessView(const ui::View& view);

// A new overlay the size of `superview`'s bounds, following its size; not yet added.
std::shared_ptr<ui::View> makeDarknessView(const ui::View& superview);

// Fades the overlay to alpha 0 over 0.3 s and then takes it out of its superview: always, or only
// when the fade was not interrupted by another animation of it.
enum class OverlayRemoval { always, whenUninterrupted };
void fadeOutDarknessView(const std::shared_ptr<ui::View>& overlay, OverlayRemoval removal);

// How long the overlay takes to fade in or out.
inline constexpr double darknessFadeDuration = 0.3;

} // namespace tessaly
