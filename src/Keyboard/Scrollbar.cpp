/*
 * Drives the miniature range strip. It keeps one dark view per gap between the rows' visible
 * windows, refreshing them on layout and whenever a row announces a scroll. It also tiles an
 * octave picture sized from the first row's key geometry. A drag moves every row's x against the
 * finger, scaled from strip width to row width. On lift, a drag-free touch may shift the rows by
 * an octave; then the shared main view aligns the rows and each row snaps to a key.
 */
#include "Keyboard/Scrollbar.h"

#include "Keyboard/DraggingDisplayLinkHandler.h"
#include "Keyboard/KeyboardView.h"
#include "Keyboard/MainView.h"
#include "Keyboard/TouchParams.h"
#include "Sound/Instrument.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// This is the reach along x, in strip points, that the finger must have from its start before rows
// move. It checks the farthest reach, so once past it the gesture stays a drag even if the finger
// comes back.
constexpr double dragStartDistance = 30;
// This is the average speed in points per second that gives a full step. The step factor k is
// speed / 500, held within [0.2, 1]: 100 gives 0.2 and 250 gives 0.5.
constexpr double fullSpeed = 500;
constexpr double slowestStep = 0.2;
// While any row is beyond its limits, each step is cut to a quarter.
constexpr double beyondLimitsStep = 0.25;
constexpr double tapMargin = 10;
constexpr double flickSpeed = 120;
constexpr double regionAlpha = 0.6;
const char* const octavePictureName = "Scrollbar";

} // namespace

Scrollbar::Scrollbar(ui::Rect frame) : ui::View(frame) {
    background = std::make_shared<ui::View>(bounds());
    background->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    addSubview(background);
    // The handler captures this as a raw pointer, so the destructor removes the token before the
    // strip goes away.
    observer_ = foundation::NotificationCenter::defaultCenter().addObserver(
        keyboardViewDidScrollNotification, nullptr,
        [this](const foundation::Notification&) { updateRegions(); });
}

Scrollbar::~Scrollbar() {
    foundation::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void Scrollbar::setKeyboardViews(const std::vector<std::shared_ptr<KeyboardView>>& rows) {
    if (rows == keyboardViews_) return;
    keyboardViews_ = rows;
    for (auto& view : regionViews)
        view->removeFromSuperview();
    regionViews.clear();
    // There is one view per gap: left of the first window, between each pair of neighbours, and
    // right of the last. That makes rows.size() + 1 views, and updateRegions sets their widths.
    for (std::size_t i = 0; i <= rows.size(); ++i) {
        auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 0, frame().size.height));
        view->setBackgroundColor(ui::Color::white(0, regionAlpha));
        view->setAutoresizingMask(ui::flexibleHeight | ui::flexibleRightMargin);
        regionViews.push_back(view);
        addSubview(view);
    }
    drawOctaveStrip();
}

void Scrollbar::layoutSubviews() {
    ui::View::layoutSubviews();
    updateRegions();
    drawOctaveStrip();
}

void Scrollbar::updateRegions() {
    const auto mainView = MainView::shared();
    // Nothing changes until setKeyboardViews has built matching views and a main view exists to
    // give the visible width.
    if (keyboardViews_.empty() || regionViews.size() <= keyboardViews_.size() || !mainView) return;
    auto rows = keyboardViews_;
    // Descending x means ascending start fraction, so the windows run left to right along the
    // strip, and stable order keeps equal rows as listed.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a->frame().origin.x > b->frame().origin.x; });
    const double visible = mainView->bounds().size.width;
    std::vector<Region> regions;
    for (const auto& row : rows) {
        const double rowWidth = row->bounds().size.width;
        // A row 2000 wide at x −500, with a main view 1000 wide, gives the window 0.25 to 0.75.
        const double start = -row->frame().origin.x / rowWidth;
        regions.push_back({start, start + visible / rowWidth});
    }
    const double W = bounds().size.width;
    const std::size_t n = regions.size();
    for (std::size_t i = 0; i <= n; ++i) {
        // Each gap runs from the previous window's end to the next one's start, so overlapping
        // windows give a negative width.
        const double left = i == 0 ? 0 : regions[i - 1].end;
        const double right = i == n ? 1 : regions[i].start;
        ui::View& view = *regionViews[i];
        ui::Rect frame = view.frame();
        frame.origin.x = std::round(left * W);
        frame.size.width = std::round(right * W) - frame.origin.x;
        view.setFrame(frame);
        // Shown again as soon as the gap opens: rows pinned together and then moved apart.
        view.setHidden(right - left <= 0);
    }
}

