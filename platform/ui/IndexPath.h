#pragma once

#include <compare>

namespace ui {

// An item of a collection view or a row of a table view, in its section.
struct IndexPath {
    int section = 0;
    int item = 0;

    // A table view's rows are its items.
    int row() const { return item; }
    static IndexPath forRow(int row, int section = 0) { return {section, row}; }
    static IndexPath forItem(int item, int section = 0) { return {section, item}; }

    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

} // namespace ui
