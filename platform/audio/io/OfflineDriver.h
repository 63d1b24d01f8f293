#pragma once

#include "audio/io/AudioDriver.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace audio {

// Renders an engine into memory on demand, one device buffer at a time, on the
// calling thread: the sound card of tests, benchmarks and the command-line renderer.
class OfflineDriver : public AudioDriver {
public:
    bool start(AudioEngine& engine, const AudioFormat& format, foundation::Error* error) override;
    void stop() override;
    bool isStarted() const;

    // frameCount frames of the engine's 2-channel output, one vector per channel;
    // silence while the driver is not started.
    std::vector<std::vector<float>> render(int64_t frameCount);

    // Renders frameCount frames into a 32-bit float WAV file at the engine's rate.
    bool renderToFile(const std::string& path, int64_t frameCount, foundation::Error* error = nullptr);

private:
    mutable std::mutex mutex_;
    AudioEngine* engine_ = nullptr;
    AudioFormat format_;
};

} // namespace audio
