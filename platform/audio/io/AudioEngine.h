#pragma once

#include "audio/AudioNode.h"
#include "audio/io/AudioDriver.h"
#include "audio/io/AudioFormat.h"
#include "audio/io/BlockRenderer.h"
#include "foundation/Error.h"

#include <atomic>
#include <memory>
#include <optional>

namespace audio {

// Pulls one output node through a driver (a sound device or an offline render) as
// 2-channel float audio.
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
    // running engine reopens its driver and reallocates its node for the new format.
    void setFormat(AudioFormat format);
    const AudioFormat& format() const { return format_; }

    // Null clears the output. While running, the new node is allocated before it is
    // first rendered.
    void setOutputNode(std::shared_ptr<AudioNode> node);
    const std::shared_ptr<AudioNode>& outputNode() const { return output_; }

    // Allocates the output node's render resources and starts the driver. Starting a
    // running engine does nothing.
    bool start(foundation::Error* error = nullptr);
    void stop();
    bool isRunning() const { return running_; }

    // Audio thread: fill 2-channel output of any length.
    void render(const RenderBuffers& output);
    void renderInterleaved(float* output, int frameCount);

private:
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
};

} // namespace audio
