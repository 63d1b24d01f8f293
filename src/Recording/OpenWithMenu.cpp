/*
 * Shows a panel, anchored beside a view, that lists the desktop applications registered for the
 * MIDI content type, minus the program's own entry, followed by a "Show in Files" row. show() puts
 * the menu over the whole key window, wires the rows in connect() and sizes the panel in place().
 * Those steps need the subviews and rows_ that the constructor's build() has already made. A row
 * index below applications_.size() opens the file with that application, and the last row reveals
 * the file. Choices and taps outside the panel end in dismiss(), which fades the menu once and
 * removes it.
 */
#include "Recording/OpenWithMenu.h"

#include "Screens/MenuButton.h"
#include "Screens/Toast.h"

#include "foundation/DispatchQueue.h"
#include "foundation/Path.h"
#include "ui/Application.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Touch.h"
#include "ui/Window.h"

#include <algorithm>

namespace tessaly {

namespace {

constexpr double panelCornerRadius = 10;
constexpr double titleFontSize = 13;
constexpr double emptyFontSize = 15;
constexpr double panelShadowOpacity = 0.25;
constexpr double panelShadowRadius = 12;

// “Chord”
std::string quoted(const std::string& text) {
    return "\u201C" + text + "\u201D";
}

// Gives the file name without its directory or extension, e.g. "/takes/Chord.mid" becomes "Chord".
std::string takeName(const std::string& path) {
    return foundation::path::deletingPathExtension(foundation::path::lastPathComponent(path));
}

std::vector<desktop::DesktopApplication> offeredApplications() {
    auto applications = desktop::applicationsForContentType(OpenWithMenu::contentType);
    // erase_if drops only matching entries and keeps the remaining applications in the order the
    // desktop gave them.
    std::erase_if(applications, [](const desktop::DesktopApplication& application) {
        return application.id == OpenWithMenu::ownApplicationId;
    });
    return applications;
}

} // namespace

std::shared_ptr<OpenWithMenu> OpenWithMenu::show(const std::string& path, ui::View& anchor) {
    auto window = ui::Application::shared().keyWindow();
    // Without a key window no menu is made and the caller gets null.
    if (!window) return nullptr;
    // The menu fills the window, so touches outside the panel still reach its touchesEnded.
    auto menu = std::make_shared<OpenWithMenu>(window->bounds(), path, offeredApplications());
    menu->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    window->addSubview(menu);
    // connect runs after make_shared, so the menu is already held by a shared_ptr when it takes
    // the weak pointer the row handlers use.
    menu->connect();
    // The anchor's rectangle is converted to window coordinates, which are the menu's own because
    // the menu fills the window.
    menu->place(anchor.convertRect(anchor.bounds(), window.get()));
    menu->setAlpha(0);
    ui::View::animate(fadeDuration, [&] { menu->setAlpha(1); });
    return menu;
}

OpenWithMenu::OpenWithMenu(ui::Rect frame, std::string path,
                           std::vector<desktop::DesktopApplication> applications)
    : ui::View(frame), path_(std::move(path)), applications_(std::move(applications)) {
    build();
}

void OpenWithMenu::build() {
    // The panel starts only a title high; place() gives it its real position and height.
    panel_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, titleHeight));
    panel_->setBackgroundColor(ui::Color::systemBackground());
    panel_->setCornerRadius(panelCornerRadius);
    panel_->setShadowOpacity(panelShadowOpacity);
    panel_->setShadowRadius(panelShadowRadius);
    panel_->setShadowOffset({0, 4});
    addSubview(panel_);

    titleLabel_ = std::make_shared<ui::Label>(
        ui::Rect(MenuButton::menuInset(), 0, width - 2 * MenuButton::menuInset(), titleHeight));
    titleLabel_->setFont(ui::Font::systemFont(titleFontSize, ui::FontWeight::medium));
    titleLabel_->setTextColor(ui::Color::systemGray());
    titleLabel_->setText(takeName(path_));
    panel_->addSubview(titleLabel_);

    // The list starts with no height; place() gives it whatever room remains under the title.
    list_ = std::make_shared<ui::ScrollView>(ui::Rect(0, titleHeight, width, 0));
    list_->setAlwaysBounceVertical(false);
    panel_->addSubview(list_);
    double y = 0;
    // With no applications, a gray label takes the first row and pushes "Show in Files" down one
    // row.
    if (applications_.empty()) {
        emptyLabel_ = std::make_shared<ui::Label>(
            ui::Rect(MenuButton::menuInset(), 0, width - MenuButton::menuInset(), rowHeight));
        emptyLabel_->setFont(ui::Font::systemFont(emptyFontSize));
        emptyLabel_->setTextColor(ui::Color::systemGray());
        emptyLabel_->setText(noApplicationText);
        list_->addSubview(emptyLabel_);
        y += rowHeight;
    }
    // Rows stack at rowHeight steps, e.g. three applications sit at y 0, 40 and 80, "Show in
    // Files" at 120, and the content height is 160.
    for (const auto& application : applications_) {
        rows_.push_back(
            std::make_shared<MenuButton>(application.name, false, ui::Rect(0, y, width, rowHeight)));
        list_->addSubview(rows_.back());
        y += rowHeight;
    }
    // "Show in Files" is always the last row, so its index equals applications_.size().
    rows_.push_back(std::make_shared<MenuButton>(showInFilesTitle, false, ui::Rect(0, y, width, rowHeight)));
    list_->addSubview(rows_.back());
    list_->setContentSize({width, y + rowHeight});
}

