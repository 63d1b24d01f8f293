#pragma once

// Pulls a node offline in fixed blocks and keeps its left and right channels.

#include "audio/AudioNode.h"

#include <vector>

namespace unit_render {

struct Stereo {
    std::vector<float> left, right;
};

inline Stereo pull(audio::AudioNode& node, int frames, int block = 512) {
    Stereo out;
    std::vector<float> l(static_cast<std::size_t>(block)), r(static_cast<std::size_t>(block));
    float* channels[] = {l.data(), r.data()};
    for (int done = 0; done < frames; done += block) {
        const int n = std::min(block, frames - done);
        node.render(audio::RenderBuffers{channels, 2, n});
        out.left.insert(out.left.end(), l.begin(), l.begin() + n);
        out.right.insert(out.right.end(), r.begin(), r.begin() + n);
    }
    return out;
}

} // namespace unit_render
