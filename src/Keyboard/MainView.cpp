/*
 * Hosts the stack of keyboard rows and routes every touch to them. Each new touch is assigned by
 * its y to a row, recorded as the touch's owner, and forwarded with an event holding only the
 * touches on this view. Rows move on their own, together when rows are locked (through the
 * delegate call), or as a stack once two rows are touched at nearly the same moment or their
 * shifts match. In stack mode this view moves the rows itself; the mode ends with a snap and
 * realignment when the last touch lifts. One instance is kept in a static slot for rows and
 * instrument loads to find.
 */
#include "Keyboard/MainView.h"

#include "Keyboard/DraggingDisplayLinkHandler.h"
#include "Keyboard/KeyboardSound.h"
#include "Keyboard/TouchParams.h"
#include "Keyboard/TouchQueries.h"
#include "Keyboard/TouchedView.h"
#include "Sound/Instrument.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Event.h"
#include "ui/Time.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tessaly {

namespace {

// Seconds before an instrument load starts.
constexpr double instrumentLoadDelay = 0.01;
// A single finger starting within 50 points of the left edge, more than 1 second after the last
// key press, is left to the side menu.
constexpr double menuEdgeWidth = 50;
constexpr double menuPressAge = 1;
// Sideways travel the leading finger must exceed before a stack moves.
constexpr double stackDragThreshold = 42;
// Seconds within which another row's touch must follow the first for a stack drag.
constexpr double stackLandingWindow = 0.1;
// Seconds of the spring that lines the rows up when a stack drag begins.
constexpr double stackShiftSeconds = 0.3;
constexpr double alignSeconds = 0.55;
// For rowsTravelTogether: a total shift of neighbouring rows above 60 points, with their
// differences under 40.
constexpr double travelTogetherSum = 60;
constexpr double travelTogetherSpread = 40;
constexpr double snapSpeed = 100;
// Starting value for the min and max scans in updateScrollRanges.
constexpr double outOfRange = 100000;

std::shared_ptr<MainView>& sharedSlot() {
    // Starts empty; make() fills it and resetShared() empties it, so shared() may return null.
    static std::shared_ptr<MainView> view;
    return view;
}

const ui::AnimationOptions springOptions = ui::allowUserInteraction | ui::beginFromCurrentState;

// Moves a row without saving, notifying or calling the delegate; callers that need those call
// saveOffsetAndAnnounce.
void setRowX(KeyboardView& row, double x) {
    ui::Rect frame = row.frame();
    frame.origin.x = x;
    row.setFrame(frame);
}

bool contains(const ui::TouchSet& touches, const ui::Touch* touch) {
    return std::any_of(touches.begin(), touches.end(), [&](const auto& t) { return t.get() == touch; });
}

// Null when the touch has no owner or its owner is not a row.
std::shared_ptr<KeyboardView> ownerRow(ui::Touch& touch) {
    return std::dynamic_pointer_cast<KeyboardView>(params(touch)->ownerView.lock());
}

} // namespace

// Keeps the event's touches whose view is exactly this view, with the same type and timestamp, so
// the rows' averages count only those touches.
ui::Event touchesOwnedBy(const ui::Event& event, const ui::View* view) {
    ui::Event owned(event.type(), event.timestamp());
    for (const auto& touch : event.allTouches())
        if (touch->view().get() == view) owned.addTouch(touch);
    return owned;
}

std::shared_ptr<MainView> MainView::make(std::shared_ptr<Instrument> instrument, ui::Rect frame,
                                         Sampler::LoadCompletion loaded) {
    auto view = std::make_shared<MainView>(frame);
    // Registered before showInstrument builds the rows, because makeKeyViews reads
    // MainView::shared() for the visible width.
    sharedSlot() = view;
    view->showInstrument(std::move(instrument));
    // Asked when the load would start: a load scheduled meanwhile (becoming active) counts too.
    delay(instrumentLoadDelay, foundation::DispatchQueue::main(),
          [weakView = std::weak_ptr<MainView>(view), loaded = std::move(loaded)] {
              const auto self = weakView.lock();
              if (!self) return;
              auto& sound = KeyboardSound::current();
              if (!sound.holdsInstrument(*self->instrument()))
                  sound.loadInstrument(self->instrument(), loaded);
          });
    return view;
}

