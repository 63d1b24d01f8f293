#pragma once

#include "audio/AudioNode.h"
#include "audio/player/PlaybackClip.h"
#include "audio/player/PlaybackSink.h"

#include <atomic>
#include <memory>
#include <vector>

namespace audio {

class PlaybackCapture;

// Where one voice has got to in its clip, in clip frames. It outlives the mixer nodes that
// play it, so a voice keeps its place when the set of voices changes.
struct VoiceCursor {
    std::atomic<double> position{0.0};
};

// One sounding clip of a mixer.
struct MixerVoice {
    PlaybackSink::VoiceId id = 0;
    std::shared_ptr<const PlaybackClip> clip;
    std::shared_ptr<VoiceCursor> cursor;
};

// Sums a fixed set of clips, each from where its cursor stands, resampled to the output rate
// by linear interpolation; a mono clip sounds on both channels. A clip that has ended is
// silent. A change of the set makes a new node, so rendering never waits for the control
// thread. Optionally copies what it renders into a capture.
class ClipMixerNode : public AudioNode {
public:
    ClipMixerNode(std::vector<MixerVoice> voices, std::shared_ptr<PlaybackCapture> capture);

    bool allocateRenderResources(double sampleRate, int channelCount, int maximumFramesToRender) override;
    void deallocateRenderResources() override;
    void render(const RenderBuffers& buffers) override;
    bool renderResourcesAllocated() const override { return allocated_; }

private:
    void mix(const MixerVoice& voice, float* left, float* right, int frameCount) const;

    std::vector<MixerVoice> voices_;
    std::shared_ptr<PlaybackCapture> capture_;
    double sampleRate_ = 0;
    bool allocated_ = false;
};

} // namespace audio
