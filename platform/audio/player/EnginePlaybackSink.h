#pragma once

#include "audio/io/AudioEngine.h"
#include "audio/player/ClipMixerNode.h"
#include "audio/player/PlaybackSink.h"

#include <memory>
#include <vector>

namespace audio {

class AudioDriver;
class PlaybackCapture;

// Plays the file players' voices through an audio engine of its own: the output device opens
// when the first voice starts and closes when the last one stops.
class EnginePlaybackSink : public PlaybackSink {
public:
    explicit EnginePlaybackSink(std::shared_ptr<AudioDriver> driver, AudioFormat format = {});
    // The SDL output device.
    static std::shared_ptr<EnginePlaybackSink> withSoundDevice();

    // Everything played from now on is also copied into capture (null: no copy).
    void setCapture(std::shared_ptr<PlaybackCapture> capture);

    bool startVoice(VoiceId voice, std::shared_ptr<const PlaybackClip> clip,
                    foundation::Error* error) override;
    void stopVoice(VoiceId voice) override;

    const AudioEngine& engine() const { return engine_; }

private:
    void publishVoices();

    AudioEngine engine_;
    std::vector<MixerVoice> voices_;
    std::shared_ptr<PlaybackCapture> capture_;
};

} // namespace audio
