/*
 * Serves each request in three parts. First come frames still carried from the last block. Then
 * whole 16-frame multiples are rendered straight into the caller's buffers, at most maximumFrames_
 * per node render. Last, one extra block is rendered into carry_: its head ends the request and
 * its tail waits in carryStart_..carryEnd_. skipSilence moves the same carry state without
 * rendering, so the two can alternate from pass to pass.
 */
#include "audio/io/BlockRenderer.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace audio {

void BlockRenderer::prepare(int maximumFrames) {
    // Rounds down to a block multiple of at least one block, so 1000 gives 992 and 10 gives 16.
    maximumFrames_ = std::max(blockGranularity, maximumFrames / blockGranularity * blockGranularity);
    // Drops any carry, so a new buffer length never starts with frames left from before.
    carryStart_ = carryEnd_ = 0;
}

void BlockRenderer::render(AudioNode* node, const RenderBuffers& output) {
    if (output.channelCount != channelCount || output.frameCount <= 0) return;
    renderBlocks(node, output.channels[0], output.channels[1], output.frameCount);
}

// What renderBlocks() would do with a node whose renders give only zeros: the frames still
// carried must be zeros too, and the blocks after them go to the node as one skipped render.
bool BlockRenderer::skipSilence(AudioNode* node, int frameCount) {
    if (frameCount <= 0 || maximumFrames_ == 0) return false;
    if (!node) {
        carryStart_ = carryEnd_ = 0;
        return true;
    }
    // Only the carried frames this request would take need to be zeros.
    const int carried = std::min(carryEnd_ - carryStart_, frameCount);
    for (int i = carryStart_; i < carryStart_ + carried; ++i)
        if ((std::bit_cast<uint32_t>(carry_[0][i]) | std::bit_cast<uint32_t>(carry_[1][i])) != 0)
            return false;
    const int rest = frameCount - carried;
    const int whole = rest / blockGranularity * blockGranularity;
    // Rounds up to whole blocks. For rest 40, whole is 32 and blocks is 48.
    const int blocks = rest > whole ? whole + blockGranularity : whole;
    // Every false return comes before carryStart_ moves.
    if (blocks > maximumFrames_ || (blocks > 0 && !node->skipSilence(blocks))) return false;
    carryStart_ += carried;
    // Stands in for the extra block that render would put into carry_: zeros, with rest - whole
    // frames already used. For rest 40, carryStart_ becomes 8 and carryEnd_ 16.
    if (blocks > whole) {
        for (auto& channel : carry_)
            channel.fill(0.0f);
        carryStart_ = rest - whole;
        carryEnd_ = blockGranularity;
    }
    return true;
}

void BlockRenderer::renderBlocks(AudioNode* node, float* left, float* right, int frameCount) {
    // Without a node, or before prepare, the output is silence and any carry is dropped.
    if (!node || maximumFrames_ == 0) {
        std::fill(left, left + frameCount, 0.0f);
        std::fill(right, right + frameCount, 0.0f);
        carryStart_ = carryEnd_ = 0;
        return;
    }
    int done = 0;
    auto takeCarry = [&] {
        int frames = std::min(carryEnd_ - carryStart_, frameCount - done);
        std::copy_n(carry_[0].data() + carryStart_, frames, left + done);
        std::copy_n(carry_[1].data() + carryStart_, frames, right + done);
        carryStart_ += frames;
        done += frames;
    };
    takeCarry();
    while (frameCount - done >= blockGranularity) {
        // For 3000 frames with maximumFrames_ 1024, this renders 1024, 1024 and 944 frames; the
        // last 8 frames then come from a carry block.
        int frames = std::min((frameCount - done) / blockGranularity * blockGranularity, maximumFrames_);
        float* channels[channelCount] = {left + done, right + done};
        node->render({channels, channelCount, frames});
        done += frames;
    }
    // Fewer than 16 frames remain, so the whole block is rendered and the node is only ever asked
    // for block multiples.
    if (done < frameCount) {
        float* channels[channelCount] = {carry_[0].data(), carry_[1].data()};
        node->render({channels, channelCount, blockGranularity});
        carryStart_ = 0;
        carryEnd_ = blockGranularity;
        // Copies the first frameCount - done frames of the new block and leaves carryStart_ after
        // them.
        takeCarry();
    }
}

} // namespace audio
