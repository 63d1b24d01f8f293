#pragma once

// Pulls a node offline in fixed blocks, as a device would, and keeps its two channels.

#include "audio/AudioNode.h"

#include <vector>

namespace tessaly::test {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

Stereo renderNode(audio::AudioNode& node, int frames, int block = 512);

} // namespace tessaly::test
