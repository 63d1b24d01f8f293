#include "audio/io/BlockRenderer.h"

#include <algorithm>

namespace audio {

void BlockRenderer::prepare(int maximumFrames) {
    maximumFrames_ = std::max(blockGranularity, maximumFrames / blockGranularity * blockGranularity);
    carryStart_ = carryEnd_ = 0;
}

void BlockRenderer::render(AudioNode* node, const RenderBuffers& output) {
    if (output.channelCount != channelCount || output.frameCount <= 0) return;
    renderBlocks(node, output.channels[0], output.channels[1], output.frameCount);
}

bool BlockRenderer::skipSilence(AudioNode* node, int frameCount) {
    if (carryStart_ != carryEnd_ || frameCount <= 0 || frameCount % blockGranularity != 0 ||
        frameCount > maximumFrames_)
        return false;
    return !node || node->skipSilence(frameCount);
}

void BlockRenderer::renderBlocks(AudioNode* node, float* left, float* right, int frameCount) {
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
        int frames = std::min((frameCount - done) / blockGranularity * blockGranularity, maximumFrames_);
        float* channels[channelCount] = {left + done, right + done};
        node->render({channels, channelCount, frames});
        done += frames;
    }
    if (done < frameCount) {
        float* channels[channelCount] = {carry_[0].data(), carry_[1].data()};
        node->render({channels, channelCount, blockGranularity});
        carryStart_ = 0;
        carryEnd_ = blockGranularity;
        takeCarry();
    }
}

} // namespace audio
