/*
 * Reuses cells and follows the touch that may select an item. CellReuseQueue holds one factory and
 * one stack of waiting cells per identifier: dequeue pops the cell enqueued last and calls
 * prepareForReuse, or else calls the factory and stamps the identifier that enqueue later files
 * the cell under. ItemTouch holds its touch weakly, from begin until take finds it among the given
 * touches.
 */
#include "ui/ReusableCell.h"

#include "ui/Touch.h"

#include <algorithm>

namespace ui {

ReusableCell::ReusableCell(Rect frame) : View(frame) {
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setAutoresizingMask(flexibleWidth | flexibleHeight);
    addSubview(contentView_);
}

void CellReuseQueue::registerCell(const std::string& identifier, Factory make) {
    factories_[identifier] = std::move(make);
}

std::shared_ptr<ReusableCell> CellReuseQueue::dequeue(const std::string& identifier) {
    // operator[] adds an empty list for an unknown identifier, so an unregistered one still leaves
    // an entry before null is returned.
    auto& waiting = waiting_[identifier];
    if (!waiting.empty()) {
        auto cell = waiting.back();
        waiting.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(identifier);
    if (factory == factories_.end()) return nullptr;
    auto cell = factory->second();
    if (cell) cell->reuseIdentifier_ = identifier;
    return cell;
}

void CellReuseQueue::enqueue(const std::shared_ptr<ReusableCell>& cell) {
    waiting_[cell->reuseIdentifier()].push_back(cell);
}

bool ItemTouch::begin(const TouchSet& touches, const std::optional<IndexPath>& item) {
    if (isFollowing() || touches.empty() || !item) return false;
    touch_ = touches.front();
    item_ = *item;
    return true;
}

std::shared_ptr<Touch> ItemTouch::take(const TouchSet& touches) {
    auto touch = touch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return nullptr;
    touch_.reset();
    return touch;
}

} // namespace ui
