/*
 * Records stereo frames into two buffers sized at construction; for example, 48000 Hz for 10 s
 * gives 480000 frames each. append runs on the audio thread. channels reads the count with
 * acquire, pairing with the release store in append, so it sees every sample that has been
 * counted.
 */
#include "audio/player/PlaybackCapture.h"

#include <algorithm>
#include <cmath>

namespace audio {

PlaybackCapture::PlaybackCapture(double sampleRate, double maximumSeconds)
    : sampleRate_(sampleRate), left_(static_cast<size_t>(std::ceil(sampleRate * maximumSeconds))),
      right_(left_.size()) {}

void PlaybackCapture::append(const float* left, const float* right, int frameCount) {
    const long long start = written_.load(std::memory_order_relaxed);
    const long long room = static_cast<long long>(left_.size()) - start;
    const long long count = std::min<long long>(frameCount, room);
    // Once the buffers are full, further frames are dropped.
    if (count <= 0) return;
    std::copy_n(left, count, left_.begin() + start);
    std::copy_n(right, count, right_.begin() + start);
    written_.store(start + count, std::memory_order_release);
}

std::vector<std::vector<float>> PlaybackCapture::channels() const {
    const auto count = static_cast<std::ptrdiff_t>(written_.load(std::memory_order_acquire));
    return {std::vector<float>(left_.begin(), left_.begin() + count),
            std::vector<float>(right_.begin(), right_.begin() + count)};
}

} // namespace audio
