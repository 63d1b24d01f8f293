/*
 * Builds a piano key as a view holding one image view for a black key, or an upper and a lower one
 * for a white key, plus an optional label. Its normal and pressed images are named from the pitch
 * class and the pixel size. press and release swap the images, or the background colour when there
 * are no images, drop and restore the label, and start or stop the note through KeyboardSound.
 * Black-key height and the label's resting y are class-wide statics that each new key overwrites.
 */
#include "Keyboard/KeyView.h"

#include "Keyboard/KeyDrawing/KeyPosition.h"
#include "Keyboard/KeyLabel.h"
#include "Keyboard/KeyboardSound.h"
#include "Keyboard/SustainPedalView.h"
#include "Keyboard/TouchedView.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Time.h"
#include "ui/Touch.h"

namespace tessaly {

namespace {

constexpr double blackKeyHeightFactor = 0.57;
constexpr double labelPressDrop = 2;
constexpr double releaseAnimationSeconds = 0.1;

const ui::Color whitePressedColor = ui::Color::rgb(0.68, 0.675, 0.65);
const ui::Color blackPressedColor = ui::Color::rgb(0.05, 0.05, 0.0);
const ui::Color whiteNormalColor = ui::Color::rgb(0.98, 0.975, 0.95);
const ui::Color blackNormalColor = ui::Color::rgb(0.255, 0.25, 0.24);

} // namespace

void KeyView::resetClassValues() {
    blackKeyHeight = labelTop = lastPressTime = previousPressTime = 0;
}

KeyView::KeyView(std::shared_ptr<Key> key, KeyLabelType keyLabelType, double whiteKeyWidth, double rowHeight)
    : ui::View(ui::Rect()), key(std::move(key)), keyLabelType(keyLabelType) {
    // This is set before keySize, which reads it for black keys: a row height of 200 gives 114.
    blackKeyHeight = rowHeight * blackKeyHeightFactor;
    // A black key is 14/24 as wide as a white key: a white width of 48 gives a black key 28 wide
    // and 114 high.
    setFrame({{0, 0}, keySize(whiteKeyWidth, rowHeight)});
    const ui::Size size = bounds().size;
    if (isBlack()) {
        topImageView = std::make_shared<ui::ImageView>(bounds());
        topImageView->setBackgroundColor(ui::Color::black());
        addSubview(topImageView);
    } else {
        // The upper part takes the black-key height and the lower part the rest of the row.
        topImageView = std::make_shared<ui::ImageView>(ui::Rect(0, 0, size.width, blackKeyHeight));
        const double topHeight = topImageView->bounds().size.height;
        bottomImageView =
            std::make_shared<ui::ImageView>(ui::Rect(0, topHeight, size.width, size.height - topHeight));
        topImageView->setBackgroundColor(ui::Color::systemGray());
        bottomImageView->setBackgroundColor(ui::Color::systemGray());
        addSubview(topImageView);
        addSubview(bottomImageView);
    }
    // The label is added after the image views because its layout reads the lower image view's
    // height.
    addLabel();
    loadImages();
}

bool KeyView::isBlack() const {
    return isBlackKey(key->note);
}

ui::Size KeyView::keySize(double whiteKeyWidth, double rowHeight) const {
    if (isBlack()) return {whiteKeyWidth * blackKeyUnits / whiteKeyUnits, blackKeyHeight};
    return {whiteKeyWidth, rowHeight};
}

void KeyView::loadImages() {
    // The suffix depends on device pixels, the black-key height times the screen scale: 114 points
    // at scale 3 is 342 pixels, which selects "_small".
    const std::string suffix = keyImageSizeSuffix(blackKeyHeight * ui::Screen::main().scale());
    const int pc = pitchClass(key->note);
    normalTopImage = ui::Image::named(keyImageName(pc, false, true, suffix));
    pressedTopImage = ui::Image::named(keyImageName(pc, true, true, suffix));
    if (bottomImageView) {
        normalBottomImage = ui::Image::named(keyImageName(pc, false, false, suffix));
        pressedBottomImage = ui::Image::named(keyImageName(pc, true, false, suffix));
    }
    // A key with images gets a black background behind them; a key without images relies on the
    // flat colours that press and showNormalLook set.
    if (normalTopImage) setBackgroundColor(ui::Color::black());
    topImageView->setImage(normalTopImage);
    if (bottomImageView) bottomImageView->setImage(normalBottomImage);
}

std::shared_ptr<ui::View> KeyView::makeLabelView(KeyLabelType type) {
    const double B = bottomImageView ? bottomImageView->bounds().size.height : 0;
    const KeyLabelLayout layout = keyLabelLayout(type, bounds().size.width, bounds().size.height, B);
    auto view = std::make_shared<ui::View>(layout.frame);
    auto label = std::make_shared<ui::Label>(view->bounds());
    label->setTextAlignment(ui::TextAlignment::center);
    label->setFont(ui::Font::systemFont(layout.fontSize));
    label->setText(key->name());
    if (type == KeyLabelType::colorEach) {
        view->setBackgroundColor(octaveColor(key->note));
        label->setTextColor(ui::Color::black());
        view->addSubview(label);
        view->setCornerRadius(layout.cornerRadius);
        view->setClipsToBounds(false);
    } else {
        view->setBackgroundColor(ui::Color::clear());
        label->setTextColor(plainLabelTextColor());
        view->addSubview(label);
    }
    view->setUserInteractionEnabled(false);
    view->setAutoresizingMask(ui::flexibleLeftMargin | ui::flexibleRightMargin | ui::flexibleTopMargin);
    // Every label made overwrites the shared resting y, and press and release move labels relative
    // to it.
    labelTop = view->frame().origin.y;
    return view;
}

void KeyView::addLabel() {
    // Black keys and label types that skip this note leave octaveView null, which press and
    // release check before moving it.
    if (!hasKeyLabel(keyLabelType, key->note)) return;
    octaveView = makeLabelView(keyLabelType);
    addSubview(octaveView);
}

namespace {

void moveLabel(ui::View& label, double y) {
    ui::Rect frame = label.frame();
    frame.origin.y = y;
    label.setFrame(frame);
}

} // namespace

void KeyView::press(const std::shared_ptr<ui::Touch>& pressingTouch, double velocity) {
    if (velocity > 0) KeyboardSound::current().playNote(key->note, velocity);
    touch = pressingTouch;
    // The touch is kept only as a weak pointer; a null touch skips setTouchedView.
    if (pressingTouch) setTouchedView(*pressingTouch, sharedView());
    // Without a pressed image, the darker pressed colour shows the press instead.
    if (!pressedTopImage) setBackgroundColor(isBlack() ? blackPressedColor : whitePressedColor);
    if (octaveView) moveLabel(*octaveView, labelTop + labelPressDrop);
    topImageView->setImage(pressedTopImage);
    if (bottomImageView) bottomImageView->setImage(pressedBottomImage);
    pressTime = ui::absoluteTime();
    // The old latest press becomes the previous one before the new time is stored, so the two
    // statics hold the last two presses across all keys.
    previousPressTime = lastPressTime;
    lastPressTime = pressTime;
}

void KeyView::release() {
    const auto pedal = SustainPedalView::shared();
    // The note stops when there is no pedal view or the pedal is not highlighted; otherwise it
    // keeps sounding.
    if (!(pedal && pedal->isHighlighted())) KeyboardSound::current().stopNote(key->note);
    touch.reset();
    // A transform set elsewhere eases back to identity over 0.1 s; an untransformed key skips the
    // animation.
    if (!transform().isIdentity())
        ui::View::animate(releaseAnimationSeconds, [this] { setTransform(ui::AffineTransform::identity()); });
    if (octaveView) moveLabel(*octaveView, labelTop);
    showNormalLook();
}

void KeyView::showNormalLook() {
    topImageView->setImage(normalTopImage);
    if (bottomImageView) bottomImageView->setImage(normalBottomImage);
    // Keys without images return to their light or dark normal colour.
    if (!normalTopImage) setBackgroundColor(isBlack() ? blackNormalColor : whiteNormalColor);
}

} // namespace tessaly
