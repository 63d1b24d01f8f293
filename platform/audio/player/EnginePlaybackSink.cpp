/*
 * Keeps the list of sounding voices and, after every change, gives the engine a fresh
 * ClipMixerNode built from a copy of that list. Each voice carries its own shared cursor, so the
 * copies keep their place. The engine is started by the first voice and stopped once the list is
 * empty.
 */
#include "audio/player/EnginePlaybackSink.h"

#include "audio/io/SdlOutputDriver.h"

#include <algorithm>

namespace audio {

EnginePlaybackSink::EnginePlaybackSink(std::shared_ptr<AudioDriver> driver, AudioFormat format)
    : engine_(std::move(driver), format) {}

std::shared_ptr<EnginePlaybackSink> EnginePlaybackSink::withSoundDevice() {
    return std::make_shared<EnginePlaybackSink>(std::make_shared<SdlOutputDriver>());
}

void EnginePlaybackSink::setCapture(std::shared_ptr<PlaybackCapture> capture) {
    capture_ = std::move(capture);
    publishVoices();
}

bool EnginePlaybackSink::startVoice(VoiceId voice, std::shared_ptr<const PlaybackClip> clip,
                                    foundation::Error* error) {
    // Restarting a voice that already sounds drops its old cursor, so the voice begins again at
    // frame 0.
    stopVoice(voice);
    voices_.push_back({voice, std::move(clip), std::make_shared<VoiceCursor>()});
    publishVoices();
    if (engine_.isRunning() || engine_.start(error)) return true;
    // If the engine fails to start, the voice is removed and the node is republished, so nothing
    // stays queued.
    voices_.pop_back();
    publishVoices();
    return false;
}

void EnginePlaybackSink::stopVoice(VoiceId voice) {
    auto found =
        std::find_if(voices_.begin(), voices_.end(), [&](const MixerVoice& v) { return v.id == voice; });
    if (found == voices_.end()) return;
    voices_.erase(found);
    publishVoices();
    // The engine is stopped only after the empty voice set has been published.
    if (voices_.empty()) engine_.stop();
}

void EnginePlaybackSink::publishVoices() {
    engine_.setOutputNode(voices_.empty() ? nullptr : std::make_shared<ClipMixerNode>(voices_, capture_));
}

} // namespace audio
