/*
 * Runs a node's render on a thread of its own, in stereo blocks of 256 frames, until stop, which
 * the destructor also calls. Watching is on only around each render, so the counter sees the
 * node's calls and not the loop's own peak measurement. blocks can be read at any time. peak stays
 * 0 until the loop ends and stores the loudest left sample, so it means something only after stop.
 */
#pragma once

#include "RenderThreadCallCounter.h"
#include "audio/AudioNode.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace tessaly::test {

// The render thread of an engine: pulls a node in blocks while its calls are watched.
class WatchedRenderThread {
public:
    static constexpr int blockFrames = 256;

    explicit WatchedRenderThread(audio::AudioNode& node) : node_(node), thread_([this] { run(); }) {}
    ~WatchedRenderThread() { stop(); }

    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    int blocks() const { return blocks_.load(); }
    // The loudest left sample rendered, once stopped.
    double peak() const { return peak_.load(); }

private:
    void run() {
        // The buffers are allocated before the first watched render, so their allocation is never
        // counted.
        std::vector<float> left(blockFrames), right(blockFrames);
        float* channels[2] = {left.data(), right.data()};
        const audio::RenderBuffers buffers{channels, 2, blockFrames};
        double loudest = 0.0;
        while (running_.load(std::memory_order_relaxed)) {
            watchCurrentThread(true);
            node_.render(buffers);
            watchCurrentThread(false);
            for (const float value : left)
                loudest = std::max(loudest, static_cast<double>(std::fabs(value)));
            blocks_.fetch_add(1, std::memory_order_relaxed);
        }
        peak_ = loudest;
    }

    audio::AudioNode& node_;
    std::atomic<bool> running_{true};
    std::atomic<int> blocks_{0};
    std::atomic<double> peak_{0.0};
    // Declared last so the thread starts only after node_, running_ and the counters are
    // initialised, since run reads them at once.
    std::thread thread_;
};

} // namespace tessaly::test
