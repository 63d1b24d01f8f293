/*
 * Keeps the single session as a function-local static. The setters for category, activation and
 * alert preference only store their values and report success. The duration and rate read back
 * come from AudioSettings, not from the stored preference. outputVolume falls back to 1.0 when
 * SystemOutputVolume::read gives no value.
 */
#include "audio/io/AudioSession.h"

#include "audio/io/AudioSettings.h"
#include "audio/io/SystemOutputVolume.h"

#include <cmath>

namespace audio {

AudioSession& AudioSession::sharedInstance() {
    static AudioSession shared;
    return shared;
}

bool AudioSession::setCategory(Category category, Mode mode, CategoryOptions options, foundation::Error*) {
    category_ = category;
    mode_ = mode;
    options_ = options;
    return true;
}

bool AudioSession::setActive(bool active, foundation::Error*) {
    active_ = active;
    return true;
}

bool AudioSession::setPreferredIOBufferDuration(double seconds, foundation::Error* error) {
    // Refuses NaN, infinities, zero and negative values, and keeps the previous preference.
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        if (error) {
            *error = {};
            error->domain = "audio.AudioSession";
            error->code = 1;
            error->localizedDescription = "The buffer duration must be a positive number of seconds.";
        }
        return false;
    }
    preferredIOBufferDuration_ = seconds;
    return true;
}

double AudioSession::ioBufferDuration() const {
    // With the default length 10 at 44100 Hz, this is 1024 / 44100, about 0.0232 s.
    // preferredIOBufferDuration_ plays no part.
    return AudioSettings::bufferFrames() / AudioSettings::sampleRate();
}

double AudioSession::sampleRate() const {
    return AudioSettings::sampleRate();
}

double AudioSession::outputVolume() const {
    return SystemOutputVolume::read().value_or(1.0);
}

bool AudioSession::setPrefersNoInterruptionsFromSystemAlerts(bool prefers, foundation::Error*) {
    prefersNoInterruptions_ = prefers;
    return true;
}

void AudioSession::reset() {
    *this = AudioSession();
}

} // namespace audio
