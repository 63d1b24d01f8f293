/*
 * Builds and drives one scrolling row of keys. make() places the row at its saved or default
 * offset, creates one Key per note of the instrument's range, and adds key views at once for those
 * on screen and after a delay for the rest. Touches arrive from the main view: a press plays a
 * key, and moves either drag the row (only by its first touch, past a threshold) or glide from key
 * to key, tilting the touched key in a small wobble. Position changes go through setOffset or
 * saveOffsetAndAnnounce, which store the offset in user defaults and post the scroll notification.
 * When the last finger lifts, the row snaps to a whole key and the main view realigns the rows.
 */
#include "Keyboard/KeyboardView.h"

#include "Keyboard/DraggingDisplayLinkHandler.h"
#include "Keyboard/KeyDrawing/KeyPosition.h"
#include "Keyboard/MainView.h"
#include "Keyboard/TouchParams.h"
#include "Keyboard/TouchQueries.h"
#include "Keyboard/TouchedView.h"
#include "Sound/Instrument.h"
#include "Sound/Settings.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Event.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// Seconds before key views outside the visible width are added.
constexpr double deferredKeyViewsDelay = 0.4;
// Points the first touch must travel sideways from its start before the row starts to drag.
constexpr double dragThreshold = 42;
// The same velocity for every press in this row.
constexpr double pressVelocity = 0.9;
// A black key's hit area grows by this share of its width on each side.
constexpr double blackKeyHitWidening = 0.2;
// Lift speed below which snapping ignores the finger's direction.
constexpr double snapSpeed = 100;
constexpr double snapSeconds = 0.4;
// Points the glide wobble's anchor may lag behind the finger.
constexpr double glissandoAnchorSlack = 3;
// Tilt angle per point of s, capped at ±0.0028; e.g. s = 2 gives 0.002.
constexpr double wobbleAngleFactor = 0.001;
constexpr double wobbleAngleLimit = 0.0028;
constexpr double wobblePivot = 0.9;
// While the row drags, s = -1.8 × the row's step, so a 1-point step gives s = -1.8 and an angle of
// -0.0018.
constexpr double dragWobbleFactor = -1.8;

// The event without the touches that jumped, so they count neither as moves nor in the mean step.
ui::Event withoutJumps(const ui::Event& event) {
    ui::Event kept(event.type(), event.timestamp());
    for (const auto& touch : event.allTouches())
        if (!params(*touch)->jumped()) kept.addTouch(touch);
    return kept;
}

// Snap fraction by direction: a finger last moving left carries the row on to the next key.
double snapFraction(Direction direction) {
    // snapToKey adds this fraction before flooring the offset: 0.5 rounds to the nearest key, 0.9
    // mostly rounds up and 0.1 mostly rounds down.
    switch (direction) {
    case Direction::leftUp:
    case Direction::left:
    case Direction::leftDown:
        return 0.9;
    case Direction::rightUp:
    case Direction::right:
    case Direction::rightDown:
        return 0.1;
    default:
        return 0.5;
    }
}

// A detached row measures its right limit against a width of 0.
double superviewWidth(const ui::View& view) {
    return view.superview() ? view.superview()->bounds().size.width : 0;
}

} // namespace

// At least 1 because callers divide by it, e.g. to share the height among rows.
long long rowCountSetting() {
    return std::max(1LL, Settings::numberOfRows());
}

long long whiteKeysOnScreenSetting() {
    return std::max(1LL, Settings::whiteKeysOnScreen());
}

// The angle is 0.001 × s clamped to ±0.0028, so any |s| ≥ 2.8 gives the limit. The two opposite
// translations by 0.9 h turn the key about a point shifted 0.9 h vertically rather than about its
// own reference point.
ui::AffineTransform keyWobble(double s, double h) {
    const double angle = std::clamp(wobbleAngleFactor * s, -wobbleAngleLimit, wobbleAngleLimit);
    return ui::AffineTransform::identity()
        .translatedBy(0, -wobblePivot * h)
        .rotatedBy(angle)
        .translatedBy(0, wobblePivot * h);
}

std::shared_ptr<KeyboardView> KeyboardView::make(std::shared_ptr<Instrument> instrument,
                                                 KeyLabelType keyLabelType, int row, ui::Rect frame) {
    auto view = std::make_shared<KeyboardView>(Token(), std::move(instrument), keyLabelType, row, frame);
    // The offset comes before the views because makeKeyViews reads the frame's x to decide which
    // keys are on screen. With notify false the delegate is skipped, but the offset is still saved
    // and posted. A saved offset of 0 leaves x unchanged, so nothing is stored.
    view->setOffset(false, -(view->savedOffset() * view->whiteKeyWidth));
    view->makeKeys();
    view->makeKeyViews();
    // The row takes no touches directly; the main view forwards them.
    view->setUserInteractionEnabled(false);
    return view;
}

