#include "ui/WorkerThreads.h"

#include <algorithm>

namespace ui {

WorkerThreads& WorkerThreads::shared() {
    static WorkerThreads threads;
    return threads;
}

WorkerThreads::WorkerThreads() {
    // The caller is one of the working threads; a few more saturate the memory, and the rest of
    // the machine is left to the sound and the X server.
    unsigned n = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u) - 1;
    for (unsigned i = 0; i < n; ++i)
        threads_.emplace_back([this] { serve(); });
}

WorkerThreads::~WorkerThreads() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void WorkerThreads::run(size_t count, const std::function<void(size_t)>& job) {
    if (threads_.empty() || count < 2) {
        for (size_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::lock_guard one(running_);
    auto batch = std::make_shared<Batch>();
    batch->job = &job;
    batch->count = count;
    {
        std::lock_guard lock(mutex_);
        batch_ = batch;
        ++generation_;
    }
    wake_.notify_all();
    // Helpers slow to wake (an idle processor of a virtual machine may take milliseconds) are
    // not waited for: only the jobs they took are.
    work(*batch);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return batch->finished == batch->count; });
    batch_.reset();
}

void WorkerThreads::work(Batch& batch) {
    for (size_t i = batch.next++; i < batch.count; i = batch.next++) {
        (*batch.job)(i);
        if (++batch.finished == batch.count) {
            std::lock_guard lock(mutex_);
            done_.notify_one();
        }
    }
}

void WorkerThreads::serve() {
    unsigned seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        std::shared_ptr<Batch> batch = batch_;
        lock.unlock();
        if (batch) work(*batch);
        lock.lock();
    }
}

} // namespace ui
