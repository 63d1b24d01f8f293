#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ui {

// A few threads that share one batch of independent jobs at a time with the thread that hands it
// over: the renderer's large copies and the rasters a frame needs at once. One thread alone does
// not reach the memory's speed.
class WorkerThreads {
public:
    static WorkerThreads& shared();
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs job(i) for each i below count, on the calling thread and the helpers that are awake
    // to take a share; returns when every job is done. One batch at a time.
    void run(size_t count, const std::function<void(size_t)>& job);

private:
    // One batch: the jobs are handed out by `next`; the batch is done when `finished` reaches
    // `count`. A helper that wakes late finds nothing left and holds the batch alone.
    struct Batch {
        const std::function<void(size_t)>* job = nullptr;
        size_t count = 0;
        std::atomic<size_t> next{0}, finished{0};
    };

    WorkerThreads();
    void work(Batch& batch);
    void serve();

    std::mutex running_; // one batch at a time
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    std::shared_ptr<Batch> batch_;
    unsigned generation_ = 0;
    bool stop_ = false;
};

} // namespace ui
