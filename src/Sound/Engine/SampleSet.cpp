/*
 * Keeps its buffers' addresses sorted, so a membership test is a binary search.
 */
#include "Sound/Engine/SampleSet.h"

#include <algorithm>
#include <functional>

namespace tessaly {

SampleSet::SampleSet(std::vector<std::shared_ptr<const KeyedSampleBuffer>> buffers,
                     std::array<std::vector<const KeyedSampleBuffer*>, 128> keyMap, bool isKeyMapValid)
    : buffers_(std::move(buffers)), keyMap_(std::move(keyMap)), isKeyMapValid_(isKeyMapValid) {
    sortedBuffers_.reserve(buffers_.size());
    for (const auto& buffer : buffers_)
        sortedBuffers_.push_back(buffer.get());
    // Sorted by address with std::less, which gives raw pointers a total order.
    std::sort(sortedBuffers_.begin(), sortedBuffers_.end(), std::less<>());
}

bool SampleSet::contains(const KeyedSampleBuffer* buffer) const {
    return std::binary_search(sortedBuffers_.begin(), sortedBuffers_.end(), buffer, std::less<>());
}

} // namespace tessaly
