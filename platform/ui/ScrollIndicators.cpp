#include "ui/ScrollIndicators.h"

#include "ui/ScrollView.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double thickness = 3;
// From the scroll view's edges, and between a bar's ends and the edges it runs to.
constexpr double margin = 3;
constexpr double shortest = 2 * thickness;
constexpr double longest = 36;
constexpr double fadeDelay = 0.5, fadeDuration = 0.25;

// A bar's place along one axis: where it starts and how long it is.
struct Span {
    double start, length;
};

// offset: the content offset; minimum, maximum: its resting range; room: the visible length;
// content: the content's whole length with its insets; track: where the bar may run.
Span span(double offset, double minimum, double maximum, double room, double content, double trackStart,
          double trackLength) {
    double length = std::max(std::min(longest, trackLength), trackLength * room / std::max(content, room));
    // Content pulled beyond an edge squeezes the bar against it.
    double over = offset < minimum ? minimum - offset : offset > maximum ? offset - maximum : 0;
    length = std::max(shortest, length - over);
    double f = maximum > minimum ? std::clamp((offset - minimum) / (maximum - minimum), 0.0, 1.0) : 0;
    return {trackStart + f * (trackLength - length), length};
}

} // namespace

void ScrollIndicators::make() {
    if (vertical_) return;
    for (auto* bar : {&vertical_, &horizontal_}) {
        *bar = std::make_shared<View>();
        (*bar)->setBackgroundColor(Color::black().withAlpha(0.35));
        (*bar)->setCornerRadius(thickness / 2);
        (*bar)->setUserInteractionEnabled(false);
        (*bar)->setZPosition(1e6);
        (*bar)->setAlpha(0);
        owner_.addSubview(*bar);
    }
}

void ScrollIndicators::update() {
    if (!vertical_) return;
    Rect b = owner_.bounds();
    Point offset = owner_.contentOffset(), lo = owner_.minimumContentOffset(),
          hi = owner_.maximumContentOffset();
    EdgeInsets in = owner_.contentInset(), bar = owner_.scrollIndicatorInsets();
    Size content = owner_.contentSize();
    bool v = owner_.showsVerticalScrollIndicator() && content.height + in.top + in.bottom > b.height();
    bool h = owner_.showsHorizontalScrollIndicator() && content.width + in.left + in.right > b.width();
    View::performWithoutAnimation([&] {
        vertical_->setHidden(!v);
        horizontal_->setHidden(!h);
        if (v) {
            double trackLength = b.height() - bar.top - bar.bottom - 2 * margin - (h ? thickness : 0);
            Span s = span(offset.y, lo.y, hi.y, b.height(), content.height + in.top + in.bottom,
                          b.minY() + bar.top + margin, trackLength);
            vertical_->setFrame({b.maxX() - bar.right - margin - thickness, s.start, thickness, s.length});
        }
        if (h) {
            double trackLength = b.width() - bar.left - bar.right - 2 * margin - (v ? thickness : 0);
            Span s = span(offset.x, lo.x, hi.x, b.width(), content.width + in.left + in.right,
                          b.minX() + bar.left + margin, trackLength);
            horizontal_->setFrame({s.start, b.maxY() - bar.bottom - margin - thickness, s.length, thickness});
        }
    });
}

void ScrollIndicators::show() {
    make();
    update();
    if (shown_) return;
    shown_ = true;
    View::performWithoutAnimation([&] {
        vertical_->setAlpha(1);
        horizontal_->setAlpha(1);
    });
}

void ScrollIndicators::hideSoon() {
    if (!shown_) return;
    shown_ = false;
    auto v = vertical_, h = horizontal_;
    View::animate(fadeDuration, fadeDelay, allowUserInteraction, [v, h] {
        v->setAlpha(0);
        h->setAlpha(0);
    });
}

void ScrollIndicators::flash() {
    show();
    hideSoon();
}

} // namespace ui
