#pragma once

#include <atomic>
#include <vector>

namespace audio {

// A copy of what a sink played, for writing it to a file afterwards. The room is taken up
// front, so the audio thread only copies into it; what does not fit is left out.
class PlaybackCapture {
public:
    PlaybackCapture(double sampleRate, double maximumSeconds);

    double sampleRate() const { return sampleRate_; }

    // Audio thread: appends frames of the two channels.
    void append(const float* left, const float* right, int frameCount);

    // The frames appended so far, one vector per channel.
    std::vector<std::vector<float>> channels() const;

private:
    double sampleRate_;
    std::vector<float> left_;
    std::vector<float> right_;
    std::atomic<long long> written_{0};
};

} // namespace audio