std::shared_ptr<MainView> MainView::shared() {
    return sharedSlot();
}

void MainView::resetShared() {
    sharedSlot().reset();
}

MainView::MainView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::black());
}

void MainView::setInstrument(std::shared_ptr<Instrument> instrument) {
    // The rows keep the old instrument until the load succeeds; a failure shows its message and
    // leaves them as they are.
    delay(instrumentLoadDelay, foundation::DispatchQueue::main(), [instrument = std::move(instrument)] {
        KeyboardSound::current().loadInstrument(instrument, [instrument](const auto& failure) {
            if (failure) {
                showLoadFailure(*failure);
                return;
            }
            // On a turn of its own: a load can run inside a key's touch (a note restoring audio),
            // which must not see its row replaced. Whatever main view is current by then takes it.
            foundation::DispatchQueue::main().async([instrument] {
                if (auto view = MainView::shared()) view->showInstrument(instrument);
            });
        });
    });
}

void MainView::showInstrument(std::shared_ptr<Instrument> instrument) {
    instrument_ = std::move(instrument);
    setupKeyboardViews();
    // Written in the background, so the rebuilt rows show without waiting for the disk.
    foundation::UserDefaults::standard().setObjectWritingLater(
        instrumentDefaultsKey,
        pathWithPlaceholders(instrument_->instrumentDataPath.value_or(instrument_->directory)));
}

double MainView::rowHeight() const {
    const auto n = double(rowCountSetting());
    // E.g. 700 points high, 3 rows and a spacing of 5: (700 - 10) / 3 = 230.
    return (bounds().size.height - rowSpacing * (n - 1)) / n;
}

void MainView::setupKeyboardViews() {
    for (auto& row : keyboardViews)
        row->removeFromSuperview();
    keyboardViews.clear();
    // Each row spans all white keys at the on-screen key width. E.g. 1000 points, 52 white keys
    // and 13 on screen give 4000, about 77 points per key.
    const double width =
        bounds().size.width * std::max(1, instrument_->whiteKeyCount) / double(whiteKeysOnScreenSetting());
    const auto n = rowCountSetting();
    // The main view is each row's delegate, held weakly by the row.
    auto delegate = std::static_pointer_cast<KeyboardViewDelegate>(sharedAs<MainView>());
    for (long long i = 0; i < n; ++i) {
        auto row =
            KeyboardView::make(instrument_, Settings::keyLabelType(), int(i), {0, 0, width, rowHeight()});
        row->setBackgroundColor(ui::Color::black());
        row->scrollWithFinger = Settings::scrollWithFinger();
        row->delegate = delegate;
        addSubview(row);
        keyboardViews.push_back(row);
    }
    // Independent alignment: each row beyond its limits is clamped on its own without shifting the
    // others.
    alignRows(false, false, true);
    // Recorded after alignment, so shifts are measured from the new rows' positions.
    scrollPositionsAtTouchBegan.clear();
    for (auto& row : keyboardViews)
        scrollPositionsAtTouchBegan.push_back(row->frame().origin.x);
    updateScrollRanges();
    foundation::NotificationCenter::defaultCenter().post(mainViewChangedNotification, this);
}

void MainView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double h = rowHeight();
    double y = 0;
    // Rows stack from top to bottom at rowHeight, with rowSpacing between them, and keep their x.
    for (auto& row : keyboardViews) {
        const ui::Rect frame = row->frame();
        row->setFrame({frame.origin.x, y, frame.size.width, h});
        y += h + rowSpacing;
    }
}

std::shared_ptr<KeyboardView> MainView::rowAt(double y) const {
    if (keyboardViews.empty()) return nullptr;
    // Shares the height evenly and ignores spacing. A y outside the view clamps to the first or
    // last row, and NaN maps to the first. E.g. 700 high with 2 rows: y = 360 gives index 1.
    const double share = bounds().size.height / double(keyboardViews.size());
    const double index = std::trunc(y / share);
    const double last = double(keyboardViews.size() - 1);
    return keyboardViews[std::size_t(std::clamp(std::isnan(index) ? 0.0 : index, 0.0, last))];
}

