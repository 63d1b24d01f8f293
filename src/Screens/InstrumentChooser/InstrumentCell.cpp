/*
 * A collection view tile for one instrument. It shows a picture decoded in the background, the
 * title, and either the details or, for sf2 and dls sound banks, a button naming the chosen
 * General MIDI program; it adds a checkmark on the instrument the keyboard plays, and a delete
 * badge on user instruments while the chooser is in remove mode. make builds the subviews, then
 * wires the actions and remove-mode observers, which need a shared pointer to the cell.
 * setInstrument fills the tile through configure, and layoutSubviews sizes everything in
 * proportion to the tile's width and asks for the picture again at the new pixel size. A long
 * press toggles remove mode on the chooser, whose notifications bring the badge in and out.
 */
#include "Screens/InstrumentChooser/InstrumentCell.h"

#include "Keyboard/MainView.h"
#include "Keyboard/PushableButton.h"
#include "Keyboard/TouchParams.h"
#include "Screens/InstrumentChooser/InstrumentChooserMenuView.h"
#include "Screens/InstrumentChooser/InstrumentChooserView.h"
#include "Screens/InstrumentChooser/InstrumentRemoval.h"
#include "Screens/InstrumentChooser/ViewSearch.h"
#include "Screens/MainViewController.h"
#include "Screens/Toast.h"
#include "Sound/GeneralMIDIProgramNames.h"
#include "Sound/Instrument.h"
#include "Sound/InstrumentLibrary.h"
#include "foundation/Bundle.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LongPressGestureRecognizer.h"
#include "ui/Screen.h"
#include "ui/Time.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

const std::string shadowImageName = "InstrumentShadow";
const std::string emptyImageName = "EmptyInstrumentImage";
const std::string checkmarkImageName = "CheckmarkChecked";
const std::string deleteImageName = "DeleteButtonRound";
// After the program's name on the bank button: a space and a single right-pointing angle
// quotation mark.
const std::string bankButtonSuffix = " \u203A";

// Cap insets of the stretchable shadow image: its corners keep their size as it stretches.
constexpr double shadowCapInset = 40;
// The shadow reaches this far beyond each side of the tile.
constexpr double shadowOutset = 45;
constexpr double tileCornerRadius = 16;
constexpr double badgeSide = 34;
// The badge grows in from, and shrinks back to, 70% of its size.
constexpr double badgeHiddenScale = 0.7;
// The checkmark's centre sits this far from the tile's top and right edges.
constexpr double checkmarkInset = 20;
// The picture takes this share of the tile's height from the top; the texts share the rest.
constexpr double pictureShare = 0.63;
// The title's share of the text area; the details or the bank button take the remainder.
constexpr double titleShare = 0.44;
// Both of these are in points for a tile of nominalWidth and scale with the tile's width.
constexpr double sideMargin = 15;
constexpr double gap = 5;
constexpr double titleFontSize = 18;
constexpr double detailsFontSize = 11;
constexpr double bankFontSize = 14;

// The secondary grouped background of the light appearance.
const ui::Color contentBackground = ui::Color::whiteColor();

const ui::AnimationOptions springOptions = ui::allowUserInteraction | ui::beginFromCurrentState;

double nearest(double x) {
    return std::round(x);
}

std::shared_ptr<ui::Image> emptyPicture() {
    return ui::Image::named(emptyImageName);
}

// A picture named by a web address is not fetched: the tile shows the empty picture.
bool isRemote(const std::string& url) {
    // Any string with a scheme separator counts, whatever the scheme.
    return url.find("://") != std::string::npos;
}

} // namespace

// Actions, the long press and the observers are set up only once the cell is owned by a shared
// pointer; a cell built without make has none of them.
std::shared_ptr<InstrumentCell> InstrumentCell::make() {
    auto cell = std::make_shared<InstrumentCell>();
    cell->setUp();
    return cell;
}

