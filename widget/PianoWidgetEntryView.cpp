/*
 * Builds the keyboard as buttons with explicit frames. layoutSubviews rebuilds them only when the
 * bounds size changes, keyboard makes one button per note from low to high, and keyButton sizes
 * and places each button by its note.
 */
#include "widget/PianoWidgetEntryView.h"

#include "widget/KeyPosition.h"
#include "widget/KeyView.h"
#include "widget/PlayNoteIntent.h"
#include "widgetkit/IntentButton.h"

#include <algorithm>

namespace tessaly::widget {

namespace {

// With white keys 24 points wide, a black key is 14 points wide.
constexpr double blackKeyWidthShare = 14.0 / 24.0;
constexpr double blackKeyHeightShare = 0.57;

} // namespace

PianoWidgetEntryView::PianoWidgetEntryView(InstrumentRange range) : range_(range) {}

void PianoWidgetEntryView::layoutSubviews() {
    const ui::Size size = bounds().size;
    // builtFor_ starts at -1 by -1, which no real size equals, so the first layout always builds
    // the keys.
    if (size == builtFor_) return;
    builtFor_ = size;
    // The list is copied first because each removal changes the view's subviews.
    for (auto& sub : std::vector(subviews()))
        sub->removeFromSuperview();
    for (auto& button : keyboard(size))
        addSubview(button);
}

std::vector<std::shared_ptr<widgetkit::IntentButton>> PianoWidgetEntryView::keyboard(ui::Size size) const {
    // A zero width yields no keys at all rather than zero-width buttons.
    if (size.width == 0) return {};
    const double whiteKeyWidth = size.width / range_.whiteKeyCount();
    std::vector<std::shared_ptr<widgetkit::IntentButton>> buttons;
    for (int note = range_.low; note <= range_.high; ++note)
        buttons.push_back(keyButton(std::make_shared<Key>(note), size, whiteKeyWidth));
    // Black keys lie above white keys whatever the order of the notes.
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const auto& a, const auto& b) { return a->zPosition() < b->zPosition(); });
    return buttons;
}

std::shared_ptr<widgetkit::IntentButton>
PianoWidgetEntryView::keyButton(const std::shared_ptr<Key>& key, ui::Size size, double whiteKeyWidth) const {
    const bool black = isBlackKey(key->note);
    const double width = black ? whiteKeyWidth * blackKeyWidthShare : whiteKeyWidth;
    const double height = black ? size.height * blackKeyHeightShare : size.height;
    auto button = std::make_shared<widgetkit::IntentButton>(std::make_shared<PlayNoteIntent>(key->note),
                                                            std::make_shared<KeyView>(key));
    const double octaveWidth = 7 * whiteKeyWidth;
    // Subtracting the low note's position shifts the whole keyboard so the lowest key sits at x 0;
    // octaveWidth is the width of seven white keys.
    const double x = keyPosition(key->note, octaveWidth) - keyPosition(range_.low, octaveWidth);
    button->setFrame({x, 0, width, height});
    button->setZPosition(black ? 1 : 0);
    return button;
}

} // namespace tessaly::widget
