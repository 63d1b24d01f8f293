#pragma once

#include <memory>
#include <string>

namespace ui {
class View;
}

namespace tessaly {

// The name of a view's class as the language reports it, with its namespace
// ("tessaly::InstrumentCell", "ui::CollectionView").
std::string className(const ui::View& view);

// The first subview of `view` whose class name contains `text`: each subview is tested in order
// and, when `recursive`, its own subviews are searched before its next sibling. Null when none.
std::shared_ptr<ui::View> findSubview(const ui::View& view, const std::string& text, bool recursive);

// The nearest superview of `view` whose class name contains `text`, or null.
ui::View* findSuperview(const ui::View& view, const std::string& text);

} // namespace tessaly