// The shadow goes below the content view and the badge above it, both as children of the cell
// itself. The content view clips to its rounded corners while the cell does not clip, so the
// shadow and the badge's overhang stay visible.
InstrumentCell::InstrumentCell() {
    const auto& content = contentView();

    auto shadowImage = ui::Image::named(shadowImageName);
    shadow_ = std::make_shared<ui::ImageView>(
        shadowImage ? shadowImage->resizable({shadowCapInset, shadowCapInset, shadowCapInset, shadowCapInset})
                    : nullptr);
    shadow_->setContentMode(ui::ContentMode::scaleToFill);
    shadow_->setUserInteractionEnabled(false);
    insertSubviewBelow(shadow_, content.get());

    imageView_ = std::make_shared<ui::ImageView>();
    imageView_->setBackgroundColor(ui::Color::systemGray4());
    imageView_->setClipsToBounds(true);
    imageView_->setContentMode(ui::ContentMode::scaleAspectFill);
    content->addSubview(imageView_);

    content->setBackgroundColor(contentBackground);

    selectedInstrumentIcon_ = std::make_shared<ui::ImageView>(ui::Image::named(checkmarkImageName));
    selectedInstrumentIcon_->sizeToFit();
    content->addSubview(selectedInstrumentIcon_);

    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setTextAlignment(ui::TextAlignment::center);
    content->addSubview(titleLabel_);

    detailsLabel_ = std::make_shared<ui::Label>();
    detailsLabel_->setTextAlignment(ui::TextAlignment::center);
    detailsLabel_->setTextColor(ui::Color::systemGray2());
    detailsLabel_->setNumberOfLines(2);
    content->addSubview(detailsLabel_);

    // Starts with the details' frame; layoutSubviews keeps the two frames equal.
    selectBankButton_ = std::make_shared<PushableButton>(detailsLabel_->frame());
    selectBankButton_->setTitleColor(ui::Color::systemGray2());
    // Long program names shrink to fit rather than lose their end.
    selectBankButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    selectBankButton_->titleLabel()->setMinimumScaleFactor(0.5);
    selectBankButton_->setHidden(true);
    content->addSubview(selectBankButton_);

    // Half of the badge lies beyond the tile's top-left corner, which it keeps whatever the
    // tile's size.
    deleteButton_ =
        std::make_shared<PushableButton>(ui::Rect(-badgeSide / 2, -badgeSide / 2, badgeSide, badgeSide));
    deleteButton_->setImage(ui::Image::named(deleteImageName));
    deleteButton_->setHidden(true);
    insertSubviewAbove(deleteButton_, content.get());

    setBackgroundColor(ui::Color::clear());
    setClipsToBounds(false);
    content->setCornerRadius(tileCornerRadius);
    content->setClipsToBounds(true);
}

// Every callback holds the cell weakly, so none keeps a reused or freed cell alive; the destructor
// unregisters the observers.
void InstrumentCell::setUp() {
    std::weak_ptr<InstrumentCell> weak = sharedAs<InstrumentCell>();
    selectBankButton_->addAction(
        [weak](ui::Control&, ui::Event*) {
            if (auto cell = weak.lock()) cell->selectBankButtonTouched();
        },
        ui::touchUpInside);
    deleteButton_->addAction(
        [weak](ui::Control&, ui::Event*) {
            if (auto cell = weak.lock()) cell->didTouchDeleteInstrumentButton();
        },
        ui::touchUpInside);
    contentView()->addGestureRecognizer(std::make_shared<ui::LongPressGestureRecognizer>(
        sharedView(), [weak](ui::GestureRecognizer& recognizer) {
            if (auto cell = weak.lock()) cell->didLongPress(recognizer);
        }));
    auto& center = foundation::NotificationCenter::defaultCenter();
    enterObserver_ = center.addObserver(didEnterRemoveModeNotification, nullptr, [weak](const auto&) {
        if (auto cell = weak.lock()) cell->didEnterRemoveMode();
    });
    exitObserver_ = center.addObserver(didExitRemoveModeNotification, nullptr, [weak](const auto&) {
        if (auto cell = weak.lock()) cell->didExitRemoveMode();
    });
}

InstrumentCell::~InstrumentCell() {
    auto& center = foundation::NotificationCenter::defaultCenter();
    if (enterObserver_) center.removeObserver(enterObserver_);
    if (exitObserver_) center.removeObserver(exitObserver_);
    if (pictureRequest_) pictureRequest_->cancel();
}

void InstrumentCell::setInstrument(std::shared_ptr<Instrument> instrument) {
    instrument_ = std::move(instrument);
    configure();
}

// A user instrument is one whose directory does not contain the app bundle's path; with no
// instrument, the result is false.
bool InstrumentCell::isUserInstrument() const {
    return instrument_ && instrument_->directory.find(foundation::Bundle::bundlePath()) == std::string::npos;
}

