#pragma once

#include "audio/io/AudioDriver.h"
#include "audio/io/AudioEngine.h"
#include "tests/TestSupport/RenderThread/RenderThreadCallCounter.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace audio::testing {

// A sound device stand-in: pulls the engine one buffer per buffer period on a thread of its
// own, as SDL's callback does, and keeps the left channel of everything it played with the
// places where it was closed. Its render calls are watched for forbidden calls.
class DeviceFake : public AudioDriver {
public:
    ~DeviceFake() override { stop(); }

    bool start(AudioEngine& engine, const AudioFormat& format, foundation::Error*) override {
        engine_ = &engine;
        format_ = format;
        begin();
        return true;
    }
    void stop() override { close(); }
    bool pullsOnItsOwn() const override { return true; }

    // As a device that went away and was opened again by its driver: the sound is cut where
    // it stands, and the engine is told before the new device pulls.
    void reopenOnItsOwn() {
        close();
        engine_->fadeInAfterReopen();
        begin();
    }

    int buffers() const { return buffers_.load(); }
    std::vector<float> played() const {
        std::lock_guard lock(mutex_);
        return played_;
    }
    // Where in played() the device was closed, in order.
    std::vector<std::size_t> closedAt() const {
        std::lock_guard lock(mutex_);
        return closedAt_;
    }
    int forbiddenCalls() const { return forbiddenCalls_.load(); }

private:
    void begin() {
        running_ = true;
        thread_ = std::thread([this] { run(); });
    }
    void close() {
        if (!thread_.joinable()) return;
        running_ = false;
        thread_.join();
        std::lock_guard lock(mutex_);
        closedAt_.push_back(played_.size());
    }

    void run() {
        const int frames = format_.bufferFrames;
        std::vector<float> buffer(2 * std::size_t(frames));
        const auto period = std::chrono::duration<double>(frames / format_.sampleRate);
        auto next = std::chrono::steady_clock::now();
        while (running_.load()) {
            const int before = tessaly::test::forbiddenCallCount();
            tessaly::test::watchCurrentThread(true);
            engine_->renderInterleaved(buffer.data(), frames);
            tessaly::test::watchCurrentThread(false);
            forbiddenCalls_.fetch_add(tessaly::test::forbiddenCallCount() - before);
            {
                std::lock_guard lock(mutex_);
                for (int i = 0; i < frames; ++i)
                    played_.push_back(buffer[2 * std::size_t(i)]);
            }
            buffers_.fetch_add(1);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    }

    AudioEngine* engine_ = nullptr;
    AudioFormat format_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int> buffers_{0};
    std::atomic<int> forbiddenCalls_{0};
    mutable std::mutex mutex_;
    std::vector<float> played_;
    std::vector<std::size_t> closedAt_;
};

} // namespace audio::testing