KeyboardView::KeyboardView(Token, std::shared_ptr<Instrument> instrument, KeyLabelType keyLabelType, int row,
                           ui::Rect frame)
    : ui::View(frame), instrument(std::move(instrument)), keyLabelType(keyLabelType), row(row) {
    // Default limits: the left edge may not pass 0 and the right edge may not fall short of the
    // visible width.
    scrollRange = {0, frame.size.width};
    // An instrument without white keys still gets a row one key wide rather than none.
    whiteKeyWidth = frame.size.width / std::max(1, this->instrument->whiteKeyCount);
}

double KeyboardView::keyPosition(int note) const {
    return tessaly::keyPosition(note, whiteKeyWidth);
}

// E.g. x = -300 with 50-point keys gives an offset of 6.
double KeyboardView::offset() const {
    return -frame().origin.x / whiteKeyWidth;
}

// E.g. row 0 of 2 rows for an instrument titled Piano gives keyboard_offset_0_of_2_Piano. A
// different row count therefore reads a separate saved offset.
std::string KeyboardView::offsetDefaultsKey() const {
    return keyboardOffsetKeyPrefix + std::to_string(row) + "_of_" + std::to_string(rowCountSetting()) + "_" +
           instrument->title;
}

double KeyboardView::savedOffset() const {
    const auto stored = foundation::UserDefaults::standard().objectForKey(offsetDefaultsKey());
    if (!stored) return defaultOffset();
    // Kept as a double, read back in single precision.
    return double(float(foundation::UserDefaults::standard().doubleForKey(offsetDefaultsKey())));
}

// Counts the white keys before the first C; without a C, all white keys are counted. It then adds
// whole octaves to centre the rows and one octave per row above the last. E.g. 2 white keys before
// C, 52 white keys (7 octaves) and 2 rows: (7 - 2 + 1) / 2 = 3 octaves, so row 1 gets 2 + 21 = 23
// and row 0 gets 30.
double KeyboardView::defaultOffset() const {
    const InstrumentRange range = instrument->range;
    int belowFirstC = 0;
    bool hasC = false;
    for (int note = range.low; note <= range.high; ++note) {
        if (pitchClass(note) == 0) {
            hasC = true;
            break;
        }
        if (!isBlackKey(note)) ++belowFirstC;
    }
    if (!hasC) belowFirstC = instrument->whiteKeyCount;
    const long long octaves = static_cast<long long>(bounds().size.width / (7 * whiteKeyWidth));
    const long long n = rowCountSetting();
    return double(belowFirstC + 7 * ((octaves - n + 1) / 2) + 7 * (n - 1 - row));
}

// keys[i] is note low + i; keyViews uses the same index i.
void KeyboardView::makeKeys() {
    keys.clear();
    for (int note = instrument->range.low; note <= instrument->range.high; ++note)
        keys.push_back(std::make_shared<Key>(note));
}

void KeyboardView::makeKeyViews() {
    keyViews.clear();
    const auto mainView = MainView::shared();
    const double visibleWidth = mainView ? mainView->bounds().size.width : bounds().size.width;
    const double rowX = frame().origin.x;
    const double lowPosition = keyPosition(instrument->range.low);
    std::weak_ptr<KeyboardView> weakRow = sharedAs<KeyboardView>();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& key = keys[i];
        // Measured from the lowest key, so that key sits at x = 0 in the row.
        const double x = keyPosition(key->note) - lowPosition;
        // On screen when any part of a key's white-key-wide span, at the row's current x, lies
        // within the main view's width, or within the row's own width before a main view exists.
        if (rowX + x + whiteKeyWidth >= 0 && rowX + x < visibleWidth) {
            addKeyView(key, int(i), x);
            continue;
        }
        // Held weakly: a row discarded meanwhile gets no views.
        foundation::DispatchQueue::main().asyncAfter(deferredKeyViewsDelay, [weakRow, key, i, x] {
            if (auto row = weakRow.lock()) row->addKeyView(key, int(i), x);
        });
    }
}

void KeyboardView::addKeyView(const std::shared_ptr<Key>& key, int index, double x) {
    auto keyView = std::make_shared<KeyView>(key, keyLabelType, whiteKeyWidth, bounds().size.height);
    // Only the origin is set here; layoutSubviews later resizes the view to the row's height.
    keyView->setFrame({{x, 0}, keyView->frame().size});
    // Keyed by index into keys, so the map stays in note order even when deferred views arrive
    // late.
    keyViews[index] = keyView;
    // White keys at the back, black ones in front: a walk from the front finds black keys first.
    if (keyView->isBlack())
        addSubview(keyView);
    else
        insertSubview(keyView, 0);
}

