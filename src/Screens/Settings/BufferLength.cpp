#include "Screens/Settings/BufferLength.h"

#include "Recording/Takes/Recording.h"

#include "audio/io/AudioSession.h"
#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"

#include <cstdint>
#include <cstdio>

namespace tessaly {

std::string bufferText(int exponent, double sampleRate) {
    const std::uint32_t samples = std::uint32_t(1) << exponent;
    char text[64];
    std::snprintf(text, sizeof text, "%u samples (%.1f ms)", samples, samples / sampleRate * 1000);
    return text;
}

double outputSampleRate() {
    return audio::EngineManager::engine().format().sampleRate;
}

std::optional<int> changeBufferLength(int exponent) {
    // Notes cut off by the reopening would never hear their release.
    Recording::stopSoundingNotes();
    const int previous = audio::AudioSettings::bufferLength();
    const bool wasRunning = audio::EngineManager::isRunning();
    audio::AudioSettings::setBufferLength(exponent);
    // Asked for the record; the buffer itself is the device's, set above. A refusal changes nothing.
    audio::AudioSession::sharedInstance().setPreferredIOBufferDuration(double(1 << exponent) /
                                                                       outputSampleRate());
    if (!wasRunning || audio::EngineManager::isRunning()) return std::nullopt;
    audio::AudioSettings::setBufferLength(previous);
    audio::EngineManager::start();
    return previous;
}

} // namespace tessaly
