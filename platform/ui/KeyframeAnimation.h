#pragma once

#include "ui/AnimationOptions.h"

#include <functional>
#include <memory>

namespace ui {

class View;

// Options of a keyframe animation, besides allowUserInteraction and beginFromCurrentState.
enum KeyframeAnimationOptions : unsigned {
    // Runs again and again until removed.
    keyframeRepeat = 1u << 3,
    // Each pass forward is followed by the same pass backward.
    keyframeAutoreverse = 1u << 4,
};

// A keyframe animation of one view's background colour, transform and alpha: inside
// `animations`, each addKeyframe names the changes that arrive over a part of the duration
// (relative start and duration, 0 to 1), taking up from the state the keyframes before it
// left. The view shows the first state until its keyframe begins. Removing the animation, or
// the end of a non-repeating one, leaves the view showing the state it has then.
void animateKeyframes(const std::shared_ptr<View>& view, double duration, double delay, unsigned options,
                      const std::function<void()>& animations,
                      std::function<void(bool)> completion = nullptr);
// Only valid inside the `animations` of animateKeyframes.
void addKeyframe(double relativeStartTime, double relativeDuration, const std::function<void()>& changes);

// Stops the view's keyframe animation where it is (its completion gets false).
void removeKeyframeAnimations(View& view);
bool hasKeyframeAnimation(const View& view);

} // namespace ui
