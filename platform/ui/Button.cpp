/*
 * Button keeps per-state tables of images, titles and title colours, keyed by control-state bit
 * masks. Every setter, and every state change, calls refresh. Refresh resolves the current values
 * through lookup, pushes them into the owned image view and label, and marks layout as needed.
 * layoutSubviews then places the image and title side by side. One process-wide hit-test extension
 * can overrule pointInside for every button.
 */
#include "ui/Button.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace ui {

namespace {

// A function-local static holds the single extension that all buttons share.
// setPointInsideExtension replaces it, and an empty function leaves hit testing to Control.
Button::PointInsideExtension& extensionSlot() {
    static Button::PointInsideExtension extension;
    return extension;
}

} // namespace

Button::Button(Rect frame) : Control(frame) {
    imageView_ = std::make_shared<ImageView>();
    imageView_->setContentMode(ContentMode::center);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setTextAlignment(TextAlignment::center);
    titleLabel_->setFont(Font::systemFont(15));
    titleLabel_->setTextColor(Color::whiteColor());
    addSubview(imageView_);
    addSubview(titleLabel_);
}

void Button::setPointInsideExtension(PointInsideExtension extension) {
    extensionSlot() = std::move(extension);
}

// The extension is asked first. When it is empty, or when it returns no value, Control's own test
// decides.
bool Button::pointInside(Point p, const Event* event) const {
    if (auto& extension = extensionSlot())
        if (auto answer = extension(*this, p, event)) return *answer;
    return Control::pointInside(p, event);
}

// Resolution order: the exact state key; then each of the highlighted, disabled and selected flags
// set in `state`, in that order; then normal; then `fallback`. For example, with disabled|selected
// and entries only for disabled and selected, the disabled entry wins because it is checked first.
template <class T>
T Button::lookup(const std::map<unsigned, T>& table, unsigned state, const T& fallback) const {
    if (auto it = table.find(state); it != table.end()) return it->second;
    // Selected and highlighted at once falls back to highlighted, then to selected.
    for (unsigned s : {controlStateHighlighted, controlStateDisabled, controlStateSelected})
        if (state & s)
            if (auto it = table.find(s); it != table.end()) return it->second;
    if (auto it = table.find(controlStateNormal); it != table.end()) return it->second;
    return fallback;
}

void Button::setImage(std::shared_ptr<Image> image, unsigned state) {
    images_[state] = std::move(image);
    refresh();
}

// Only the exact entry is returned here, with no fallback, unlike currentImage.
std::shared_ptr<Image> Button::image(unsigned state) const {
    auto it = images_.find(state);
    return it == images_.end() ? nullptr : it->second;
}

void Button::setTitle(const std::string& title, unsigned state) {
    titles_[state] = title;
    refresh();
}

std::string Button::title(unsigned state) const {
    auto it = titles_.find(state);
    return it == titles_.end() ? std::string() : it->second;
}

void Button::setTitleColor(const Color& color, unsigned state) {
    titleColors_[state] = color;
    refresh();
}

Color Button::titleColor(unsigned state) const {
    return lookup(titleColors_, state, Color::whiteColor());
}

std::shared_ptr<Image> Button::currentImage() const {
    return lookup(images_, state(), std::shared_ptr<Image>());
}

std::string Button::currentTitle() const {
    return lookup(titles_, state(), std::string());
}

void Button::setAdjustsImageWhenHighlighted(bool on) {
    adjustsImageWhenHighlighted_ = on;
    refresh();
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::stateChanged() {
    refresh();
}

void Button::refresh() {
    imageView_->setImage(currentImage());
    // Only an image stored under the plain highlighted key counts. Such an image already shows the
    // held look, so the normal image is not darkened on top of it.
    bool ownHighlightImage = images_.count(controlStateHighlighted) != 0;
    imageView_->setDarkened(isHighlighted() && adjustsImageWhenHighlighted_ && !ownHighlightImage);
    titleLabel_->setText(currentTitle());
    titleLabel_->setTextColor(titleColor(state()));
    setNeedsLayout();
}

// The width is the sum of the parts and the height is the taller part. For example, a 20x20 image,
// a 60x18 title and insets of 4 on each side give 88 wide by 28 high.
Size Button::sizeThatFits(Size size) const {
    Size image = imageView_->image() ? imageView_->image()->size() : Size{};
    Size title = titleLabel_->sizeThatFits(size);
    return {image.width + title.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
            std::max(image.height, title.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
}

void Button::layoutSubviews() {
    // Image and title side by side, the pair centred in the content area.
    Rect content = bounds().inset(contentEdgeInsets_);
    Size image = imageView_->image() ? imageView_->image()->size() : Size{};
    image.width = std::min(image.width, content.width());
    image.height = std::min(image.height, content.height());
    // An empty title takes no room, so a lone image is centred by itself.
    Size title = titleLabel_->text().empty() ? Size{} : titleLabel_->sizeThatFits(content.size);
    // The title is cut so that image and title together never exceed the content width; the image
    // was clamped first.
    title.width = std::min(title.width, content.width() - image.width);
    // The pair is centred as one block. For example, content 100 wide with an image of 20 and a
    // title of 60 puts x at minX + 10.
    double x = content.minX() + (content.width() - image.width - title.width) / 2;
    imageView_->setFrame(
        {x, content.minY() + (content.height() - image.height) / 2, image.width, image.height});
    titleLabel_->setFrame(
        {x + image.width, content.minY() + (content.height() - title.height) / 2, title.width, title.height});
}

} // namespace ui
