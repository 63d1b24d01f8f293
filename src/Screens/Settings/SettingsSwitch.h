#pragma once

#include "Screens/Settings/SettingsButton.h"

#include <memory>

namespace ui {
class Switch;
}

namespace tessaly {

// A yes/no row: a switch at its right end. A tap anywhere on the row turns the switch over, and so
// does flicking the switch itself; either way the row sends value-changed.
class SettingsSwitch : public SettingsButton {
public:
    static std::shared_ptr<SettingsSwitch> make(const std::string& title, bool on, ui::Rect frame);

    SettingsSwitch(const std::string& title, bool on, ui::Rect frame);

    const std::shared_ptr<ui::Switch>& switchControl() const { return switchControl_; }
    // Switches the switch (no checkmark).
    void setChecked(bool checked) override;

private:
    std::shared_ptr<ui::Switch> switchControl_;
};

} // namespace tessaly
