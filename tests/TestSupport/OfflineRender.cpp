#include "OfflineRender.h"

#include <algorithm>

namespace tessaly::test {

Stereo renderNode(audio::AudioNode& node, int frames, int block) {
    Stereo out{std::vector<float>(static_cast<std::size_t>(frames)),
               std::vector<float>(static_cast<std::size_t>(frames))};
    for (int offset = 0; offset < frames; offset += block) {
        const int count = std::min(block, frames - offset);
        float* channels[2] = {out.left.data() + offset, out.right.data() + offset};
        node.render({channels, 2, count});
    }
    return out;
}

} // namespace tessaly::test
