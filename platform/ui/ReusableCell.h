#pragma once

#include "ui/IndexPath.h"
#include "ui/View.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

// The cells of the items in sight, by item; toolkit-internal.
template <class Cell> class VisibleCells {
public:
    std::map<IndexPath, std::shared_ptr<Cell>> byItem;

    std::vector<std::shared_ptr<Cell>> cells() const {
        std::vector<std::shared_ptr<Cell>> list;
        for (auto& entry : byItem)
            list.push_back(entry.second);
        return list;
    }
    std::vector<IndexPath> items() const {
        std::vector<IndexPath> list;
        for (auto& entry : byItem)
            list.push_back(entry.first);
        return list;
    }
    std::shared_ptr<Cell> at(const IndexPath& item) const {
        auto it = byItem.find(item);
        return it == byItem.end() ? nullptr : it->second;
    }
    std::optional<IndexPath> itemOf(const Cell& cell) const {
        for (auto& entry : byItem)
            if (entry.second.get() == &cell) return entry.first;
        return std::nullopt;
    }
};

// The touch that may select an item of a collection or table view, from its coming down on the
// item to its lift; toolkit-internal.
class ItemTouch {
public:
    // Follows the first of `touches` when no touch is followed and it came down on an item.
    bool begin(const TouchSet& touches, const std::optional<IndexPath>& item);
    // The followed touch, when it is among `touches`; it is followed no more.
    std::shared_ptr<Touch> take(const TouchSet& touches);
    bool isFollowing() const { return !touch_.expired(); }
    const IndexPath& item() const { return item_; }

private:
    std::weak_ptr<Touch> touch_;
    IndexPath item_;
};

} // namespace ui