// Resizes the key views already added after the row's height changes, keeping their positions.
void KeyboardView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double height = bounds().size.height;
    for (auto& [index, keyView] : keyViews)
        keyView->setBounds({{0, 0}, keyView->keySize(whiteKeyWidth, height)});
}

void KeyboardView::setOffset(bool notify, double x) {
    ui::Rect rowFrame = frame();
    const double oldX = rowFrame.origin.x;
    // An unchanged x returns at once, so the delegate, the defaults and observers hear nothing.
    if (x == oldX) return;
    rowFrame.origin.x = x;
    setFrame(rowFrame);
    // The delegate gets the difference: x going from -100 to -130 reports -30, which locked rows
    // then follow.
    if (notify)
        if (auto told = delegate.lock()) told->keyboardViewDidScrollBy(*this, x - oldX);
    saveOffsetAndAnnounce();
}

void KeyboardView::saveOffsetAndAnnounce() {
    // A dragged row saves at every step: the file follows in the background.
    foundation::UserDefaults::standard().setObjectWritingLater(offsetDefaultsKey(), offset());
    foundation::NotificationCenter::defaultCenter().post(keyboardViewDidScrollNotification, this);
}

bool KeyboardView::isBeyondLimits() const {
    const double x = frame().origin.x;
    // E.g. range {0, 2000} in a 1000-wide superview: x = 10 is beyond the left limit, and x =
    // -1100 is beyond the right one (-1100 + 2000 < 1000).
    return x > -scrollRange.min || x + scrollRange.max < superviewWidth(*this);
}

void KeyboardView::snapToKey(Direction direction) {
    // A row past its limits is not snapped here; the alignRows call that follows a touch end
    // brings it back.
    if (isBeyondLimits()) return;
    const double x = frame().origin.x;
    // target = floor(fraction + offset). With an offset of 3.3, no direction or a rightward one
    // gives 3 (3.8 and 3.4 floored), and a leftward one gives 4 (4.2).
    const double target = std::floor((whiteKeyWidth * snapFraction(direction) - x) / whiteKeyWidth);
    if (-x / whiteKeyWidth == target) return;
    const double targetX = -(target * whiteKeyWidth);
    // The move runs with notify = true, so the delegate moves locked rows by the same amount.
    ui::View::animateSpring(snapSeconds, 0, 1.0, 0, ui::allowUserInteraction | ui::beginFromCurrentState,
                            [this, targetX] { setOffset(true, targetX); });
}

std::shared_ptr<KeyView> KeyboardView::keyViewAt(ui::Point point) const {
    const auto& views = subviews();
    // Walks from front to back, so a black key (added in front) is found before the white key
    // beneath it.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        ui::Rect area = (*it)->frame();
        // Most keys lie a key's width or more to one side: ruled out before the finer test.
        if (point.x < area.minX() - area.size.width || point.x > area.maxX() + area.size.width) continue;
        const auto* keyView = dynamic_cast<const KeyView*>(it->get());
        // Subviews that are not keys are skipped.
        if (!keyView) continue;
        // E.g. a 30-point black key gains 6 points on each side.
        if (keyView->isBlack()) area = area.insetBy(-blackKeyHitWidening * area.size.width, 0);
        if (area.contains(point)) return std::static_pointer_cast<KeyView>(*it);
    }
    return nullptr;
}

std::string KeyboardView::description() const {
    return "KeyboardView #" + std::to_string(row) +
           ", offset = " + std::to_string(static_cast<long long>(std::round(offset())));
}

void KeyboardView::touchesBegan(const ui::TouchSet& touches, ui::Event* event) {
    // Each touch that lands on a key presses it and becomes firstTouch, so with several touches
    // the last one handled is the one that may drag. Its landing point anchors that note's wobble.
    // Touches off every key are ignored.
    for (const auto& touch : touches) {
        const ui::Point location = touch->location(this);
        auto keyView = keyViewAt(location);
        if (!keyView) continue;
        keyView->press(touch, pressVelocity);
        firstTouch = touch;
        touchesBeganPosition[keyView->key->note] = location;
    }
    DraggingDisplayLinkHandler::wake();
}

void KeyboardView::touchesMoved(const ui::TouchSet& touches, ui::Event* event) {
    // Without an event there is nothing to average, so no move happens.
    if (!event) return;
    const ui::Event moving = withoutJumps(*event);
    for (const auto& touch : touches) {
        if (params(*touch)->jumped()) continue;
        // With scrollWithFinger the finger drags the row and tilts its key; otherwise it slides
        // from key to key.
        if (scrollWithFinger)
            wobble(*touch, dragStep(*touch, moving));
        else
            glide(touch);
    }
    DraggingDisplayLinkHandler::wake();
}

