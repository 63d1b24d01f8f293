#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace foundation {

class DispatchQueue;

struct Notification {
    std::string name;
    const void* object = nullptr; // the sender, compared by identity
    std::map<std::string, std::any> userInfo;
};

// Broadcasts within the process. A post calls every matching observer synchronously on the
// posting thread, or on the observer's queue when it gave one.
class NotificationCenter {
public:
    using ObserverToken = std::uint64_t;
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification; a null object accepts any sender.
    ObserverToken addObserver(std::string name, const void* object, Block block,
                              DispatchQueue* queue = nullptr);
    void removeObserver(ObserverToken token);
    // Drops every observer; for tests that must start from a clean state.
    void removeAllObservers();

    void post(const Notification& notification);
    void post(const std::string& name, const void* object = nullptr,
              std::map<std::string, std::any> userInfo = {});

private:
    struct Observer {
        std::string name;
        const void* object;
        Block block;
        DispatchQueue* queue;
    };
    bool isObserving(ObserverToken token);

    std::mutex mutex_;
    std::map<ObserverToken, Observer> observers_;
    ObserverToken nextToken_ = 1;
};

} // namespace foundation