int MainView::touchedRowCount(const ui::Event& event) const {
    // Counts distinct rows, so a row holding two fingers counts once.
    std::set<const ui::View*> rows;
    for (const auto& touch : event.allTouches())
        if (auto owner = params(*touch)->ownerView.lock())
            if (std::dynamic_pointer_cast<KeyboardView>(owner)) rows.insert(owner.get());
    return int(rows.size());
}

void MainView::shiftRowsFromTouchBegan(double delta) {
    // Each row returns to its touch-began position plus delta, so all rows share one shift.
    for (std::size_t i = 0; i < keyboardViews.size() && i < scrollPositionsAtTouchBegan.size(); ++i)
        setRowX(*keyboardViews[i], scrollPositionsAtTouchBegan[i] + delta);
}

void MainView::updateScrollRanges() {
    // With rows unlocked and no stack drag, each row may scroll over its own width.
    if (!Settings::lockRows() && !stackDragMode) {
        for (auto& row : keyboardViews)
            row->scrollRange = {0, row->bounds().size.width};
        return;
    }
    double minX = outOfRange, maxX = -outOfRange, minRight = outOfRange, maxRight = -outOfRange;
    for (auto& row : keyboardViews) {
        const double x = row->frame().origin.x, right = x + row->bounds().size.width;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minRight = std::min(minRight, right);
        maxRight = std::max(maxRight, right);
    }
    // The extreme rows get limits that stop the group together. E.g. rows at x = -100 and -300:
    // the row at -300 gets min 200, so it stops at -200, just when the row at -100 reaches 0. The
    // same holds on the right for the row whose right end lies farthest right.
    for (auto& row : keyboardViews) {
        const double x = row->frame().origin.x, width = row->bounds().size.width;
        row->scrollRange.min = x == minX ? maxX - minX : 0;
        row->scrollRange.max = x + width == maxRight ? width - (maxRight - minRight) : width;
    }
}

void MainView::alignRows(bool animated, bool asGroup, bool independent) {
    const double W = bounds().size.width;
    std::vector<double> targets;
    for (auto& row : keyboardViews)
        targets.push_back(row->frame().origin.x);
    // Right limit first; the left one wins when both apply.
    auto clamp = [](double x, const ScrollRange& range, double width) {
        // E.g. range {0, 2000} and width 1000: x = -1200 becomes -1000, and x = 50 becomes 0.
        if (x + range.max < width) x = width - range.max;
        if (x > -range.min) x = -range.min;
        return x;
    };
    // In group mode each pass finds the first row beyond its limits and shifts every target by
    // that row's correction. Later passes, up to the row count, can catch a row pushed out by an
    // earlier correction.
    if ((Settings::lockRows() || asGroup || stackDragMode) && !independent) {
        for (long long pass = 0; pass < rowCountSetting(); ++pass) {
            double correction = 0;
            for (std::size_t i = 0; i < keyboardViews.size(); ++i) {
                const ScrollRange& range = keyboardViews[i]->scrollRange;
                if (targets[i] > -range.min || targets[i] + range.max < W) {
                    correction = clamp(targets[i], range, W) - targets[i];
                    break;
                }
            }
            for (double& target : targets)
                target += correction;
        }
    } else {
        // Otherwise each row beyond its limits is clamped alone, against its superview's width.
        for (std::size_t i = 0; i < keyboardViews.size(); ++i) {
            const auto& row = *keyboardViews[i];
            if (!row.isBeyondLimits()) continue;
            const double width = row.superview() ? row.superview()->bounds().size.width : 0;
            targets[i] = clamp(targets[i], row.scrollRange, width);
        }
    }
    // Either way the positions go through applyRowPositions, so each moved row is saved and
    // announced.
    if (animated)
        ui::View::animateSpring(alignSeconds, 0, 1.0, 0, springOptions,
                                [this, targets] { applyRowPositions(targets); });
    else
        applyRowPositions(targets);
}

void MainView::applyRowPositions(const std::vector<double>& positions) {
    for (std::size_t i = 0; i < keyboardViews.size() && i < positions.size(); ++i) {
        auto& row = *keyboardViews[i];
        // Rows already in place are neither saved nor announced.
        if (positions[i] == row.frame().origin.x) continue;
        setRowX(row, positions[i]);
        row.saveOffsetAndAnnounce();
    }
}