// Does nothing until an instrument is set. Each view is set both ways, shown or hidden, so a
// reused cell keeps nothing from its last instrument.
void InstrumentCell::configure() {
    if (!instrument_) return;
    requestPicture();
    titleLabel_->setText(instrument_->title);
    detailsLabel_->setText(instrument_->details);

    // Sound banks (sf2, dls) show the program button in place of the details.
    const bool bank = instrument_->type == InstrumentType::sf2 || instrument_->type == InstrumentType::dls;
    selectBankButton_->setHidden(!bank);
    detailsLabel_->setHidden(bank);
    const auto& names = generalMIDIProgramNames();
    // The preset is clamped to 0..127 before indexing: 200 shows program 127, and -1 shows program
    // 0.
    selectBankButton_->setTitle(names[std::size_t(std::clamp(instrument_->preset, 0, 127))] +
                                bankButtonSuffix);

    auto chooser = chooserView();
    const bool badge = isUserInstrument() && chooser && chooser->isInRemoveMode();
    // Runs only when the badge is about to appear, since didExitRemoveMode may have left it shrunk
    // or faded on this cell.
    if (badge && deleteButton_->isHidden()) {
        // Shown at once, whole, whatever the last exit animation left.
        ui::View::performWithoutAnimation([&] {
            deleteButton_->removeAllAnimations();
            deleteButton_->setAlpha(1);
            deleteButton_->setTransform(ui::AffineTransform::identity());
        });
    }
    deleteButton_->setHidden(!badge);

    auto mainView = MainView::shared();
    // The current instrument is matched by title, so every tile with that title gets the
    // checkmark.
    const bool current =
        mainView && mainView->instrument() && mainView->instrument()->title == instrument_->title;
    selectedInstrumentIcon_->setHidden(!current);
}

// ---- the picture

void InstrumentCell::requestPicture() {
    const auto& url = instrument_->imageURL;
    // With no picture named, or a remote one, any request in flight is dropped and the empty
    // picture is shown.
    if (!url || isRemote(*url)) {
        if (pictureRequest_) pictureRequest_->cancel();
        pictureRequest_.reset();
        picturePath_.clear();
        pictureResult_.reset();
        imageView_->setImage(emptyPicture());
        return;
    }
    const ui::Size size{bounds().width(), nearest(pictureShare * bounds().height())};
    // Before the first layout the size is zero; layoutSubviews calls this again once the size is
    // known.
    if (size.width <= 0 || size.height <= 0) return; // once the tile has its size
    const double scale = ui::Screen::main().scale();
    // Example: a 160 by 200 tile at scale 3 wants 160 by 126 points, so 480 by 378 pixels.
    const ui::Size pixels{std::ceil(size.width * scale), std::ceil(size.height * scale)};
    // The same picture at the same pixel size is already shown or being decoded. prepareForReuse
    // clears these fields when it drops a request, so in that case the picture is decoded again.
    if (*url == picturePath_ && pixels == pictureSize_) return; // shown, or on its way
    if (pictureRequest_) pictureRequest_->cancel();
    if (*url != picturePath_) {
        // Another picture: the empty one until it comes. A new size keeps the old picture meanwhile.
        imageView_->setImage(emptyPicture());
        pictureResult_.reset();
    }
    picturePath_ = *url;
    pictureSize_ = pixels;
    std::weak_ptr<InstrumentCell> weak = sharedAs<InstrumentCell>();
    pictureRequest_ =
        ui::ImageDecoder::decodeInBackground(*url, size, scale, [weak](ui::DecodedImage decoded) {
            if (auto cell = weak.lock()) cell->showPicture(std::move(decoded));
        });
}

// The request is finished, so it is cleared first; the failure, if any, is kept.
void InstrumentCell::showPicture(ui::DecodedImage decoded) {
    pictureRequest_.reset();
    pictureResult_ = decoded.failure;
    // A file that is no picture leaves the picture empty; a missing or oversized one shows the
    // empty picture.
    if (decoded.image)
        imageView_->setImage(decoded.image);
    else
        imageView_->setImage(decoded.failure == ui::ImageDecodeFailure::notAnImage ? nullptr
                                                                                   : emptyPicture());
}

