#pragma once

#include "ui/Control.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace tessaly {

class TimelineDelegate {
public:
    virtual ~TimelineDelegate() = default;
    // The finger let go of the knob (or was taken away) at `seconds` from the take's start.
    virtual void timelineDidSeek(double seconds) = 0;
};

// The seek bar of an expanded recording row: the elapsed time, a line with a knob at the shown
// time, and the time that remains. A finger on or near the line grabs the knob (or makes it jump
// under the finger), drags it, and seeks where it lets go.
class Timeline : public ui::Control {
public:
    inline static const std::string knobImageName = "Knob";
    static constexpr double labelWidth = 44;
    // How far beyond the knob a finger still grabs it instead of making it jump.
    static constexpr double grabMargin = 20;
    // A touch counts from 44 points left of the line to 20 points right of it.
    static constexpr double acceptedLeft = -44;
    static constexpr double acceptedRight = 20;

    explicit Timeline(ui::Rect frame);

    double offset() const { return offset_; }
    // Both shown at once; a value equal to the current one changes nothing.
    void setOffset(double seconds);
    double duration() const { return duration_; }
    void setDuration(double seconds);
    bool isSeeking() const { return isSeeking_; }
    void setDelegate(const std::shared_ptr<TimelineDelegate>& delegate) { delegate_ = delegate; }

    // Shows offset and duration: both times, and the knob at the offset's share of its travel.
    virtual void update();
    // Keeps the knob on the line.
    virtual void clampKnob();

    // How far the knob travels: the line less the knob, never below 0.
    double knobTravel() const;
    // The time at the knob's place.
    double offsetForKnob() const;

    const std::shared_ptr<ui::Label>& timeElapsedLabel() const { return timeElapsedLabel_; }
    const std::shared_ptr<ui::Label>& timeRemainingLabel() const { return timeRemainingLabel_; }
    const std::shared_ptr<ui::View>& line() const { return line_; }
    const std::shared_ptr<ui::ImageView>& knob() const { return knob_; }

    void touchesBegan(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, ui::Event* event) override;

private:
    void setKnobX(double x);
    void showTimes();
    void followKnob();

    double offset_ = 0;
    double duration_ = 0;
    std::weak_ptr<TimelineDelegate> delegate_;
    bool isSeeking_ = false;
    std::shared_ptr<ui::Label> timeElapsedLabel_;
    std::shared_ptr<ui::Label> timeRemainingLabel_;
    std::shared_ptr<ui::View> line_;
    std::shared_ptr<ui::ImageView> knob_;
};

} // namespace tessaly
