#pragma once

#include "Screens/MenuButton.h"

namespace tessaly {

// A row of the settings page: an indented menu row 50 points high whose change reaches the page as
// value-changed.
class SettingsButton : public MenuButton {
public:
    static constexpr double rowHeight = 50;
    SettingsButton(const std::string& title, ui::Rect frame) : MenuButton(title, true, frame) {}
};

} // namespace tessaly
