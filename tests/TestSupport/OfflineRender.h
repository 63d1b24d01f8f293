#pragma once

// Pulls a node offline in fixed blocks, as a device would, and keeps its two channels.

#include "audio/AudioNode.h"

#include <algorithm>
#include <vector>

namespace tessaly::test {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// Frames of two channels, filled block by block: renderBlock(left, right, count) writes count
// frames at each block's place.
template <typename RenderBlock> Stereo renderInBlocks(int frames, int block, RenderBlock renderBlock) {
    Stereo out{std::vector<float>(static_cast<std::size_t>(frames)),
               std::vector<float>(static_cast<std::size_t>(frames))};
    for (int offset = 0; offset < frames; offset += block)
        renderBlock(out.left.data() + offset, out.right.data() + offset, std::min(block, frames - offset));
    return out;
}

Stereo renderNode(audio::AudioNode& node, int frames, int block = 512);

} // namespace tessaly::test