// When no request is pending, the path and size stay, so a later requestPicture for the same
// picture at the same size returns at once.
void InstrumentCell::prepareForReuse() {
    // A picture still on its way is not wanted any more: the decoder goes on with the tiles in
    // sight. One already shown stays, should the tile come back for the same instrument.
    if (pictureRequest_) {
        pictureRequest_->cancel();
        pictureRequest_.reset();
        picturePath_.clear();
        pictureSize_ = {};
    }
}

// ---- layout

void InstrumentCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    // Placed by bounds and centre, which the press transform of the tile and the shadow leaves as
    // they are.
    shadow_->setBounds({0, 0, w + 2 * shadowOutset, h + 2 * shadowOutset});
    shadow_->setCenter({w / 2, h / 2});

    const double pictureHeight = nearest(pictureShare * h);
    imageView_->setFrame({0, 0, w, pictureHeight});
    selectedInstrumentIcon_->setCenter({w - checkmarkInset, checkmarkInset});

    // Fonts and margins scale with k, the tile's width over nominalWidth.
    const double k = w / nominalWidth;
    const double m = nearest(sideMargin * k), g = nearest(gap * k);
    const double free = h - pictureHeight - 2 * g;
    const double titleHeight = nearest(titleShare * free);
    titleLabel_->setFrame({m, pictureHeight + g, w - 2 * m, titleHeight});
    titleLabel_->setFont(ui::Font::systemFont(titleFontSize * k, ui::FontWeight::medium));
    detailsLabel_->setFrame({m, pictureHeight + g + titleHeight, w - 2 * m, free - titleHeight - g});
    detailsLabel_->setFont(ui::Font::systemFont(detailsFontSize * k));
    selectBankButton_->setFrame(detailsLabel_->frame());
    selectBankButton_->titleLabel()->setFont(ui::Font::systemFont(bankFontSize * k));

    // A new size may need a new picture; requestPicture returns at once when the pixel size is
    // unchanged.
    if (instrument_) requestPicture();
}

// Hidden, non-interactive or nearly transparent (alpha under 0.01) tiles take no touches. A
// visible badge is tried first, in its own coordinates, so the half of it beyond the tile's corner
// can still be hit.
std::shared_ptr<ui::View> InstrumentCell::hitTest(ui::Point p, const ui::Event* event) {
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01) return nullptr;
    if (!deleteButton_->isHidden())
        if (auto hit = deleteButton_->hitTest(deleteButton_->convertPointFrom(p, this), event)) return hit;
    return ui::CollectionViewCell::hitTest(p, event);
}

// ---- pressing

void InstrumentCell::setPressScale(double scale) {
    setTransform(ui::AffineTransform::scale(scale, scale));
    shadow_->setTransform(ui::AffineTransform::scale(scale, scale));
}

// Springs to pressedScale after a 0.04 s delay.
void InstrumentCell::animatePress() {
    ui::View::animateSpring(0.4, 0.04, 0.75, 0.5, springOptions, [this] { setPressScale(pressedScale); });
}

void InstrumentCell::animateRelease(const ui::TouchSet& touches) {
    if (touches.empty()) return;
    const double began = params(*touches.front())->absoluteTouchBeginTime;
    // A touch shorter than shortestAnimatedTouch snaps back at once: running animations are
    // removed from the tile and the shadow, and the scale is set to 1 without animation.
    if (ui::absoluteTime() - began < shortestAnimatedTouch) {
        removeAllAnimations();
        shadow_->removeAllAnimations();
        ui::View::performWithoutAnimation([this] { setPressScale(1); });
        return;
    }
    ui::View::animateSpring(0.3, 0, 1, 0.5, springOptions, [this] { setPressScale(1); });
}

void InstrumentCell::touchesBegan(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView();
    // The base class handles the touch before the press animation starts; the strong reference
    // keeps the cell alive meanwhile.
    ui::CollectionViewCell::touchesBegan(touches, event);
    animatePress();
}

void InstrumentCell::touchesEnded(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView();
    ui::CollectionViewCell::touchesEnded(touches, event);
    animateRelease(touches);
}

void InstrumentCell::touchesCancelled(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView();
    ui::CollectionViewCell::touchesCancelled(touches, event);
    animateRelease(touches);
}

// ---- remove mode

