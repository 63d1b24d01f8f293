/*
 * Builds the side menu's fixed layout, with the logo band sized from the frame, and routes the
 * four rows to actions. Each action closes the panel and then starts or stops recording or opens a
 * page. make is the constructor to use when the rows must respond, because it attaches each action
 * with a weak reference to the menu.
 */
#include "Screens/App/MenuView.h"
#include "Screens/InstrumentChooser/InstrumentChooserMenuView.h"

#include "Recording/RecordingsView.h"
#include "Recording/Takes/Recording.h"
#include "Screens/MainViewController.h"
#include "Screens/MenuButton.h"
#include "Screens/MenuScreenView.h"
#include "Screens/SeparatorView.h"
#include "Screens/Settings/SettingsView.h"

#include "ui/Image.h"
#include "ui/ImageView.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

const std::string logoImageName = "LogoBlack";
const std::string curlsImageName = "Curls";
constexpr double curlsWidth = 222, curlsHeight = 333;
constexpr double logoRoom = 200;
constexpr double narrowPanel = 0.45;
constexpr double logoShareOfWidth = 0.78;
constexpr double logoWidthShareOfHeight = 0.5, logoWidthShareOfWidth = 0.35;
constexpr double curlsOffset = 0.4;

} // namespace

std::shared_ptr<MenuView> MenuView::make(ui::Rect frame) {
    auto menu = std::make_shared<MenuView>(frame);
    std::weak_ptr<MenuView> weak = menu;
    // Each action holds the menu weakly, so the buttons the menu owns do not keep it alive; a tap
    // after the menu is gone does nothing.
    auto wire = [&](const std::shared_ptr<MenuButton>& row, void (MenuView::*action)()) {
        row->addTarget(
            menu,
            [weak, action](ui::Control&, ui::Event*) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            ui::touchUpInside);
    };
    wire(menu->recordMenuButton, &MenuView::recordButtonTouched);
    wire(menu->recordingsButton_, &MenuView::recordingsButtonTouched);
    wire(menu->selectInstrumentButton_, &MenuView::selectInstrumentButtonTouched);
    wire(menu->settingsButton_, &MenuView::settingsButtonTouched);
    return menu;
}

MenuView::MenuView(ui::Rect frame) : BaseMenuView(frame) {
    double W = bounds().width(), H = bounds().height(), i = MenuButton::menuInset();
    // The logo band's height. A narrow panel (W/H below 0.45) uses its full width and a wider one
    // 78% of it, never leaving less than logoRoom below. W 300 by H 800 gives min(600, 300) = 300.
    double L = std::min(H - logoRoom, W / H < narrowPanel ? W : std::round(logoShareOfWidth * W));
    // In that example the logo is round(min(150, 105)) = 105 wide, with the image fitted inside by
    // aspect.
    double logoWidth = std::round(std::min(logoWidthShareOfHeight * L, logoWidthShareOfWidth * W));
    auto logo = std::make_shared<ui::ImageView>(ui::Rect(i, 0, logoWidth, L));
    logo->setImage(ui::Image::named(logoImageName));
    logo->setContentMode(ui::ContentMode::scaleAspectFit);
    addSubview(logo);

    // Left of the panel: seen only while the panel is pulled beyond its open position.
    auto curls = std::make_shared<ui::ImageView>(
        ui::Rect(-curlsOffset * W - curlsWidth, H - curlsHeight, curlsWidth, curlsHeight));
    curls->setImage(ui::Image::named(curlsImageName));
    addSubview(curls);

    double hairline = SeparatorView::hairlineWidth();
    // The hairline's bottom edge meets the band's bottom and runs from the inset to the right
    // edge.
    auto top = std::make_shared<SeparatorView>(ui::Rect(i, L - hairline, W - i, hairline));
    top->setAutoresizingMask(ui::flexibleWidth | ui::flexibleTopMargin);
    addSubview(top);

    // Rows stack from the band down, each call of row moving y by rowHeight: with L 300 they start
    // at 300, 340, 380 and 420.
    double y = L;
    auto row = [&](const std::string& title) {
        auto button = std::make_shared<MenuButton>(title, true, ui::Rect(0, y, W, rowHeight));
        addSubview(button);
        y += rowHeight;
        return button;
    };
    recordMenuButton = row(recordTitle);
    recordingsButton_ = row(recordingsTitle);
    selectInstrumentButton_ = row(selectInstrumentTitle);
    settingsButton_ = row(settingsTitle);
}

void MenuView::updateRecordTitle() {
    if (recordMenuButton) recordMenuButton->setTitle(Recording::current ? stopTitle : recordTitle);
}

void MenuView::didStartDragging() {
    // Brings the title up to date each time the panel starts to be dragged.
    updateRecordTitle();
}

// The row follows whether a take is being captured, not its title.
void MenuView::recordButtonTouched() {
    if (auto* controller = currentViewController()) {
        if (Recording::current)
            controller->stopRecording();
        else
            controller->startRecording();
    }
    // The title is read again after the controller has acted.
    updateRecordTitle();
    close(true);
}

void MenuView::recordingsButtonTouched() {
    close(false);
    MenuScreenView::show<RecordingsView>();
}

void MenuView::selectInstrumentButtonTouched() {
    close(false);
    if (auto page = MenuScreenView::show<InstrumentChooserMenuView>())
        page->chooserView()->delegate = sharedAs<MenuView>();
}

void MenuView::settingsButtonTouched() {
    close(false);
    MenuScreenView::show<SettingsView>();
}

} // namespace tessaly
