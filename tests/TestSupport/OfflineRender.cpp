/*
 * Renders a node through renderInBlocks, handing it each block's left and right buffers as its two
 * channels.
 */
#include "OfflineRender.h"

namespace tessaly::test {

Stereo renderNode(audio::AudioNode& node, int frames, int block) {
    return renderInBlocks(frames, block, [&](float* left, float* right, int count) {
        float* channels[2] = {left, right};
        node.render({channels, 2, count});
    });
}

} // namespace tessaly::test