void OpenWithMenu::connect() {
    // A weak pointer keeps the row handlers from holding the menu alive after it leaves the
    // window.
    std::weak_ptr<OpenWithMenu> weak = sharedAs<OpenWithMenu>();
    for (size_t index = 0; index < rows_.size(); ++index) {
        rows_[index]->addTarget(
            sharedView(),
            [weak, index](ui::Control&, ui::Event*) {
                auto menu = weak.lock();
                if (!menu) return;
                // Indices below the application count map one to one onto applications_; the one
                // past them is "Show in Files".
                if (index < menu->applications_.size())
                    menu->openWith(index);
                else
                    menu->showInFiles();
            },
            ui::touchUpInside);
    }
}

void OpenWithMenu::place(ui::Rect anchor) {
    // Example: in an 800-high window the area runs from 8 to 792; with an anchor from 660 to 700
    // and four rows, wanted is 36 + 160 = 196.
    const ui::Rect area = bounds().insetBy(windowMargin, windowMargin);
    const double wanted = titleHeight + list_->contentSize().height;
    const double below = area.maxY() - (anchor.maxY() + anchorGap);
    const double above = (anchor.minY() - anchorGap) - area.minY();
    // Below wins if the menu fits there or if below has at least as much room as above. In the
    // example, below is 792 − 704 = 88 and above is 656 − 8 = 648, so the menu goes above.
    const bool goesBelow = below >= wanted || below >= above;
    // The height is never less than the title, even when neither side has room. In the example it
    // is min(196, 648) = 196, and y is 660 − 4 − 196 = 460.
    const double height = std::max(titleHeight, std::min(wanted, goesBelow ? below : above));
    const double y = goesBelow ? anchor.maxY() + anchorGap : anchor.minY() - anchorGap - height;
    // Keeps the panel inside the area horizontally. The outer max keeps x at the left edge when
    // the area is narrower than the panel.
    const double x = std::clamp(anchor.minX(), area.minX(), std::max(area.minX(), area.maxX() - width));
    panel_->setFrame({x, y, width, height});
    // When wanted exceeds the room, the list is shorter than its content and scrolls.
    list_->setFrame({0, titleHeight, width, height - titleHeight});
}

void OpenWithMenu::openWith(size_t index) {
    // An out-of-range index does nothing and leaves the menu open.
    if (index >= applications_.size()) return;
    const auto& application = applications_[index];
    // A returned failure text is shown in a toast with the take's name; the menu closes whether or
    // not the open worked.
    if (const auto failure = desktop::openWithApplication(application, path_))
        Toast::show("Unable to open " + quoted(takeName(path_)) + " with " + application.name + ": " +
                    *failure);
    dismiss();
}

void OpenWithMenu::showInFiles() {
    // Asking the file manager may wait for it to start: off the main thread, the answer back on it.
    foundation::DispatchQueue::global().async([path = path_] {
        if (const auto failure = desktop::showInFileManager(path))
            Toast::showOnMain("Unable to show " + quoted(takeName(path)) + " in Files: " + *failure);
    });
    dismiss();
}

void OpenWithMenu::dismiss() {
    // A row tap and an outside tap can both arrive, but only the first starts the fade.
    if (dismissed_) return;
    dismissed_ = true;
    // No further taps reach the rows while the menu fades.
    setUserInteractionEnabled(false);
    // self keeps the view alive until the fade's completion removes it, even after callers drop
    // their pointers.
    auto self = sharedView();
    ui::View::animate(
        fadeDuration, [&] { setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
}

// A tap outside the menu closes it.
void OpenWithMenu::touchesEnded(const ui::TouchSet& touches, ui::Event*) {
    if (touches.empty()) return;
    // Only the first touch counts. Its location is in the menu's coordinates, which are those of
    // the panel's frame because the panel is a direct subview.
    if (!panel_->frame().contains(touches.front()->location(this))) dismiss();
}

} // namespace tessaly
