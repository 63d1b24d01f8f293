/*
 * Keeps observers in a map ordered by token, under one mutex, and delivers each post to those
 * whose name and sender match. post copies the matching observers while holding the lock and calls
 * them after releasing it, so blocks can add or remove observers while being called. Each observer
 * is checked again just before its turn.
 */
#include "foundation/NotificationCenter.h"

#include <vector>

#include "foundation/DispatchQueue.h"

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter() {
    // The center is allocated once and never deleted, so it is not destroyed at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string name, const void* object,
                                                                  Block block, DispatchQueue* queue) {
    std::lock_guard lock(mutex_);
    // Tokens start at 1 and only increase, so a removed observer's token is never handed out
    // again.
    auto token = nextToken_++;
    observers_.emplace(token, Observer{std::move(name), object, std::move(block), queue});
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void NotificationCenter::removeAllObservers() {
    std::lock_guard lock(mutex_);
    observers_.clear();
}

bool NotificationCenter::isObserving(ObserverToken token) {
    std::lock_guard lock(mutex_);
    return observers_.count(token) > 0;
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::pair<ObserverToken, Observer>> matching;
    {
        std::lock_guard lock(mutex_);
        for (auto& [token, observer] : observers_) {
            if (!observer.name.empty() && observer.name != notification.name) continue;
            if (observer.object && observer.object != notification.object) continue;
            // The whole observer is copied, its block included, so removing it during delivery
            // cannot destroy a block that is running.
            matching.emplace_back(token, observer);
        }
    }
    for (auto& [token, observer] : matching) {
        // An observer removed by an earlier one during this post is not called.
        if (!isObserving(token)) continue;
        // A queued block gets copies of the block and the notification, so it runs after post
        // returns, and the check above does not cover a removal made before it runs.
        if (observer.queue)
            observer.queue->async([block = observer.block, notification] { block(notification); });
        else
            observer.block(notification);
    }
}

void NotificationCenter::post(const std::string& name, const void* object,
                              std::map<std::string, std::any> userInfo) {
    post(Notification{name, object, std::move(userInfo)});
}

} // namespace foundation
