/*
 * Builds the yes/no settings row with its switch at the right end. make wires both a tap on the
 * row and a flick of the switch into one value-changed sent by the row, and the settings page then
 * reads the switch's state.
 */
#include "Screens/Settings/SettingsSwitch.h"

#include "Screens/Utilities/ViewUtilities.h"

#include "ui/Switch.h"

namespace tessaly {

namespace {

constexpr double rightInset = 26;

} // namespace

std::shared_ptr<SettingsSwitch> SettingsSwitch::make(const std::string& title, bool on, ui::Rect frame) {
    auto row = std::make_shared<SettingsSwitch>(title, on, frame);
    // The targets capture the row weakly, so the row's own targets do not keep it alive.
    std::weak_ptr<SettingsSwitch> weak = row;
    // A tap on the row turns the switch over; a flick of the switch itself is passed on.
    row->addTarget(
        row,
        [weak](ui::Control&, ui::Event* event) {
            auto self = weak.lock();
            if (!self) return;
            // The switch turns over with animation before value-changed is sent, so listeners read
            // the new state.
            self->switchControl_->setOn(!self->switchControl_->isOn(), true);
            self->sendActionsForControlEvents(ui::valueChanged, event);
        },
        ui::touchUpInside);
    row->switchControl_->addTarget(
        row,
        [weak](ui::Control&, ui::Event* event) {
            // The switch has already changed itself; the row only forwards the event.
            if (auto self = weak.lock()) self->sendActionsForControlEvents(ui::valueChanged, event);
        },
        ui::valueChanged);
    return row;
}

SettingsSwitch::SettingsSwitch(const std::string& title, bool on, ui::Rect frame)
    : SettingsButton(title, frame) {
    double W = frame.width(), h = frame.height();
    switchControl_ = std::make_shared<ui::Switch>(
        ui::Rect(W - ui::Switch::width - rightInset - notchInset(), (h - ui::Switch::height) / 2, 0, 0));
    // A flexible left margin keeps the switch at the right end when the row's width changes.
    switchControl_->setAutoresizingMask(ui::flexibleLeftMargin | ui::flexibleTopMargin |
                                        ui::flexibleBottomMargin);
    switchControl_->setOffTintColor(ui::Color::systemGray4());
    switchControl_->setOnTintColor(ui::Color::systemPink());
    switchControl_->setOn(on);
    addSubview(switchControl_);
}

void SettingsSwitch::setChecked(bool checked) {
    switchControl_->setOn(checked);
}

} // namespace tessaly
