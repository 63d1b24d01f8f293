/*
 * Lays out a label's text with TextLayout to size it, to find its painted extent and to draw it.
 * Every setter calls contentChanged. sharedContent and contentExtent cache their results against
 * contentVersion, and the extent also against the bounds size and the screen scale. With font
 * shrinking on, a one-line label's font is scaled down to the bounds width, but not below the
 * minimum scale factor.
 */
#include "ui/Label.h"

#include "ui/GraphicsContext.h"
#include "ui/Screen.h"
#include "ui/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace ui {

namespace {

// One value per distinct text and style in use, so that equal labels name the same value.
std::shared_ptr<const void> internedContent(const std::string& key) {
    // Weak entries do not keep their value alive: a value lasts while a label holds it, and an
    // expired entry is replaced on the next lookup.
    static std::unordered_map<std::string, std::weak_ptr<const std::string>> values;
    static size_t sweepAt = 256;
    if (auto found = values.find(key); found != values.end())
        if (auto value = found->second.lock()) return value;
    auto value = std::make_shared<const std::string>(key);
    values[key] = value;
    if (values.size() >= sweepAt) {
        std::erase_if(values, [](const auto& entry) { return entry.second.expired(); });
        // Swept when the map reaches the threshold, which then becomes twice the surviving count,
        // and at least 256: 300 live entries after a sweep put the next sweep at 600.
        sweepAt = std::max<size_t>(256, 2 * values.size());
    }
    return value;
}

// Room left round the measured text for its antialiased edges.
constexpr double textMargin = 2;

// A context that lays text out as a drawing at `scale` pixels per point does (hinting follows the
// scale), for measuring.
cairo_t* measuringContext(double scale) {
    thread_local cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    thread_local cairo_t* cr = cairo_create(surface);
    // The matrix is reset on each call so that the scale of the last call does not compound.
    cairo_identity_matrix(cr);
    cairo_scale(cr, scale, scale);
    return cr;
}

} // namespace

Label::Label(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void Label::setText(const std::string& text) {
    // Only the text is compared; the other setters always call contentChanged.
    if (text == text_) return;
    text_ = text;
    contentChanged();
}

void Label::setFont(const Font& font) {
    font_ = font;
    contentChanged();
}

void Label::setTextColor(const Color& color) {
    textColor_ = color;
    contentChanged();
}

void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    contentChanged();
}

void Label::setNumberOfLines(int lines) {
    numberOfLines_ = lines;
    contentChanged();
}

void Label::setAdjustsFontSizeToFitWidth(bool on) {
    adjustsFontSize_ = on;
    contentChanged();
}

void Label::setMinimumScaleFactor(double factor) {
    minimumScaleFactor_ = factor;
    contentChanged();
}

double Label::effectiveFontSize() const {
    if (!adjustsFontSize_ || numberOfLines_ != 1 || text_.empty()) return font_.size;
    double natural = TextLayout(text_, font_, alignment_, 0, 1).naturalWidth();
    double width = bounds().width();
    if (natural <= width || natural <= 0) return font_.size;
    // A natural width of 200 in 150 points with a minimum of 0.5 gives k 0.75, so 17-point type
    // becomes 12.75; in 50 points k stops at 0.5.
    double k = std::max(width / natural, minimumScaleFactor_ > 0 ? minimumScaleFactor_ : 0.0);
    return font_.size * std::min(k, 1.0);
}

Size Label::sizeThatFits(Size size) const {
    if (text_.empty()) return {};
    // A single line is measured unwrapped; more lines wrap at the offered width.
    double width = numberOfLines_ == 1 ? 0 : size.width;
    TextLayout layout(text_, font_, alignment_, width, numberOfLines_);
    Size s = layout.size();
    return {std::ceil(s.width), std::ceil(s.height)};
}

std::shared_ptr<const void> Label::sharedContent(unsigned& variant) const {
    variant = 0;
    if (content_ && contentMadeAt_ == contentVersion()) return content_;
    // Everything draw() reads apart from the size, which the renderer compares itself.
    char style[160];
    // %a writes each double exactly in hexadecimal, so two keys differ only when their values do.
    std::snprintf(style, sizeof style, "|%s|%a|%d|%d|%a|%a|%a|%a|%d|%d|%d|%a", font_.family.c_str(),
                  font_.size, int(font_.weight), int(font_.monospacedDigits), textColor_.red,
                  textColor_.green, textColor_.blue, textColor_.alpha, int(alignment_), numberOfLines_,
                  int(adjustsFontSize_), minimumScaleFactor_);
    content_ = internedContent(text_ + style);
    contentMadeAt_ = contentVersion();
    return content_;
}

Rect Label::contentExtent() const {
    const Rect b = bounds();
    if (text_.empty()) return b;
    // Measured at the screen's scale, since hinting follows the scale.
    const double scale = Screen::main().scale();
    if (extentMadeAt_ != contentVersion() || extentMadeFor_ != b.size || extentScale_ != scale) {
        TextLayout layout(measuringContext(scale), text_, font_.withSize(effectiveFontSize()), alignment_,
                          b.width(), numberOfLines_);
        const Rect painted = layout.paintedRect();
        textLeft_ = painted.minX() - textMargin;
        textWidth_ = painted.width() + 2 * textMargin;
        extentMadeAt_ = contentVersion();
        extentMadeFor_ = b.size;
        extentScale_ = scale;
    }
    // Painted x from 10 to 110 gives a left of 8 and a width of 104; vertically the extent is the
    // whole bounds.
    return {b.minX() + textLeft_, b.minY(), textWidth_, b.height()};
}

void Label::draw(GraphicsContext& context, const Rect&) {
    Rect b = bounds();
    Font font = font_.withSize(effectiveFontSize());
    TextLayout layout(context.native(), text_, font, alignment_, b.width(), numberOfLines_);
    Size s = layout.size();
    cairo_t* cr = context.native();
    cairo_save(cr);
    // Centred vertically: 20-point text in 40-point bounds starts 10 down, and taller text starts
    // above the bounds.
    cairo_translate(cr, b.minX(), b.minY() + (b.height() - s.height) / 2);
    cairo_set_source_rgba(cr, textColor_.red, textColor_.green, textColor_.blue, textColor_.alpha);
    layout.show(cr);
    cairo_restore(cr);
}

} // namespace ui
