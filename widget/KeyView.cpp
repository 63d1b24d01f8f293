#include "widget/KeyView.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "widget/KeyPosition.h"

#include <string>

namespace tessaly::widget {

namespace {

constexpr double topShare = 0.57;

// The smallest normal key images: the prefix, the pitch class, then the part's suffix.
constexpr const char* keyImagePrefix = "key_image_";
constexpr const char* topImageSuffix = "_normal_top_very_small";
constexpr const char* bottomImageSuffix = "_normal_bottom_very_small";

std::shared_ptr<ui::ImageView> keyImage(int pitchClass, const char* suffix) {
    auto image = ui::Image::named(keyImagePrefix + std::to_string(pitchClass) + suffix);
    auto view = std::make_shared<ui::ImageView>(image);
    view->setContentMode(ui::ContentMode::scaleToFill);
    view->setUserInteractionEnabled(false);
    return view;
}

} // namespace

KeyView::KeyView(std::shared_ptr<Key> key) : key_(std::move(key)) {
    const int pitchClass = key_->note % 12;
    top_ = keyImage(pitchClass, topImageSuffix);
    addSubview(top_);
    if (isBlackKey(key_->note)) return;
    bottom_ = keyImage(pitchClass, bottomImageSuffix);
    addSubview(bottom_);
}

void KeyView::layoutSubviews() {
    if (bottom_) return whiteKeyImages(bounds().size);
    top_->setFrame(bounds());
}

void KeyView::whiteKeyImages(ui::Size size) {
    const double topHeight = size.height * topShare;
    top_->setFrame({0, 0, size.width, topHeight});
    bottom_->setFrame({0, topHeight, size.width, size.height * (1 - topShare)});
}

} // namespace tessaly::widget