std::shared_ptr<InstrumentChooserView> InstrumentCell::chooserView() const {
    auto* controller = currentViewController();
    if (!controller || !controller->view()) return nullptr;
    const auto& root = *controller->view();
    if (auto page = std::dynamic_pointer_cast<InstrumentChooserMenuView>(
            findSubview(root, "InstrumentChooserMenuView", false));
        page && page->chooserView())
        return page->chooserView();
    return std::dynamic_pointer_cast<InstrumentChooserView>(findSubview(root, "InstrumentChooserView", true));
}

void InstrumentCell::didLongPress(ui::GestureRecognizer& recognizer) {
    // Only the start of a long press toggles, so each press toggles once.
    if (recognizer.state() != ui::GestureRecognizer::State::began) return;
    if (auto chooser = chooserView()) chooser->setInRemoveMode(!chooser->isInRemoveMode());
}

void InstrumentCell::didEnterRemoveMode() {
    // Non-user instruments never show the badge.
    if (!isUserInstrument()) return;
    // A badge on its way out (its model alpha is 0) comes back.
    if (!deleteButton_->isHidden() && deleteButton_->alpha() > 0) return;
    // Set without animation to the small, clear starting state, then sprung to full size.
    ui::View::performWithoutAnimation([this] {
        deleteButton_->setTransform(ui::AffineTransform::scale(badgeHiddenScale, badgeHiddenScale));
        deleteButton_->setAlpha(0);
    });
    deleteButton_->setHidden(false);
    ui::View::animateSpring(0.6, 0, 0.6, 0, springOptions, [this] {
        deleteButton_->setTransform(ui::AffineTransform::identity());
        deleteButton_->setAlpha(1);
    });
}

// Shrinks and fades the badge over 0.2 s, then hides it only if the fade finished.
void InstrumentCell::didExitRemoveMode() {
    if (deleteButton_->isHidden()) return;
    std::weak_ptr<PushableButton> badge = deleteButton_;
    ui::View::animate(
        0.2,
        [this] {
            deleteButton_->setTransform(ui::AffineTransform::scale(badgeHiddenScale, badgeHiddenScale));
            deleteButton_->setAlpha(0);
        },
        [badge](bool finished) {
            // Not when remove mode came back meanwhile and brought the badge back with it.
            if (auto button = badge.lock(); button && finished) button->setHidden(true);
        });
}

void InstrumentCell::didTouchDeleteInstrumentButton() {
    if (!instrument_) return;
    // A strong reference keeps the cell alive through the reload.
    auto self = sharedView();
    // A failed removal shows its message; the chooser reloads its list from availableInstruments
    // either way.
    if (auto failure = removeInstrument(*instrument_)) Toast::show(*failure);
    auto chooser = chooserView();
    if (!chooser) return;
    chooser->setInstruments(availableInstruments());
    chooser->collectionView()->reloadData();
}

// ---- the program of a sound bank

void InstrumentCell::selectBankButtonTouched() {
    if (!instrument_) return;
    const auto& names = generalMIDIProgramNames();
    auto popup = SelectionPopupView::make(std::vector<std::string>(names.begin(), names.end()));
    if (!popup) return;
    popup->delegate = sharedAs<InstrumentCell>();
    popup->value = names[std::size_t(std::clamp(instrument_->preset, 0, 127))];
    popup->select(popup->value);
    popup->show();
}

void InstrumentCell::selectionPopupViewDidSelect(SelectionPopupView& popup, const std::string& title) {
    if (!instrument_) return;
    auto self = sharedView();
    const auto& options = popup.options();
    const auto found = std::find(options.begin(), options.end(), title);
    // The preset becomes the chosen title's index in the popup's options, or 0 when the title is
    // not among them.
    instrument_->preset = found == options.end() ? 0 : int(found - options.begin());
    // The preset is saved, then given to the keyboard's main view; the surrounding collection view
    // is reloaded, and the menu page is hidden when the chooser sits directly in one.
    instrument_->savePreset();
    if (auto mainView = MainView::shared()) mainView->setInstrument(instrument_);
    if (auto* collection = dynamic_cast<ui::CollectionView*>(findSuperview(*this, "CollectionView")))
        collection->reloadData();
    if (auto chooser = chooserView())
        if (auto* page = dynamic_cast<InstrumentChooserMenuView*>(chooser->superview())) page->hide();
}

} // namespace tessaly
