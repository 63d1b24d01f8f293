#pragma once

#include "audio/AudioNode.h"

#include <array>

namespace audio {

// Serves render requests of any length from a node that is only ever asked for
// 2-channel blocks whose length is a multiple of 16 frames and at most the device
// buffer. A request that ends inside a 16-frame block renders the whole block and
// keeps its tail for the next request, so the output stays continuous.
//
// prepare() runs off the audio thread while nothing renders; render() runs on the
// audio thread and never allocates.
class BlockRenderer {
public:
    static constexpr int channelCount = 2;
    static constexpr int blockGranularity = 16;

    void prepare(int maximumFrames);

    // Fills both channels of output (channelCount must be 2) from node, or with
    // silence when node is null.
    void render(AudioNode* node, const RenderBuffers& output);
    // In place of render() for a request of frameCount frames: true when the request is
    // silence (what is still carried is zeros, and the node skips the blocks after it, or
    // there is no node); the caller then writes the zeros. False changes nothing.
    bool skipSilence(AudioNode* node, int frameCount);

private:
    void renderBlocks(AudioNode* node, float* left, float* right, int frameCount);

    int maximumFrames_ = 0;
    std::array<std::array<float, blockGranularity>, channelCount> carry_{};
    int carryStart_ = 0;
    int carryEnd_ = 0;
};

} // namespace audio
