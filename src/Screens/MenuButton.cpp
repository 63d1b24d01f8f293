/*
 * Builds the menu text row: its title inset, the hairline along its bottom, a lazily made
 * checkmark, and a highlight that also hides the neighbouring hairline above. Each touch goes
 * first to the button's own handling and then on to the superview, and the sharedView holds keep
 * the row alive through any actions that run. A sideways drag turns the move into a cancel, so the
 * row never fires on it.
 */
#include "Screens/MenuButton.h"

#include "Keyboard/TouchParams.h"
#include "Screens/SeparatorView.h"
#include "Screens/Utilities/ViewUtilities.h"
#include "Sound/Settings.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <cmath>

namespace tessaly {

namespace {

constexpr double notchedInset = 70;
constexpr double plainInset = 26;
constexpr double notchRoom = 44;
// Any view shorter than this counts as a hairline when searching for the line above a row.
constexpr double hairlineThickness = 2;
// A hairline counts as above the row when its window top lies within this distance of the row's
// window top. With a row top of 200, a line at 199.5 matches and a line at 212 does not.
constexpr double hairlineReach = 10;
constexpr double titleAlpha = 0.87;
constexpr double highlightAlpha = 0.1;
const std::string checkedImage = "CheckmarkChecked";
const std::string uncheckedImage = "CheckmarkUnchecked";

const ui::Color labelColor = ui::Color::black();

// Depth first, each view before its subviews.
std::shared_ptr<ui::View> findHairline(ui::View& in, const MenuButton& row, double rowTop) {
    for (auto& view : in.subviews()) {
        // The row itself is skipped as a candidate but is still searched into below, like every
        // other view.
        if (view.get() != &row && view->bounds().height() < hairlineThickness) {
            double top = view->convertPoint({0, 0}, nullptr).y;
            if (std::abs(top - rowTop) < hairlineReach) return view;
        }
        if (auto found = findHairline(*view, row, rowTop)) return found;
    }
    return nullptr;
}

} // namespace

double MenuButton::menuInset() {
    return Settings::isNotchedPhone() && Settings::isLandscape() ? notchedInset : plainInset;
}

double MenuButton::notchInset() {
    return Settings::isNotchedPhone() && Settings::isLandscape() ? notchRoom : 0;
}

ui::Color MenuButton::titleColor() {
    return withHSBAlpha(labelColor, titleAlpha);
}

MenuButton::MenuButton(const std::string& title, bool indented, ui::Rect frame)
    : ui::Button(frame), inset_(indented ? menuInset() : plainInset) {
    setTitle(title);
    setTitleColor(titleColor());
    titleLabel()->setFont(ui::Font::systemFont(titleFontSize));
    titleLabel()->setTextAlignment(ui::TextAlignment::left);
    double w = frame.width(), h = frame.height(), hairline = SeparatorView::hairlineWidth();
    // The separator runs from the title inset to the right edge along the bottom. In a 320-wide
    // row with an inset of 26 it sits at x 26 and is 294 wide, and its mask keeps it stretched and
    // at the bottom.
    separator_ = std::make_shared<SeparatorView>(ui::Rect(inset_, h - hairline, w - inset_, hairline));
    separator_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleTopMargin);
    addSubview(separator_);
    setAutoresizingMask(ui::flexibleWidth | ui::flexibleBottomMargin);
}

// The title starts at the inset and takes the rest of the row.
void MenuButton::layoutSubviews() {
    ui::Button::layoutSubviews();
    ui::Rect b = bounds();
    // Clamped at zero so a row narrower than its inset gets an empty title frame rather than a
    // negative one.
    titleLabel()->setFrame({inset_, 0, std::max(0.0, b.width() - inset_), b.height()});
}

void MenuButton::setChecked(bool checked) {
    isChecked_ = checked;
    // This is set for unchecked calls too, because any call shows the checkmark.
    showsCheckmark_ = true;
    if (!checkmark_) {
        auto image = ui::Image::named(uncheckedImage);
        double imageWidth = image ? image->size().width : 0;
        checkmark_ = std::make_shared<ui::ImageView>(
            ui::Rect(bounds().width() - checkmarkRightInset - imageWidth, 0, imageWidth, bounds().height()));
        checkmark_->setContentMode(ui::ContentMode::center);
        checkmark_->setAutoresizingMask(ui::flexibleLeftMargin | ui::flexibleHeight);
        checkmark_->setUserInteractionEnabled(false);
        addSubview(checkmark_);
    }
    checkmark_->setImage(ui::Image::named(checked ? checkedImage : uncheckedImage));
}

std::shared_ptr<ui::View> MenuButton::hairlineAbove() const {
    // A row with no superview searches only itself.
    ui::View* root = superview() ? superview() : const_cast<MenuButton*>(this);
    return findHairline(*root, *this, convertPoint({0, 0}, nullptr).y);
}

void MenuButton::setHighlighted(bool highlighted) {
    // The comparison has to run before the base call, which updates isHighlighted().
    bool changed = highlighted != isHighlighted();
    ui::Button::setHighlighted(highlighted);
    if (!changed) return;
    setBackgroundColor(highlighted ? labelColor.withAlpha(highlightAlpha) : ui::Color::clear());
    // While pressed, the row's own line and the line above are hidden so the tinted background
    // shows no lines.
    separator_->setHidden(highlighted);
    if (highlighted) {
        auto above = hairlineAbove();
        if (above) above->setHidden(true);
        // The line is held weakly: if it is gone by release there is nothing to show, and a null
        // result here clears any earlier one.
        hiddenHairline_ = above;
    } else if (auto above = hiddenHairline_.lock()) {
        above->setHidden(false);
        hiddenHairline_.reset();
    }
}

void MenuButton::touchesBegan(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView(); // an action may take the row out of its superview
    ui::Button::touchesBegan(touches, event);
    // The holder gets the touch after the button has handled it, so a drag that starts on the row
    // also moves the panel or scroll view.
    if (auto* holder = superview()) holder->touchesBegan(touches, event);
}

void MenuButton::touchesMoved(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView();
    // Only the first touch is checked. With an x of -12 in farthestDeltaFromTouchBegin the
    // magnitude is above 10, so the button cancels instead of moving and no action follows.
    if (!touches.empty() &&
        std::abs(params(*touches.front())->farthestDeltaFromTouchBegin.x) > sidewaysTravelThatCancels)
        ui::Button::touchesCancelled(touches, event); // the row lets go of the touch: no action
    else
        ui::Button::touchesMoved(touches, event);
    if (auto* holder = superview()) holder->touchesMoved(touches, event);
}

void MenuButton::touchesEnded(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView();
    ui::Button::touchesEnded(touches, event);
    if (auto* holder = superview()) holder->touchesEnded(touches, event);
}

void MenuButton::touchesCancelled(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView();
    ui::Button::touchesCancelled(touches, event);
    if (auto* holder = superview()) holder->touchesCancelled(touches, event);
}

} // namespace tessaly
