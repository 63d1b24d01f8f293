#pragma once

#include <cstdint>
#include <vector>

namespace audio {

// The last stage of the output: a stereo look-ahead peak limiter, so that no sum of voices,
// whatever plays it, ever reaches the device above the threshold.
//
// The signal leaves latencyFrames() later (under 1 ms). While no sample of either channel
// is above the threshold it leaves bit for bit as it came. A louder sample is met by one
// gain for both channels that glides down over the look-ahead, so the sample leaves at the
// threshold at most. The gain then holds as long as the loudest sample of the last
// holdSeconds needs it, so that the cycles of a low note do not pump it, and recovers with a
// time constant of releaseSeconds. Samples that are not finite leave as silence and do not
// move the gain.
//
// prepare() allocates and runs while nothing renders; process() runs on the audio thread,
// allocates nothing and takes no lock.
class PeakLimiter {
public:
    // -1 dBFS: room for the peaks that a rate conversion after the engine adds between samples.
    static constexpr float threshold = 0.89125094f;
    static constexpr double lookAheadSeconds = 0.001;
    static constexpr double holdSeconds = 0.02;
    static constexpr double releaseSeconds = 0.15;

    // The look-ahead, and so the delay, at a sample rate.
    static int lookAheadFrames(double sampleRate);

    void prepare(double sampleRate);
    int latencyFrames() const { return lookAhead_; }

    // Limits both channels in place.
    void process(float* left, float* right, int frameCount);
    // Only the delay, no gain: the same output time, the signal untouched.
    void delayOnly(float* left, float* right, int frameCount);
    // Forgets the frames in the delay line: what leaves next is silence until the new frames.
    void clearDelay();

    // The gain rests and the delay line holds only zeros: frames of zeros would leave as zeros.
    bool holdsSilence() const { return zeroFramesHeld_ == lookAhead_ && idle(); }
    // What process() and delayOnly() do to frameCount frames of zeros while holdsSilence(),
    // without touching them.
    void passSilence(int frameCount);

private:
    // Moves one frame through the delay line and returns the frame that leaves.
    void delay(float& left, float& right);
    // The same for a run of frames.
    void delay(float* left, float* right, int frameCount);
    void delayChannel(float* samples, std::vector<float>& line, int frameCount);
    // Counts the frames of zeros at the end of a run that is about to enter the delay line.
    void noteZeroFramesEntering(const float* left, const float* right, int frameCount);
    void limitFrame(float& left, float& right);
    bool idle() const { return envelope_ == 0.0 && smoothedCount_ == 0 && peakCount_ == 0; }
    void clearGain();

    int lookAhead_ = 0;
    // Frames whose needs the gain follows: the look-ahead and the hold before it.
    int needWindow_ = 0;
    double releaseFactor_ = 0.0;

    // Delay line of lookAhead_ frames, the oldest at delayAt_.
    std::vector<float> delayLeft_, delayRight_;
    int delayAt_ = 0;
    std::vector<float> delayScratch_;
    // The newest frames in the delay line known to be zeros (+0.0 in both channels), at most
    // all of them.
    int zeroFramesHeld_ = 0;

    // Gain reductions (1 - gain) the frames of the last needWindow_ need, as a queue of
    // falling values: its front is the largest need in the window.
    struct Need {
        int64_t frame;
        double reduction;
    };
    std::vector<Need> peaks_;
    int peakFirst_ = 0;
    int peakCount_ = 0;
    int64_t frame_ = 0;

    // The held and released reduction, and its moving average over lookAhead_ + 1 frames.
    double envelope_ = 0.0;
    std::vector<double> smoothed_;
    int smoothedAt_ = 0;
    int smoothedCount_ = 0; // values in the window that are not 0
    double smoothedSum_ = 0.0;
};

} // namespace audio
