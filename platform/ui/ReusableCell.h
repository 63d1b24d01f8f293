#pragma once

#include "ui/View.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// A cell of a collection or table view: made once for its reuse identifier, then handed out again
// for other items as it scrolls out of sight. Its content goes into contentView.
class ReusableCell : public View {
public:
    explicit ReusableCell(Rect frame = {});

    const std::shared_ptr<View>& contentView() const { return contentView_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called before the cell is handed out again, for another item.
    virtual void prepareForReuse() {}

private:
    friend class CellReuseQueue;
    std::shared_ptr<View> contentView_;
    std::string reuseIdentifier_;
};

// The cells that wait to be handed out again, by reuse identifier; toolkit-internal.
class CellReuseQueue {
public:
    using Factory = std::function<std::shared_ptr<ReusableCell>()>;

    void registerCell(const std::string& identifier, Factory make);
    // A waiting cell (prepared for reuse) or a new one; null for an identifier never registered.
    std::shared_ptr<ReusableCell> dequeue(const std::string& identifier);
    void enqueue(const std::shared_ptr<ReusableCell>& cell);

private:
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<ReusableCell>>> waiting_;
};

} // namespace ui