void Scrollbar::drawOctaveStrip() {
    if (keyboardViews_.empty()) return;
    const auto& first = *keyboardViews_.front();
    const double W = bounds().size.width;
    const double rowWidth = first.bounds().size.width;
    // Seven white keys make an octave, scaled from row points to strip points: a 40-point key, a
    // 2000-point row and a 500-point strip give 70.
    const double octave = 7 * first.whiteKeyWidth * W / rowWidth;
    const double start = -first.keyPosition(first.instrument->range.low) * W / rowWidth;
    // Empty optionals never compare equal to a value, so the first call always draws, and
    // unchanged geometry keeps the existing tiles.
    if (backgroundStartX == start && backgroundOctaveWidth == octave) return;
    backgroundStartX = start;
    backgroundOctaveWidth = octave;
    while (!background->subviews().empty()) {
        const auto picture = background->subviews().back();
        picture->removeFromSuperview();
    }
    // A zero or NaN width would stop the loop below from advancing, so the strip stays empty
    // instead.
    if (!(octave > 0)) return;
    const auto picture = ui::Image::named(octavePictureName);
    const ui::Size size = background->bounds().size;
    for (double x = start; x < size.width; x += octave) {
        auto view = std::make_shared<ui::ImageView>(ui::Rect(x, 0, octave, size.height));
        view->setImage(picture);
        view->setContentMode(ui::ContentMode::scaleToFill);
        background->addSubview(view);
    }
}

std::shared_ptr<ui::Touch> Scrollbar::trackedTouch(const ui::TouchSet& touches) const {
    if (!activeTouch) return nullptr;
    for (const auto& touch : touches)
        if (touch == activeTouch) return touch;
    return nullptr;
}

void Scrollbar::touchesBegan(const ui::TouchSet& touches, ui::Event* event) {
    ui::View::touchesBegan(touches, event);
    // The first touch of each began call becomes the tracked one, replacing any earlier finger.
    if (!touches.empty()) activeTouch = touches.front();
    DraggingDisplayLinkHandler::wake();
}

void Scrollbar::touchesMoved(const ui::TouchSet& touches, ui::Event* event) {
    ui::View::touchesMoved(touches, event);
    const auto touch = trackedTouch(touches);
    if (!touch || keyboardViews_.empty()) return;
    const auto record = params(*touch);
    if (std::abs(record->farthestDeltaFromTouchBegin.x) < dragStartDistance) return;
    if (record->jumped()) return;
    const double dx = record->deltaFromPreviousPoint.x;
    double k = std::clamp(record->averageSpeed / fullSpeed, slowestStep, 1.0);
    if (std::any_of(keyboardViews_.begin(), keyboardViews_.end(),
                    [](auto& row) { return row->isBeyondLimits(); }))
        k *= beyondLimitsStep;
    // This converts strip points to row points: with a 2000-point row on a 500-point strip, a
    // 4-point step moves the rows by 16 × k.
    const double scale = keyboardViews_.front()->bounds().size.width / bounds().size.width;
    for (auto& row : keyboardViews_) {
        ui::Rect frame = row->frame();
        frame.origin.x -= k * dx * scale;
        row->setFrame(frame);
    }
    updateRegions();
    isScrolling = true;
    DraggingDisplayLinkHandler::wake();
}

void Scrollbar::moveRowsByOctave(int octaves) {
    for (auto& row : keyboardViews_)
        row->setOffset(false, row->frame().origin.x - octaves * 7 * row->whiteKeyWidth);
    updateRegions();
}

void Scrollbar::touchesEnded(const ui::TouchSet& touches, ui::Event* event) {
    ui::View::touchesEnded(touches, event);
    const auto touch = trackedTouch(touches);
    if (!touch) return;
    const auto record = params(*touch);
    if (!isScrolling && !regionViews.empty()) {
        const double p = record->point.x;
        // A lift with no drag counts as a tap. More than 10 points right of the rightmost window
        // shifts up an octave, and more than 10 points left of the leftmost window shifts down
        // one.
        if (regionViews.back()->frame().origin.x + tapMargin < p) moveRowsByOctave(1);
        if (p < regionViews.front()->bounds().size.width - tapMargin) moveRowsByOctave(-1);
    }
    isScrolling = false;
    if (auto mainView = MainView::shared()) mainView->alignRows(true, true, false);
    // The rows move against the finger.
    const Direction direction =
        record->speed < flickSpeed ? Direction::none : oppositeDirection(record->momentaryDirection);
    for (auto& row : keyboardViews_)
        row->snapToKey(direction);
    activeTouch.reset();
}

void Scrollbar::touchesCancelled(const ui::TouchSet& touches, ui::Event* event) {
    // A cancelled touch takes the same path as a lift, including the tap test and the snapping.
    touchesEnded(touches, event);
}

} // namespace tessaly
