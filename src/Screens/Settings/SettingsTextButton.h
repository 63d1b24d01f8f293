#pragma once

#include "Screens/SelectionPopupView.h"
#include "Screens/Settings/SettingsButton.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Label;
}

namespace tessaly {

// A row whose value is one of a list of texts: the value at its right end before a disclosure
// chevron; a tap opens the list popup, and a choice there sets the value and sends value-changed.
class SettingsTextButton : public SettingsButton, public SelectionPopupRow {
public:
    static std::shared_ptr<SettingsTextButton> make(const std::string& title, const std::string& value,
                                                    std::vector<std::string> options, ui::Rect frame);

    SettingsTextButton(const std::string& title, const std::string& value, std::vector<std::string> options,
                       ui::Rect frame);

    const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }
    const std::vector<std::string>& options() const { return options_; }
    // The popup opened last, while it is shown.
    std::shared_ptr<SelectionPopupView> popup() const { return popup_.lock(); }

    std::string valueText() const override;
    void chooseValue(const std::string& value) override;
    // Shows `value` without sending anything.
    void setValueText(const std::string& value);

private:
    void openPopup();

    std::shared_ptr<ui::Label> valueLabel_;
    std::vector<std::string> options_;
    std::weak_ptr<SelectionPopupView> popup_;
};

} // namespace tessaly
