/*
 * Renders a fixed set of voices into a stereo buffer. render clears both channels, adds each voice
 * through mix, then copies the sum into the capture when there is one. allocateRenderResources
 * must come first, because it sets the output rate that mix divides by.
 */
#include "audio/player/ClipMixerNode.h"

#include "audio/player/PlaybackCapture.h"

#include <algorithm>

namespace audio {

ClipMixerNode::ClipMixerNode(std::vector<MixerVoice> voices, std::shared_ptr<PlaybackCapture> capture)
    : voices_(std::move(voices)), capture_(std::move(capture)) {}

bool ClipMixerNode::allocateRenderResources(double sampleRate, int channelCount, int) {
    // Only stereo output is accepted, because render writes exactly two channels.
    if (sampleRate <= 0 || channelCount != 2) return false;
    sampleRate_ = sampleRate;
    allocated_ = true;
    return true;
}

void ClipMixerNode::deallocateRenderResources() {
    allocated_ = false;
}

void ClipMixerNode::render(const RenderBuffers& buffers) {
    float* left = buffers.channels[0];
    float* right = buffers.channels[1];
    std::fill_n(left, buffers.frameCount, 0.0f);
    std::fill_n(right, buffers.frameCount, 0.0f);
    for (const auto& voice : voices_)
        mix(voice, left, right, buffers.frameCount);
    if (capture_) capture_->append(left, right, buffers.frameCount);
}

void ClipMixerNode::mix(const MixerVoice& voice, float* left, float* right, int frameCount) const {
    const PlaybackClip& clip = *voice.clip;
    const long long frames = clip.frameCount();
    if (frames == 0) return;
    const float* first = clip.channels.front().data();
    const float* second = clip.channels.size() > 1 ? clip.channels[1].data() : first;
    // Clip frames per output frame: a 44100 Hz clip on 48000 Hz output advances about 0.919 per
    // frame.
    const double step = clip.sampleRate / sampleRate_;
    double position = voice.cursor->position.load(std::memory_order_relaxed);
    for (int i = 0; i < frameCount; ++i, position += step) {
        const auto index = static_cast<long long>(position);
        // Past the clip's last frame this voice adds nothing, and the rest of the buffer keeps
        // what the other voices added.
        if (index >= frames) break;
        const auto fraction = static_cast<float>(position - static_cast<double>(index));
        // At the last frame, next is clamped to that frame, so the final sample is held rather
        // than read past the end.
        const long long next = std::min(index + 1, frames - 1);
        // Linear interpolation: at position 2.25 the sample is first[2] plus a quarter of the step
        // from first[2] to first[3].
        left[i] += first[index] + (first[next] - first[index]) * fraction;
        right[i] += second[index] + (second[next] - second[index]) * fraction;
    }
    // Stored back so that the next render, or a node built for a new voice set, continues from
    // here.
    voice.cursor->position.store(position, std::memory_order_relaxed);
}

} // namespace audio
