/*
 * Builds a settings row that shows its value right-aligned before a chevron and opens a selection
 * popup on tap. The popup gets the row itself as its SelectionPopupRow: it reads valueText to
 * check the current option and calls chooseValue with the pick, which sets the label and sends
 * value-changed for the page to act on.
 */
#include "Screens/Settings/SettingsTextButton.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace tessaly {

namespace {

const std::string disclosureImageName = "DisclosureIndicator";
constexpr double valueWidth = 300;
constexpr double rightInset = 26;
constexpr double chevronGap = 20;

} // namespace

std::shared_ptr<SettingsTextButton> SettingsTextButton::make(const std::string& title,
                                                             const std::string& value,
                                                             std::vector<std::string> options,
                                                             ui::Rect frame) {
    auto row = std::make_shared<SettingsTextButton>(title, value, std::move(options), frame);
    std::weak_ptr<SettingsTextButton> weak = row;
    // The weak capture keeps the row's own tap target from holding the row.
    row->addTarget(
        row,
        [weak](ui::Control&, ui::Event*) {
            if (auto self = weak.lock()) self->openPopup();
        },
        ui::touchUpInside);
    return row;
}

SettingsTextButton::SettingsTextButton(const std::string& title, const std::string& value,
                                       std::vector<std::string> options, ui::Rect frame)
    : SettingsButton(title, frame), options_(std::move(options)) {
    double W = frame.width(), h = frame.height(), n = notchInset();
    valueLabel_ =
        std::make_shared<ui::Label>(ui::Rect(W - valueWidth - rightInset - chevronGap - n, 0, valueWidth, h));
    valueLabel_->setTextAlignment(ui::TextAlignment::right);
    valueLabel_->setTextColor(titleColor());
    valueLabel_->setFont(ui::Font::systemFont(titleFontSize, ui::FontWeight::medium));
    valueLabel_->setAutoresizingMask(ui::flexibleLeftMargin | ui::flexibleTopMargin |
                                     ui::flexibleBottomMargin);
    valueLabel_->setUserInteractionEnabled(false);
    valueLabel_->setText(value);
    addSubview(valueLabel_);
    auto chevron = ui::Image::named(disclosureImageName);
    // Without the image the chevron is zero-wide and the label keeps its place.
    double chevronWidth = chevron ? chevron->size().width : 0;
    auto chevronView =
        std::make_shared<ui::ImageView>(ui::Rect(W - chevronWidth - rightInset - n, 0, chevronWidth, h));
    chevronView->setImage(chevron);
    chevronView->setContentMode(ui::ContentMode::center);
    chevronView->setAutoresizingMask(ui::flexibleLeftMargin);
    chevronView->setUserInteractionEnabled(false);
    addSubview(chevronView);
}

std::string SettingsTextButton::valueText() const {
    return valueLabel_->text();
}

void SettingsTextButton::setValueText(const std::string& value) {
    // Unlike chooseValue, sends nothing, so the page can show replacement text without starting
    // another change.
    valueLabel_->setText(value);
}

void SettingsTextButton::chooseValue(const std::string& value) {
    // The label is set first because the page reads valueText when value-changed arrives.
    valueLabel_->setText(value);
    sendActionsForControlEvents(ui::valueChanged);
}

void SettingsTextButton::openPopup() {
    // The row hands over its own shared pointer, held weakly by the popup; without a key window
    // make gives null and nothing opens.
    auto self = std::dynamic_pointer_cast<SettingsTextButton>(sharedView());
    auto shown = SelectionPopupView::make(options_, self);
    if (!shown) return;
    shown->show();
    // Held weakly, so popup() is empty once the popup has gone.
    popup_ = shown;
}

} // namespace tessaly
