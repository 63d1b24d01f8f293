#pragma once

#include "ui/View.h"

#include <memory>

namespace ui {

class Image;

// How a view's content is placed in its bounds.
enum class ContentMode {
    scaleToFill,
    scaleAspectFit,
    scaleAspectFill,
    center,
    top,
    bottom,
    left,
    right,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
};

// Shows one image, placed by its content mode. Images with cap insets stretch between them.
class ImageView : public View {
public:
    explicit ImageView(Rect frame = {});
    explicit ImageView(std::shared_ptr<Image> image);

    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    // Drawn darker, the way a button shows a held image.
    bool isDarkened() const { return darkened_; }
    void setDarkened(bool darkened);

    // Where the image lands in bounds coordinates (it may reach beyond the bounds).
    Rect imageRect() const;
    Size sizeThatFits(Size size) const override;

    void draw(GraphicsContext& context, const Rect& rect) override;
    bool hasCustomDrawing() const override { return image_ != nullptr; }
    Rect contentExtent() const override { return imageRect(); }
    std::shared_ptr<const void> sharedContent(unsigned& variant) const override;

private:
    std::shared_ptr<Image> image_;
    ContentMode contentMode_ = ContentMode::scaleToFill;
    bool darkened_ = false;
};

} // namespace ui
