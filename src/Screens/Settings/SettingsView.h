#pragma once

#include "Screens/MenuScreenView.h"
#include "Screens/Settings/SettingsRows.h"

#include <memory>
#include <vector>

namespace ui {
class ScrollView;
}

namespace tessaly {

class SettingsButton;

// The settings page: twelve rows in a list that scrolls vertically, switches for yes/no choices and
// text rows whose value opens the list popup. Every change is stored at once and applied to the
// part it concerns; there is nothing to confirm.
class SettingsView : public MenuScreenView {
public:
    inline static const std::string pageTitle = "Settings";
    static constexpr double contentHeight = 600;
    static constexpr double flashDelay = 0.3;

    explicit SettingsView(ui::Rect frame);

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::vector<std::shared_ptr<SettingsButton>>& rows() const { return rows_; }

    // The base's slide-in, then the list flashes its scroll indicators.
    void slideIn() override;

protected:
    void setUp() override;

private:
    void rowChanged(size_t index);

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::vector<SettingsRow> definitions_;
    std::vector<std::shared_ptr<SettingsButton>> rows_;
};

} // namespace tessaly
