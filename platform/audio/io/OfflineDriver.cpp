/*
 * Stands in for a sound card by rendering a started engine on the calling thread in buffer-sized
 * steps, then returning the frames or writing them to a WAV file. One mutex guards the engine
 * pointer and format and is held for a whole render.
 */
#include "audio/io/OfflineDriver.h"

#include "audio/io/AudioEngine.h"
#include "audio/io/WavWriter.h"

#include <algorithm>

namespace audio {

bool OfflineDriver::start(AudioEngine& engine, const AudioFormat& format, foundation::Error*) {
    std::lock_guard lock(mutex_);
    engine_ = &engine;
    format_ = format;
    return true;
}

void OfflineDriver::stop() {
    std::lock_guard lock(mutex_);
    engine_ = nullptr;
}

bool OfflineDriver::isStarted() const {
    std::lock_guard lock(mutex_);
    return engine_ != nullptr;
}

std::vector<std::vector<float>> OfflineDriver::render(int64_t frameCount) {
    // Zero-filled in advance, so a stopped driver returns silence and a negative count returns
    // empty channels.
    std::vector<std::vector<float>> channels(
        AudioEngine::channelCount, std::vector<float>(static_cast<size_t>(std::max<int64_t>(frameCount, 0))));
    // Held while rendering, so that stop() returns only after the last pull, as a device's would.
    std::lock_guard lock(mutex_);
    if (!engine_) return channels;
    for (int64_t done = 0; done < frameCount;) {
        // For example, 1000 frames at a bufferFrames of 256 render as 256, 256, 256 and 232.
        int frames = static_cast<int>(std::min<int64_t>(format_.bufferFrames, frameCount - done));
        float* pointers[AudioEngine::channelCount] = {channels[0].data() + done, channels[1].data() + done};
        engine_->render({pointers, AudioEngine::channelCount, frames});
        done += frames;
    }
    return channels;
}

bool OfflineDriver::renderToFile(const std::string& path, int64_t frameCount, foundation::Error* error) {
    double sampleRate;
    {
        // The rate is read in its own scope because render() locks the same mutex again, and a
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard lock(mutex_);
        sampleRate = format_.sampleRate;
    }
    return WavWriter::write(path, render(frameCount), sampleRate, error);
}

} // namespace audio
