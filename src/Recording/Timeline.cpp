/*
 * Lays out a seek bar of two time labels with a line between them and a knob riding on the line,
 * and keeps offset, duration and the knob's place in step. Setting either value goes through
 * update, which shows both times and places the knob from the offset. A drag goes the other way:
 * followKnob moves the knob and reads the offset back from where it sits. isSeeking_ holds from
 * touchesBegan until the touch ends or is cancelled, and only then is the delegate told the
 * offset.
 */
#include "Recording/Timeline.h"

#include "Keyboard/TouchParams.h"
#include "Recording/Takes/FormatDuration.h"
#include "Screens/MenuButton.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Touch.h"

#include <algorithm>

namespace tessaly {

namespace {

constexpr double labelTop = 10;
constexpr double labelHeight = 20;
constexpr double timeFontSize = 11;
constexpr double lineGap = 10; // between the elapsed time and the line
constexpr double lineTop = 18;
constexpr double lineHeight = 4;

std::shared_ptr<ui::Label> timeLabel(ui::Rect frame, unsigned autoresizing) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setTextAlignment(ui::TextAlignment::right);
    label->setTextColor(MenuButton::titleColor());
    label->setAutoresizingMask(autoresizing);
    label->setFont(ui::Font::monospacedDigitSystemFont(timeFontSize));
    return label;
}

} // namespace

Timeline::Timeline(ui::Rect frame) : ui::Control(frame) {
    const double w = frame.width();
    timeElapsedLabel_ =
        timeLabel({0, labelTop, labelWidth, labelHeight}, ui::flexibleRightMargin | ui::flexibleBottomMargin);
    addSubview(timeElapsedLabel_);
    timeRemainingLabel_ = timeLabel({w - labelWidth, labelTop, labelWidth, labelHeight},
                                    ui::flexibleLeftMargin | ui::flexibleBottomMargin);
    addSubview(timeRemainingLabel_);

    // The line starts a gap right of the elapsed label and ends at the remaining label: with a
    // 320-point frame it runs from x 54 for 222 points.
    const double lineX = labelWidth + lineGap;
    line_ = std::make_shared<ui::View>(ui::Rect(lineX, lineTop, w - lineX - labelWidth, lineHeight));
    line_->setBackgroundColor(ui::Color::systemGray4());
    line_->setClipsToBounds(false);
    line_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleBottomMargin);
    addSubview(line_);

    knob_ = std::make_shared<ui::ImageView>(ui::Image::named(knobImageName));
    const ui::Size knobSize = knob_->image() ? knob_->image()->size() : ui::Size{};
    // Centred on the line's middle: a 22-point-high knob sits at y = 2 - 11 = -9, reaching above
    // and below the 4-point line, which is why the line does not clip it.
    knob_->setFrame({0, lineHeight / 2 - knobSize.height / 2, knobSize.width, knobSize.height});
    knob_->setAutoresizingMask(ui::flexibleRightMargin | ui::flexibleBottomMargin);
    line_->addSubview(knob_);
    update();
}

void Timeline::setOffset(double seconds) {
    if (seconds == offset_) return;
    offset_ = seconds;
    update();
}

void Timeline::setDuration(double seconds) {
    if (seconds == duration_) return;
    duration_ = seconds;
    update();
}

double Timeline::knobTravel() const {
    return std::max(0.0, line_->bounds().width() - knob_->bounds().width());
}

double Timeline::offsetForKnob() const {
    const double travel = knobTravel();
    // Maps the knob's left edge back onto the take: with 200 points of travel and 60 seconds, a
    // knob at x 50 means 15 seconds; no travel gives 0.
    return travel > 0 ? duration_ * knob_->frame().origin.x / travel : 0;
}

void Timeline::update() {
    showTimes();
    // An offset past either end pins the knob there, and a take of no length keeps it at 0: offset
    // 90 of 60 seconds gives share 1 and the knob at full travel.
    const double share = duration_ > 0 ? std::clamp(offset_ / duration_, 0.0, 1.0) : 0;
    setKnobX(share * knobTravel());
}

void Timeline::clampKnob() {
    setKnobX(std::clamp(knob_->frame().origin.x, 0.0, knobTravel()));
}

void Timeline::setKnobX(double x) {
    ui::Rect frame = knob_->frame();
    if (frame.origin.x == x) return;
    knob_->setFrame({x, frame.origin.y, frame.width(), frame.height()});
}

void Timeline::showTimes() {
    timeElapsedLabel_->setText(formatDuration(offset_));
    timeRemainingLabel_->setText(formatDuration(std::max(0.0, duration_ - offset_)));
}

// The offset becomes the time at the knob where the finger put it; a take of no length keeps its
// knob at the start.
void Timeline::followKnob() {
    // This does not go through update, so the knob stays exactly where the finger left it instead
    // of being placed again from the offset.
    offset_ = offsetForKnob();
    showTimes();
    if (duration_ <= 0) setKnobX(0);
}

void Timeline::touchesBegan(const ui::TouchSet& touches, ui::Event*) {
    if (touches.empty()) return;
    const double x = touches.front()->location(line_.get()).x;
    if (!(x > acceptedLeft && x < line_->bounds().width() + acceptedRight)) return;
    const ui::Rect knob = knob_->frame();
    // Within grabMargin of either knob edge the knob keeps its place: a knob from 100 to 122 is
    // grabbed by a touch at 130, but for a touch at 150 it jumps so its left edge is at 150.
    const bool grabbed = x > knob.minX() - grabMargin && x < knob.maxX() + grabMargin;
    if (!grabbed) setKnobX(x);
    clampKnob();
    isSeeking_ = true;
    followKnob();
}

void Timeline::touchesMoved(const ui::TouchSet& touches, ui::Event*) {
    if (!isSeeking_ || touches.empty()) return;
    // The knob moves by the finger's step since its previous point, not to the finger, so a grab
    // beside the knob keeps its distance.
    setKnobX(knob_->frame().origin.x + params(*touches.front())->deltaFromPreviousPoint.x);
    clampKnob();
    followKnob();
}

void Timeline::touchesEnded(const ui::TouchSet&, ui::Event*) {
    if (isSeeking_)
        if (auto delegate = delegate_.lock()) delegate->timelineDidSeek(offset_);
    isSeeking_ = false;
}

void Timeline::touchesCancelled(const ui::TouchSet& touches, ui::Event* event) {
    touchesEnded(touches, event);
}

} // namespace tessaly