double KeyboardView::dragStep(ui::Touch& touch, const ui::Event& event) {
    // Only the row's firstTouch drags. Past 42 points from its start, isDragging stays set until
    // touches end, and each move shifts the row by the mean step of the moved touches. Past a
    // limit the step is halved, e.g. 10 points moves the row 5. The step is returned so wobble can
    // tilt the key; otherwise 0 is returned.
    if (firstTouch.lock().get() != &touch) return 0;
    if (!isDragging && std::abs(params(touch)->deltaFromTouchBegin.x) > dragThreshold) isDragging = true;
    if (!isDragging) return 0;
    const TouchPhases moved = {ui::TouchPhase::moved};
    double dx = meanPoint(event, this, moved).x - meanPreviousPoint(event, this, moved).x;
    if (isBeyondLimits()) dx /= 2;
    setOffset(true, frame().origin.x + dx);
    return dx;
}

void KeyboardView::wobble(ui::Touch& touch, double dx) {
    auto keyView = std::dynamic_pointer_cast<KeyView>(touchedView(touch));
    if (!keyView) return;
    const int note = keyView->key->note;
    const ui::Point location = touch.location(this);
    // Until the finger has strayed 7 points from its start, the anchor follows it and the key
    // keeps its tilt. After that, a dragging row tilts the key by the drag step. A still row tilts
    // it by the finger's distance from its anchor, so rocking a finger on a key shakes it without
    // scrolling.
    if (std::abs(params(touch)->farthestDeltaFromTouchBegin.x) < keyShakeThreshold) {
        touchesBeganPosition[note] = location;
        return;
    }
    double s = dragWobbleFactor * dx;
    if (!isDragging) {
        auto anchor = touchesBeganPosition.find(note);
        if (anchor == touchesBeganPosition.end()) return;
        s = anchor->second.x - location.x;
    }
    keyView->setTransform(keyWobble(s, keyView->bounds().size.height));
}

void KeyboardView::glide(const std::shared_ptr<ui::Touch>& touch) {
    const ui::Point location = touch->location(this);
    auto hit = keyViewAt(location);
    // A finger off every key, or a touch that pressed no key, changes nothing.
    if (!hit) return;
    auto pressed = std::dynamic_pointer_cast<KeyView>(touchedView(*touch));
    if (!pressed) return;
    const int note = hit->key->note;
    // Moving onto another key releases the old one, presses the new one and anchors the wobble
    // where the finger entered.
    if (pressed != hit) {
        pressed->release();
        hit->press(touch, pressVelocity);
        touchesBeganPosition[note] = location;
        return;
    }
    if (std::abs(params(*touch)->farthestDeltaFromTouchBegin.x) < keyShakeThreshold) {
        touchesBeganPosition[note] = location;
        return;
    }
    auto anchor = touchesBeganPosition.find(note);
    if (anchor == touchesBeganPosition.end()) return;
    // E.g. anchor 100, finger at 110: s = -10, so the anchor moves to 107 and the next s starts
    // from -3.
    const double s = anchor->second.x - location.x;
    hit->setTransform(keyWobble(s, hit->bounds().size.height));
    // The anchor trails the finger, so the wobble follows where the finger last turned.
    if (s < -glissandoAnchorSlack) anchor->second.x = location.x - glissandoAnchorSlack;
    if (s > glissandoAnchorSlack) anchor->second.x = location.x + glissandoAnchorSlack;
}

void KeyboardView::touchesEnded(const ui::TouchSet& touches, ui::Event* event) {
    for (const auto& touch : touches) {
        // Each ended touch releases its key.
        if (auto keyView = std::dynamic_pointer_cast<KeyView>(touchedView(*touch))) keyView->release();
        // Only when the event has no active touches left does the row drop its drag state, snap
        // (using direction only for a lift at speed ≥ 100) and have the main view realign the
        // rows.
        if (!event || !activeTouches(*event, this).empty()) continue;
        firstTouch.reset();
        isDragging = false;
        const auto record = params(*touch);
        snapToKey(record->speed < snapSpeed ? Direction::none : record->momentaryDirection);
        if (auto mainView = MainView::shared()) mainView->alignRows(true, false, false);
    }
}

void KeyboardView::touchesCancelled(const ui::TouchSet& touches, ui::Event* event) {
    // A cancelled touch is handled as a lift, which releases keys and snaps the row.
    touchesEnded(touches, event);
}

} // namespace tessaly
