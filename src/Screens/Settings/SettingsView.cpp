/*
 * Builds the settings page from settingsRows: one 50-point row per definition, stacked in a scroll
 * view below the header, with rows_[i] made from definitions_[i]. setUp routes each row's
 * value-changed to rowChanged with its index, which reads the row's state and calls the matching
 * definition's closure.
 */
#include "Screens/Settings/SettingsView.h"

#include "Screens/Settings/SettingsSwitch.h"
#include "Screens/Settings/SettingsTextButton.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"

#include "foundation/DispatchQueue.h"
#include "ui/ScrollView.h"
#include "ui/Switch.h"

namespace tessaly {

SettingsView::SettingsView(ui::Rect frame) : MenuScreenView(frame, pageTitle), definitions_(settingsRows()) {
    double W = frame.width(), header = Settings::headerHeight();
    scrollView_ = std::make_shared<ui::ScrollView>(ui::Rect(0, header, W, frame.height() - header));
    scrollView_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    scrollView_->setAlwaysBounceVertical(true);
    double y = 0;
    for (auto& definition : definitions_) {
        ui::Rect rowFrame(0, y, W, SettingsButton::rowHeight);
        std::shared_ptr<SettingsButton> row;
        if (definition.isSwitch)
            row = SettingsSwitch::make(definition.title, definition.on, rowFrame);
        else
            row = SettingsTextButton::make(definition.title, definition.value, definition.options, rowFrame);
        scrollView_->addSubview(row);
        // Kept in the same order as definitions_, which rowChanged relies on.
        rows_.push_back(row);
        y += SettingsButton::rowHeight;
    }
    // Twelve rows of 50 points fill the 600-point content height.
    scrollView_->setContentSize({W, contentHeight});
    addSubview(scrollView_);
}

void SettingsView::setUp() {
    MenuScreenView::setUp();
    std::weak_ptr<SettingsView> weak = sharedAs<SettingsView>();
    for (size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->addTarget(
            sharedView(),
            [weak, i](ui::Control&, ui::Event*) {
                // The weak capture keeps the rows' targets from holding the page.
                if (auto self = weak.lock()) self->rowChanged(i);
            },
            ui::valueChanged);
}

void SettingsView::rowChanged(size_t index) {
    const SettingsRow& definition = definitions_[index];
    if (definition.isSwitch) {
        // The cast matches the row type chosen from isSwitch in the constructor.
        definition.switched(static_cast<SettingsSwitch&>(*rows_[index]).switchControl()->isOn());
        return;
    }
    auto& row = static_cast<SettingsTextButton&>(*rows_[index]);
    // Only the buffer row answers text; setValueText shows it without sending value-changed again.
    if (auto shown = definition.chosen(row.valueText())) row.setValueText(*shown);
}

void SettingsView::slideIn() {
    MenuScreenView::slideIn();
    std::weak_ptr<ui::ScrollView> list = scrollView_;
    // A page that is gone within 0.3 seconds flashes nothing.
    delay(flashDelay, foundation::DispatchQueue::main(), [list] {
        if (auto scroll = list.lock()) scroll->flashScrollIndicators();
    });
}

} // namespace tessaly
