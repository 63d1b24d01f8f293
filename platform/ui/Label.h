#pragma once

#include "ui/Font.h"
#include "ui/View.h"

#include <memory>
#include <string>

namespace ui {

// Text in one font and colour, laid out with pango. Vertically centred in the bounds.
class Label : public View {
public:
    explicit Label(Rect frame = {});

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 1 by default; 0 allows any number. Text beyond the last line ends in an ellipsis.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    // Single lines too wide for the bounds shrink, down to minimumScaleFactor × font size.
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool on);
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor);

    // The font size actually drawn, after shrinking to fit.
    double effectiveFontSize() const;
    Size sizeThatFits(Size size) const override;

    void draw(GraphicsContext& context, const Rect& rect) override;
    bool hasCustomDrawing() const override { return !text_.empty(); }
    // Across, only where the text lies (a list row's title leaves the rest of its width to what
    // is under it); from top to bottom, the bounds.
    Rect contentExtent() const override;
    // Labels of equal text and style share their picture (the note names of a rebuilt keyboard).
    std::shared_ptr<const void> sharedContent(unsigned& variant) const override;

private:
    std::string text_;
    Font font_;
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::left;
    int numberOfLines_ = 1;
    bool adjustsFontSize_ = false;
    double minimumScaleFactor_ = 0;
    // The one value standing for what the label draws, and the content version it was made at.
    mutable std::shared_ptr<const void> content_;
    mutable unsigned contentMadeAt_ = 0;
    // The text's left edge and width, from the bounds' left edge, as last measured, and for what.
    mutable double textLeft_ = 0, textWidth_ = 0;
    mutable unsigned extentMadeAt_ = 0;
    mutable Size extentMadeFor_;
    mutable double extentScale_ = 0;
};

} // namespace ui
