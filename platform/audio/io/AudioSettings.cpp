/*
 * Holds the settings in file-local atomics, so a read from any thread sees a whole value. Each
 * change of buffer length or sample rate, and each reset, pushes the new format to the shared
 * engine through EngineManager::applySettings.
 */
#include "audio/io/AudioSettings.h"

#include "audio/io/EngineManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace audio {

namespace {

std::atomic<int> currentBufferLength{AudioSettings::defaultBufferLength};
std::atomic<bool> currentPlaybackWhileMuted{false};
std::atomic<double> currentSampleRate{AudioSettings::defaultSampleRate};

} // namespace

int AudioSettings::bufferLength() {
    return currentBufferLength.load();
}

void AudioSettings::setBufferLength(int exponent) {
    // Clamps before storing, so 3 becomes 5 (32 frames) and 20 becomes 12 (4096 frames).
    // applySettings runs even for an unchanged value; setFormat then returns on the equal format.
    currentBufferLength.store(std::clamp(exponent, minimumBufferLength, maximumBufferLength));
    EngineManager::applySettings();
}

bool AudioSettings::playbackWhileMuted() {
    return currentPlaybackWhileMuted.load();
}

void AudioSettings::setPlaybackWhileMuted(bool enabled) {
    // No applySettings here. EngineManager::start reads the flag when it runs.
    currentPlaybackWhileMuted.store(enabled);
}

double AudioSettings::sampleRate() {
    return currentSampleRate.load();
}

void AudioSettings::setSampleRate(double rate) {
    // A refused rate returns before applySettings, leaving the engine untouched.
    if (!std::isfinite(rate) || rate < 8000.0 || rate > 192000.0) return;
    currentSampleRate.store(rate);
    EngineManager::applySettings();
}

void AudioSettings::reset() {
    currentBufferLength.store(defaultBufferLength);
    currentPlaybackWhileMuted.store(false);
    currentSampleRate.store(defaultSampleRate);
    EngineManager::applySettings();
}

} // namespace audio
