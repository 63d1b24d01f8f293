#pragma once

#include "Sound/Engine/KeyedSampleBuffer.h"

#include <array>
#include <memory>
#include <vector>

namespace tessaly {

// An immutable key map over the sample buffers it keeps alive. The loading
// thread builds one and publishes it; the render thread plays from the one it
// holds and hands the one it replaces back to be freed off the render thread.
class SampleSet {
public:
    SampleSet() = default;
    SampleSet(std::vector<std::shared_ptr<const KeyedSampleBuffer>> buffers,
              std::array<std::vector<const KeyedSampleBuffer*>, 128> keyMap, bool isKeyMapValid);

    const std::vector<std::shared_ptr<const KeyedSampleBuffer>>& buffers() const { return buffers_; }
    const std::vector<const KeyedSampleBuffer*>& keyMap(unsigned note) const { return keyMap_[note]; }
    bool isKeyMapValid() const { return isKeyMapValid_; }
    bool empty() const { return buffers_.empty(); }
    // Whether the buffer is one of this set's; no allocation.
    bool contains(const KeyedSampleBuffer* buffer) const;

    // Links the set into the lists of sets waiting to be freed.
    SampleSet* retiredNext = nullptr;

private:
    std::vector<std::shared_ptr<const KeyedSampleBuffer>> buffers_;
    std::array<std::vector<const KeyedSampleBuffer*>, 128> keyMap_{};
    std::vector<const KeyedSampleBuffer*> sortedBuffers_;
    bool isKeyMapValid_ = false;
};

} // namespace tessaly
