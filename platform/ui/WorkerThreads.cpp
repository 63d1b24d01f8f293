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
    std::unique_lock lock(mutex_);
    job_ = &job;
    count_ = count;
    next_ = 0;
    busy_ = int(threads_.size());
    ++generation_;
    lock.unlock();
    wake_.notify_all();
    take();
    lock.lock();
    done_.wait(lock, [&] { return busy_ == 0; });
    job_ = nullptr;
}

void WorkerThreads::take() {
    for (size_t i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1))
        (*job_)(i);
}

void WorkerThreads::serve() {
    unsigned seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        lock.unlock();
        take();
        lock.lock();
        if (--busy_ == 0) done_.notify_one();
    }
}

} // namespace ui
