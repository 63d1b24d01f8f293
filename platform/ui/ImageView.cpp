/*
 * Holds an image, a content mode and a darkened flag; each setter returns early when nothing
 * changes and otherwise calls contentChanged. imageRect turns the mode into the rectangle that
 * draw paints into and contentExtent reports. sharedContent gives the image pointer itself as
 * content, with the darkened flag as the variant.
 */
#include "ui/ImageView.h"

#include "ui/GraphicsContext.h"
#include "ui/Image.h"

#include <algorithm>

namespace ui {

ImageView::ImageView(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<Image> image) : View(), image_(std::move(image)) {
    setUserInteractionEnabled(false);
    // The frame starts at the origin, with the image's size in points.
    if (image_) setFrame({{0, 0}, image_->size()});
}

void ImageView::setImage(std::shared_ptr<Image> image) {
    // Compared by pointer: a different Image over the same pixels still counts as a change.
    if (image == image_) return;
    image_ = std::move(image);
    contentChanged();
}

void ImageView::setContentMode(ContentMode mode) {
    if (mode == contentMode_) return;
    contentMode_ = mode;
    contentChanged();
}

void ImageView::setDarkened(bool darkened) {
    if (darkened == darkened_) return;
    darkened_ = darkened;
    contentChanged();
}

Size ImageView::sizeThatFits(Size) const {
    return image_ ? image_->size() : Size{};
}

Rect ImageView::imageRect() const {
    Rect b = bounds();
    if (!image_) return b;
    Size s = image_->size();
    double x = b.minX(), y = b.minY();
    // The centred, right and bottom origins fall before the bounds' own when the image is larger
    // than them, which is how the image reaches beyond the bounds.
    double cx = b.minX() + (b.width() - s.width) / 2, cy = b.minY() + (b.height() - s.height) / 2;
    double rx = b.maxX() - s.width, by = b.maxY() - s.height;
    switch (contentMode_) {
    case ContentMode::scaleToFill:
        return b;
    case ContentMode::scaleAspectFit:
    case ContentMode::scaleAspectFill: {
        // An empty image would divide by zero, so it fills the bounds instead.
        if (s.width <= 0 || s.height <= 0) return b;
        double kx = b.width() / s.width, ky = b.height() / s.height;
        // A 100×50 image in 200×200 bounds gives kx 2 and ky 4; fit takes 2, giving 200×100 at y
        // 50, and fill takes 4, giving 400×200 at x −100.
        double k = contentMode_ == ContentMode::scaleAspectFit ? std::min(kx, ky) : std::max(kx, ky);
        Size d{s.width * k, s.height * k};
        return {b.minX() + (b.width() - d.width) / 2, b.minY() + (b.height() - d.height) / 2, d.width,
                d.height};
    }
    case ContentMode::center:
        return {cx, cy, s.width, s.height};
    case ContentMode::top:
        return {cx, y, s.width, s.height};
    case ContentMode::bottom:
        return {cx, by, s.width, s.height};
    case ContentMode::left:
        return {x, cy, s.width, s.height};
    case ContentMode::right:
        return {rx, cy, s.width, s.height};
    case ContentMode::topLeft:
        return {x, y, s.width, s.height};
    case ContentMode::topRight:
        return {rx, y, s.width, s.height};
    case ContentMode::bottomLeft:
        return {x, by, s.width, s.height};
    case ContentMode::bottomRight:
        return {rx, by, s.width, s.height};
    }
    // Reached only by a value outside the listed modes.
    return b;
}

std::shared_ptr<const void> ImageView::sharedContent(unsigned& variant) const {
    // The image fills the content extent whatever the mode; only the darkening adds to it.
    variant = darkened_ ? 1 : 0;
    return image_;
}

void ImageView::draw(GraphicsContext& context, const Rect&) {
    if (!image_) return;
    Rect r = imageRect();
    context.drawImage(*image_, r);
    // A held image shows darker where it has ink.
    if (darkened_) context.fillMasked(*image_, r, Color::black().withAlpha(0.3));
}

} // namespace ui
