#include "Recording/Takes/TakeEventsReader.h"

#include "Recording/Takes/Recording.h"
#include "foundation/DispatchQueue.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaly {

namespace {

// One take whose events are on their way. Main thread only, except `url` (set before the read is
// queued) and `interest`, which the reading thread looks at.
struct PendingRead {
    const Recording* key = nullptr;
    std::weak_ptr<Recording> take;
    std::string url;
    std::vector<std::weak_ptr<TakeEventsReader::Request>> waiting;
    std::atomic<int> interest{0};
};

} // namespace

class TakeEventsReader::Request {
public:
    Request(std::shared_ptr<PendingRead> pending, std::function<void()> ready)
        : pending_(std::move(pending)), ready_(std::move(ready)) {
        ++pending_->interest;
    }
    ~Request() { --pending_->interest; }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    void ready() const {
        if (ready_) ready_();
    }

private:
    std::shared_ptr<PendingRead> pending_;
    std::function<void()> ready_;
};

namespace {

foundation::DispatchQueue& readingQueue() {
    static foundation::DispatchQueue queue("tessaly.take-events");
    return queue;
}

// By take, while its read is on its way. Main thread only.
std::map<const Recording*, std::shared_ptr<PendingRead>>& pendingReads() {
    static std::map<const Recording*, std::shared_ptr<PendingRead>> pending;
    return pending;
}

void forget(const std::shared_ptr<PendingRead>& pending) {
    auto& reads = pendingReads();
    auto found = reads.find(pending->key);
    if (found != reads.end() && found->second == pending) reads.erase(found);
}

void queueRead(const std::shared_ptr<PendingRead>& pending);

// Main thread: the events of `url` arrived, or the read was skipped (none).
void readFinished(const std::shared_ptr<PendingRead>& pending,
                  std::optional<std::vector<RecordingEvent>> events) {
    auto take = pending->take.lock();
    if (!take) return forget(pending);
    if (!events || take->url != pending->url) {
        // Skipped, or renamed while it was read: read again when anyone waits for it now.
        if (pending->interest.load() > 0) {
            pending->url = take->url;
            queueRead(pending);
        } else {
            forget(pending);
        }
        return;
    }
    forget(pending);
    take->events = std::move(*events);
    take->eventsRead = true;
    for (auto& weak : pending->waiting)
        if (auto request = weak.lock()) request->ready();
}

void queueRead(const std::shared_ptr<PendingRead>& pending) {
    readingQueue().async([pending] {
        std::optional<std::vector<RecordingEvent>> events;
        if (pending->interest.load() > 0) events = Recording::readEvents(pending->url);
        foundation::DispatchQueue::main().async(
            [pending, events = std::move(events)]() mutable { readFinished(pending, std::move(events)); });
    });
}

} // namespace

std::shared_ptr<TakeEventsReader::Request> TakeEventsReader::request(const std::shared_ptr<Recording>& take,
                                                                     std::function<void()> ready) {
    if (!take || take->eventsRead) return nullptr;
    auto& reads = pendingReads();
    auto& pending = reads[take.get()];
    // An entry left by a take that is gone, whose place in memory this one took, is not its own.
    const bool fresh = !pending || pending->take.lock() != take;
    if (fresh) {
        pending = std::make_shared<PendingRead>();
        pending->key = take.get();
        pending->take = take;
        pending->url = take->url;
    }
    auto request = std::make_shared<Request>(pending, std::move(ready));
    pending->waiting.push_back(request);
    if (fresh) queueRead(pending);
    return request;
}

} // namespace tessaly
