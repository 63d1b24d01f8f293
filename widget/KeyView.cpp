/*
 * Draws one widget key from the smallest key images: a black key as one image filling the view, a
 * white key as a top image over a bottom image split by topShare. Only white keys get a bottom
 * view, and layoutSubviews checks for it to choose the layout.
 */
#include "widget/KeyView.h"

#include "Keyboard/KeyDrawing/KeyImageName.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "widget/KeyPosition.h"

namespace tessaly::widget {

namespace {

// Share of a white key's height taken by its top image; the bottom image gets the rest.
constexpr double topShare = 0.57;

// One part of the key from the smallest normal key images.
std::shared_ptr<ui::ImageView> keyImage(int pitchClass, bool top) {
    auto image = ui::Image::named(keyImageName(pitchClass, false, top, smallestKeyImageSuffix));
    auto view = std::make_shared<ui::ImageView>(image);
    view->setContentMode(ui::ContentMode::scaleToFill);
    // Touches pass through the image to the views beneath it.
    view->setUserInteractionEnabled(false);
    return view;
}

} // namespace

KeyView::KeyView(std::shared_ptr<Key> key) : key_(std::move(key)) {
    const int pitchClass = key_->note % 12;
    top_ = keyImage(pitchClass, true);
    addSubview(top_);
    if (isBlackKey(key_->note)) return;
    bottom_ = keyImage(pitchClass, false);
    addSubview(bottom_);
}

void KeyView::layoutSubviews() {
    if (bottom_) return whiteKeyImages(bounds().size);
    top_->setFrame(bounds());
}

void KeyView::whiteKeyImages(ui::Size size) {
    const double topHeight = size.height * topShare;
    top_->setFrame({0, 0, size.width, topHeight});
    // For a key 100 points high, the top is 57 points and the bottom starts at 57 and is 43 high.
    bottom_->setFrame({0, topHeight, size.width, size.height * (1 - topShare)});
}

} // namespace tessaly::widget
