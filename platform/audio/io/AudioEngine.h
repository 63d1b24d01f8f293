#pragma once

#include "audio/AudioNode.h"
#include "audio/io/AudioDriver.h"
#include "audio/io/AudioFormat.h"
#include "audio/io/BlockRenderer.h"
#include "audio/io/OutputFade.h"
#include "audio/io/PeakLimiter.h"
#include "foundation/Error.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace audio {

// Pulls one output node through a driver (a sound device or an offline render) as
// 2-channel float audio. Everything the node renders passes the output stage: the fade, so
// that a device that stops or reopens in the middle of the sound fades out and in instead of
// clicking, then the peak limiter, so that nothing leaves above its threshold.
//
// The control operations run on one thread (the main thread). The render entry
// points run on the driver's audio thread; they take no lock and allocate nothing.
// A replaced output node is released on the control thread, after the audio thread
// has let go of it, and its render resources are deallocated there.
class AudioEngine {
public:
    static constexpr int channelCount = BlockRenderer::channelCount;

    explicit AudioEngine(std::shared_ptr<AudioDriver> driver, AudioFormat format = {});
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Swaps the driver; a running engine continues on the new one.
    void setDriver(std::shared_ptr<AudioDriver> driver);
    const std::shared_ptr<AudioDriver>& driver() const { return driver_; }

    // A buffer length that is not a multiple of 16 frames is rounded up to one. A
    // running engine reopens its driver and reallocates its node for the new format; on a
    // device, the output fades out before and in after.
    void setFormat(AudioFormat format);
    const AudioFormat& format() const { return format_; }

    // Null clears the output. While running, the new node is allocated before it is
    // first rendered.
    void setOutputNode(std::shared_ptr<AudioNode> node);
    const std::shared_ptr<AudioNode>& outputNode() const { return output_; }

    // Allocates the output node's render resources and starts the driver. Starting a
    // running engine does nothing.
    bool start(foundation::Error* error = nullptr);
    // On a driver that pulls on its own, the output first fades out (waiting a few device
    // buffers at most).
    void stop();
    bool isRunning() const { return running_; }

    // Frames from the node's render to the output, once started: the limiter's look-ahead.
    int latencyFrames() const { return limiter_.latencyFrames(); }
    // Lets the node's output pass unlimited, at the same latency (to compare what the limiter does).
    void setLimiterBypassed(bool bypassed) { limiterBypassed_.store(bypassed, std::memory_order_relaxed); }
    // From a driver whose device went away and was opened again while running: the next
    // render fades in instead of starting in the middle of the sound.
    void fadeInAfterReopen() { fade_.requestFadeIn(); }

    // Audio thread: fill 2-channel output of any length.
    void render(const RenderBuffers& output);
    void renderInterleaved(float* output, int frameCount);

private:
    bool open(foundation::Error* error, bool fadeIn);
    // Stops the driver; true when the output faded out first.
    bool close();
    bool fadeOut();
    void beginPass();
    void finishOutput(float* left, float* right, int frameCount);
    bool skipsSilence(AudioNode* node, int frameCount);
    // The whole chain for an interleaved request, in chunks of the planar buffers' length.
    void renderChunks(AudioNode* node, float* output, int frameCount, int chunk);
    bool prepareOutput(foundation::Error* error);
    void publish(AudioNode* node);
    void retire(const std::shared_ptr<AudioNode>& node);
    AudioNode* acquireNode();
    void releaseNode();

    std::shared_ptr<AudioDriver> driver_;
    AudioFormat format_;
    std::shared_ptr<AudioNode> output_;
    // The format output_ was allocated at by this engine, if it was.
    std::optional<AudioFormat> outputFormat_;
    bool running_ = false;

    // The node the audio thread renders, and the node it is rendering right now: a
    // replaced node is released only when the audio thread no longer marks it in use.
    std::atomic<AudioNode*> renderNode_{nullptr};
    std::atomic<AudioNode*> nodeInUse_{nullptr};
    BlockRenderer renderer_;
    PeakLimiter limiter_;
    std::atomic<bool> limiterBypassed_{false};
    OutputFade fade_;
    // Planar output of one device buffer, before it is interleaved.
    std::array<std::vector<float>, channelCount> planar_;
};

} // namespace audio
