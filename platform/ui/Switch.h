#pragma once

#include "ui/Control.h"

#include <memory>

namespace ui {

// An on/off switch, 51 × 31 points: a rounded track in the on or off tint with a white thumb at
// its right or left end. A tap turns it over, and so does dragging the thumb across and letting
// go past the middle; either way the thumb glides there and the control sends valueChanged when
// the value changed. Code sets it with setOn, which sends nothing.
class Switch : public Control {
public:
    static constexpr double width = 51, height = 31;

    // Always 51 × 31, at the frame's origin.
    explicit Switch(Rect frame = {});

    bool isOn() const { return on_; }
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);
    Color onTintColor() const { return onTint_; }
    void setOnTintColor(const Color& color);
    Color offTintColor() const { return offTint_; }
    void setOffTintColor(const Color& color);

    // Where the thumb rests for each value, in bounds coordinates (its frame).
    Rect thumbFrame(bool on) const;
    const std::shared_ptr<View>& thumb() const { return thumb_; }
    const std::shared_ptr<View>& track() const { return track_; }

    Size sizeThatFits(Size) const override { return {width, height}; }
    void layoutSubviews() override;
    bool beginTracking(Touch& touch, Event* event) override;
    bool continueTracking(Touch& touch, Event* event) override;
    void endTracking(Touch* touch, Event* event) override;
    void cancelTracking(Event* event) override;

private:
    // Shows `on` (the thumb's end and the track's tint).
    void show(bool on, bool animated);
    bool thumbPastMiddle() const;

    bool on_ = false;
    Color onTint_ = Color::systemGreen();
    Color offTint_ = Color::systemGray4();
    std::shared_ptr<View> track_, thumb_;
    // The drag under way: where the finger came down and the thumb was then.
    bool dragged_ = false;
    double touchStartX_ = 0, thumbStartX_ = 0;
};

} // namespace ui
