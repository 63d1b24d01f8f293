#pragma once

#include <memory>

namespace ui {

class ScrollView;
class View;

// The thin bars that show where a scroll view's content is; toolkit-internal. They are made on
// first sight, lie over the content, take no touches, and fade out once the content rests.
class ScrollIndicators {
public:
    explicit ScrollIndicators(ScrollView& owner) : owner_(owner) {}

    // Places the bars for the current offset, size and content.
    void update();
    // Shown now, until hideSoon.
    void show();
    void hideSoon();
    void flash();

private:
    void make();

    ScrollView& owner_;
    std::shared_ptr<View> vertical_, horizontal_;
    bool shown_ = false;
};

} // namespace ui
