/*
 * Builds the current sustain pedal from its image and keeps the latest one in a function-local
 * static, which shared() returns and resetShared() clears. Every highlight change also fires a
 * value-changed action.
 */
#include "Keyboard/SustainPedalView.h"

#include "Keyboard/ButtonHitTestRect.h"
#include "ui/Image.h"

#include <cstdio>
#include <cstdlib>

namespace tessaly {

namespace {

std::shared_ptr<SustainPedalView>& sharedPedal() {
    static std::shared_ptr<SustainPedalView> pedal;
    return pedal;
}

// How far left of its edge the pedal still answers touches.
constexpr double leftReach = 16;

} // namespace

SustainPedalView::SustainPedalView(Token, ui::Rect frame) : PushableButton(frame) {}

std::shared_ptr<SustainPedalView> SustainPedalView::make() {
    auto image = ui::Image::named("SustainPedal");
    if (!image) {
        std::fprintf(stderr, "The image \"SustainPedal\" is missing from the application's resources\n");
        // Without the image the pedal would have no size, so the process stops here.
        std::abort();
    }
    const ui::Size size = image->size();
    // It hangs from just above its superview's top edge.
    auto pedal = std::make_shared<SustainPedalView>(
        Token(), ui::Rect{leftReach, (0.93 - 1) * size.height, size.width, size.height});
    pedal->setImage(image, ui::controlStateNormal);
    const ui::Rect bounds = pedal->bounds();
    // The hit area is widened by leftReach to the left, which reaches back to the superview's x =
    // 0.
    setHitTestRect(*pedal, {-leftReach, 0, bounds.size.width + leftReach, bounds.size.height});
    sharedPedal() = pedal;
    return pedal;
}

std::shared_ptr<SustainPedalView> SustainPedalView::shared() {
    return sharedPedal();
}

void SustainPedalView::resetShared() {
    sharedPedal().reset();
}

void SustainPedalView::setHighlighted(bool highlighted) {
    PushableButton::setHighlighted(highlighted);
    sendActionsForControlEvents(ui::valueChanged, nullptr);
}

} // namespace tessaly
