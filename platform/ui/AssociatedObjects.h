#pragma once

#include <any>
#include <string>
#include <utility>
#include <vector>

namespace ui {

// Values that code above the toolkit attaches to toolkit objects it does not own (a touch,
// a button), each under a fixed key. A handful per object at most, so a flat list is fastest.
class AssociatedObjects {
public:
    // The value stored under `key`, or null.
    std::any* associatedObject(const std::string& key) {
        for (auto& [k, v] : objects_)
            if (k == key) return &v;
        return nullptr;
    }
    const std::any* associatedObject(const std::string& key) const {
        return const_cast<AssociatedObjects*>(this)->associatedObject(key);
    }
    // Replaces the value under `key`; an empty value removes the entry.
    void setAssociatedObject(const std::string& key, std::any value) {
        for (auto it = objects_.begin(); it != objects_.end(); ++it) {
            if (it->first != key) continue;
            if (value.has_value())
                it->second = std::move(value);
            else
                objects_.erase(it);
            return;
        }
        if (value.has_value()) objects_.emplace_back(key, std::move(value));
    }

private:
    std::vector<std::pair<std::string, std::any>> objects_;
};

} // namespace ui