void MainView::moveRow(KeyboardView& row, double dx) {
    const double x = row.frame().origin.x;
    // Testing x + dx == x rather than dx == 0 also skips a step too small to change x. No delegate
    // call follows, so moving locked rows here never re-enters keyboardViewDidScrollBy.
    if (x + dx == x) return;
    setRowX(row, x + dx);
    row.saveOffsetAndAnnounce();
}

void MainView::keyboardViewDidScrollBy(KeyboardView& moved, double dx) {
    // Only locked rows follow; the moved row is skipped because it has already moved by dx.
    if (!Settings::lockRows()) return;
    for (auto& row : keyboardViews)
        if (row.get() != &moved) moveRow(*row, dx);
}

double MainView::clampedIntoLimits(const KeyboardView& row) const {
    const double x = row.frame().origin.x;
    // The left limit is checked first, so it wins when both apply, as in alignRows. The measure is
    // this view's width.
    if (x > -row.scrollRange.min) return -row.scrollRange.min;
    if (x + row.scrollRange.max < bounds().size.width) return bounds().size.width - row.scrollRange.max;
    return x;
}

bool MainView::anyRowBeyondLimits() const {
    return std::any_of(keyboardViews.begin(), keyboardViews.end(),
                       [](auto& row) { return row->isBeyondLimits(); });
}

void MainView::enterStackDrag() {
    stackDragMode = true;
    if (auto first = firstTouchedKeyboardView.lock()) {
        // Every row moves to its touch-began position plus the first touched row's shift since
        // then, so the stack moves as one from there on.
        const auto index =
            std::find(keyboardViews.begin(), keyboardViews.end(), first) - keyboardViews.begin();
        if (std::size_t(index) < scrollPositionsAtTouchBegan.size()) {
            const double delta = first->frame().origin.x - scrollPositionsAtTouchBegan[std::size_t(index)];
            ui::View::animateSpring(stackShiftSeconds, 0, 1.0, 0, springOptions,
                                    [this, delta] { shiftRowsFromTouchBegan(delta); });
        }
    }
    updateScrollRanges();
}

bool MainView::rowsTravelTogether() const {
    // Only neighbouring pairs count. Two rows both shifted by 35 give a sum of 70 and a spread of
    // 0, so they travel together. Shifts of 50 and 0 fail on both counts.
    if (keyboardViews.size() < 2) return false;
    double sum = 0, spread = 0;
    for (std::size_t k = 0; k + 1 < keyboardViews.size() && k + 1 < scrollPositionsAtTouchBegan.size(); ++k) {
        const double dk = keyboardViews[k]->frame().origin.x - scrollPositionsAtTouchBegan[k];
        const double dNext = keyboardViews[k + 1]->frame().origin.x - scrollPositionsAtTouchBegan[k + 1];
        sum += std::abs(dk) + std::abs(dNext);
        spread += std::abs(dk - dNext);
    }
    return sum > travelTogetherSum && spread < travelTogetherSpread;
}

void MainView::touchesBegan(const ui::TouchSet& touches, ui::Event* event) {
    // Returning on no rows keeps rowAt from returning null below.
    if (!event || keyboardViews.empty()) return;
    ui::Event owned = touchesOwnedBy(*event, this);
    lastTouchTime = ui::absoluteTime();
    for (const auto& touch : touches) {
        // The last touch handled becomes the active one.
        activeTouch = touch;
        auto row = rowAt(touch->location(this).y);
        params(*touch)->ownerView = row;
        row->touchesBegan({touch}, &owned);
    }
    // At the start of a gesture, the first touched row, the timestamp and the row baselines are
    // recorded. The baselines are clamped into the limits so shifts are measured from inside them.
    if (allTouchesBegan(owned)) {
        auto active = activeTouch.lock();
        firstTouchedKeyboardView = active ? ownerRow(*active) : nullptr;
        firstTouchTimestamp = event->timestamp();
        scrollPositionsAtTouchBegan.clear();
        for (auto& row : keyboardViews)
            scrollPositionsAtTouchBegan.push_back(clampedIntoLimits(*row));
    }
    // A second row touched within 0.1 s of the gesture start turns the touches into a stack drag.
    if (touchedRowCount(owned) >= 2 &&
        std::abs(firstTouchTimestamp - event->timestamp()) < stackLandingWindow)
        enterStackDrag();
    DraggingDisplayLinkHandler::wake();
}

