/*
 * Forwards each render-side call of the node to the wrapped audio unit. Until a unit is set, the
 * node reports no allocated resources, refuses to skip and renders silence.
 */
#include "audio/PolyphonicNode.h"

#include <cstring>

namespace audio {

bool PolyphonicNode::allocateRenderResources(double sampleRate, int channelCount, int maximumFramesToRender) {
    return audioUnit_ && audioUnit_->allocateRenderResources(sampleRate, channelCount, maximumFramesToRender);
}

void PolyphonicNode::deallocateRenderResources() {
    if (audioUnit_) audioUnit_->deallocateRenderResources();
}

void PolyphonicNode::render(const RenderBuffers& buffers) {
    if (audioUnit_) {
        audioUnit_->render(buffers);
        return;
    }
    // With no unit, each of the channelCount channels gets frameCount zeros; a null channel array
    // means there is nothing to fill.
    if (!buffers.channels) return;
    for (int channel = 0; channel < buffers.channelCount; ++channel) {
        std::memset(buffers.channels[channel], 0, sizeof(float) * static_cast<size_t>(buffers.frameCount));
    }
}

bool PolyphonicNode::skipSilence(int frameCount) {
    // Without a unit, skipping is refused, so render() zero-fills instead.
    return audioUnit_ && audioUnit_->skipSilence(frameCount);
}

bool PolyphonicNode::renderResourcesAllocated() const {
    return audioUnit_ && audioUnit_->renderResourcesAllocated();
}

} // namespace audio
