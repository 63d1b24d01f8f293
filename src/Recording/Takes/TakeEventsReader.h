#pragma once

#include <functional>
#include <memory>

namespace tessaly {

class Recording;

// Reads the events of listed takes (Recording::listed) off the main thread, one file at a time,
// so that a list of many large takes opens and scrolls without reading them all first.
class TakeEventsReader {
public:
    // Interest in one take's events. While it lives, its `ready` runs on the main queue once the
    // events are in the take. A read that no request waits for any more when its turn comes is
    // skipped, so rows that scrolled past before their turn cost nothing.
    class Request;

    // Null when the take's events are read already: there is nothing to wait for.
    static std::shared_ptr<Request> request(const std::shared_ptr<Recording>& take,
                                            std::function<void()> ready);

    TakeEventsReader() = delete;
};

} // namespace tessaly
