#pragma once

#include "ui/Control.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class Image;
class ImageView;
class Label;

// A control showing an image and/or a title per state (normal, highlighted, disabled,
// selected); a state without its own falls back to the normal one.
class Button : public Control {
public:
    explicit Button(Rect frame = {});

    void setImage(std::shared_ptr<Image> image, unsigned state = controlStateNormal);
    std::shared_ptr<Image> image(unsigned state = controlStateNormal) const;
    void setTitle(const std::string& title, unsigned state = controlStateNormal);
    std::string title(unsigned state = controlStateNormal) const;
    void setTitleColor(const Color& color, unsigned state = controlStateNormal);
    Color titleColor(unsigned state = controlStateNormal) const;
    std::shared_ptr<Image> currentImage() const;
    std::string currentTitle() const;

    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }

    // Without a highlighted image, a held button shows its image darker; off: unchanged.
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool on);
    EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);

    // A hit test that code above the toolkit adds to every button, the way a class extension
    // would: when it returns a value, that value is the answer of pointInside.
    using PointInsideExtension = std::function<std::optional<bool>(const Button&, Point, const Event*)>;
    static void setPointInsideExtension(PointInsideExtension extension);
    // The plain test, without the extension.
    bool boundsContain(Point p) const { return View::pointInside(p, nullptr); }

    bool pointInside(Point p, const Event* event) const override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

protected:
    void stateChanged() override;

private:
    template <class T> T lookup(const std::map<unsigned, T>& table, unsigned state, const T& fallback) const;
    void refresh();

    std::map<unsigned, std::shared_ptr<Image>> images_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
    bool adjustsImageWhenHighlighted_ = true;
    EdgeInsets contentEdgeInsets_;
};

} // namespace ui
