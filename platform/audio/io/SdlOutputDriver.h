#pragma once

#include "audio/io/AudioDriver.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace audio {

// Plays an engine through SDL's default output device: 2 channels of float at the
// format's rate, one callback per buffer of the format's length. While started, a
// watch thread reopens the device when it goes away (unplugged headphones, a
// restarted sound server), so sound comes back without the application's help.
class SdlOutputDriver : public AudioDriver {
public:
    explicit SdlOutputDriver(std::chrono::milliseconds watchInterval = std::chrono::milliseconds(250));
    ~SdlOutputDriver() override;

    bool start(AudioEngine& engine, const AudioFormat& format, foundation::Error* error) override;
    void stop() override;
    bool pullsOnItsOwn() const override { return true; }

    // The SDL device currently open, 0 when none.
    uint32_t deviceId() const;
    // Closes the device as if it had been unplugged; the watch thread then reopens it.
    void closeDeviceForTesting();

private:
    static void fill(void* driver, uint8_t* stream, int length);
    bool openDevice(foundation::Error* error);
    void closeDevice();
    void watch();

    const std::chrono::milliseconds watchInterval_;
    mutable std::mutex mutex_;
    std::condition_variable stopRequested_;
    std::thread watcher_;
    bool started_ = false;
    AudioEngine* engine_ = nullptr;
    AudioFormat format_;
    uint32_t device_ = 0;
};

} // namespace audio