void MainView::moveStack(const ui::Event& event) {
    // The newest active touch leads, or else the remembered one. Nothing moves until the leader
    // has strayed more than 42 points; then every row moves by the mean step, halved when any row
    // is past its limits.
    auto leader = newestActiveTouch(event);
    if (!leader) leader = activeTouch.lock();
    if (!leader || std::abs(params(*leader)->farthestDeltaFromTouchBegin.x) <= stackDragThreshold) return;
    const TouchPhases moved = {ui::TouchPhase::moved};
    double dx = meanPoint(event, nullptr, moved).x - meanPreviousPoint(event, nullptr, moved).x;
    if (anyRowBeyondLimits()) dx /= 2;
    for (auto& row : keyboardViews)
        moveRow(*row, dx);
}

void MainView::touchesMoved(const ui::TouchSet& touches, ui::Event* event) {
    if (!event || touches.empty()) return;
    // One jumped touch in the set drops the whole move.
    if (std::any_of(touches.begin(), touches.end(),
                    [](const auto& touch) { return params(*touch)->jumped(); }))
        return;
    ui::Event owned = touchesOwnedBy(*event, this);
    // A lone finger from the left edge, long after the last playing, is taken for the side menu's drag.
    if (owned.allTouches().size() == 1 && params(*touches.front())->touchBeginPoint.x < menuEdgeWidth &&
        lastTouchTime - KeyView::previousPressTime > menuPressAge)
        return;
    if (stackDragMode) {
        moveStack(owned);
    } else {
        for (const auto& touch : touches)
            if (auto row = ownerRow(*touch)) row->touchesMoved({touch}, &owned);
        // After the rows have moved one by one, matching shifts switch the following moves to
        // stack mode.
        if (rowsTravelTogether()) enterStackDrag();
    }
    DraggingDisplayLinkHandler::wake();
}

void MainView::touchesEnded(const ui::TouchSet& touches, ui::Event* event) {
    if (!event) return;
    ui::Event owned = touchesOwnedBy(*event, this);
    auto forgetEnded = [&] {
        for (const auto& touch : touches)
            params(*touch)->ownerView.reset();
        if (contains(touches, activeTouch.lock().get())) activeTouch.reset();
    };
    // Unlocked rows outside a stack drag handle their own ends.
    if (!stackDragMode && !Settings::lockRows()) {
        for (const auto& touch : touches)
            if (auto row = ownerRow(*touch)) row->touchesEnded({touch}, &owned);
        forgetEnded();
        return;
    }
    const WeakTouchList remaining = remainingTouches(owned);
    // A remaining touch takes over as active. With none left, stack mode ends and every row snaps,
    // in the last direction of the active touch when it moved at speed ≥ 100.
    if (!remaining.empty()) {
        activeTouch = remaining.front();
    } else {
        stackDragMode = false;
        Direction direction = Direction::none;
        if (auto active = activeTouch.lock()) {
            const auto record = params(*active);
            if (record->speed >= snapSpeed) direction = record->momentaryDirection;
        }
        for (auto& row : keyboardViews) {
            row->isDragging = false;
            row->snapToKey(direction);
        }
        alignRows(true, false, false);
        updateScrollRanges();
        forgetEnded();
    }
    const auto active = activeTouch.lock();
    for (const auto& touch : touches) {
        const auto record = params(*touch);
        // Ended touches take the active touch's direction and speed, or no direction and 0 when
        // none is active.
        record->momentaryDirection = active ? params(*active)->momentaryDirection : Direction::none;
        record->speed = active ? params(*active)->speed : 0;
    }
    // In locked or stack mode the keys are released here rather than by the rows.
    for (const auto& touch : touches)
        if (auto keyView = std::dynamic_pointer_cast<KeyView>(touchedView(*touch))) keyView->release();
}

void MainView::touchesCancelled(const ui::TouchSet& touches, ui::Event* event) {
    // A cancelled touch is handled as an end.
    touchesEnded(touches, event);
}

} // namespace tessaly
