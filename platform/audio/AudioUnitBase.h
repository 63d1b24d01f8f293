#pragma once

#include "audio/AudioNode.h"
#include "audio/ComponentDescription.h"
#include "audio/DSPKernel.h"
#include "audio/ParameterTree.h"
#include "foundation/Error.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace audio {

// The base of audio units that generate sound through a DSP kernel: it owns
// the kernel, connects a parameter tree to it, sets it up when render
// resources are allocated and runs it for every render call.
//
// Construction is two-phase: the registry constructs the unit and then calls
// initWithComponentDescription(), which asks the subclass for its kernel.
class AudioUnitBase {
public:
    AudioUnitBase() = default;
    virtual ~AudioUnitBase();
    AudioUnitBase(const AudioUnitBase&) = delete;
    AudioUnitBase& operator=(const AudioUnitBase&) = delete;

    // Creates the kernel and installs an empty parameter tree. Fails (with
    // error filled when given) when no kernel is made.
    virtual bool initWithComponentDescription(const ComponentDescription& description, uint32_t options,
                                              foundation::Error* error);

    const ComponentDescription& componentDescription() const { return description_; }
    DSPKernel* dsp() const { return kernel_.get(); }

    std::shared_ptr<ParameterTree> parameterTree() const { return parameterTree_; }
    // Installs a tree: writes reach the kernel's setParameter (not immediate),
    // reads ask its getParameter.
    void setParameterTree(std::shared_ptr<ParameterTree> tree);

    void setParameterImmediately(ParameterAddress address, float value);
    void setParameter(ParameterAddress address, float value);

    // Sets the kernel up for the output format. Only stereo output is rendered.
    bool allocateRenderResources(double sampleRate, int channelCount, int maximumFramesToRender,
                                 foundation::Error* error = nullptr);
    void deallocateRenderResources();
    bool renderResourcesAllocated() const { return allocated_.load(std::memory_order_acquire); }

    // The render block: runs on the audio thread, overwrites the buffers.
    void render(const RenderBuffers& buffers);
    // In place of the render() calls of frameCount frames when they would leave only zeros
    // and the kernel can tell so: moves the unit's time on as they would (see AudioNode).
    bool skipSilence(int frameCount);

    virtual bool canProcessInPlace() const { return false; }
    virtual bool shouldClearOutputBuffer() const { return false; }

protected:
    // Returns a new kernel, owned by the unit from then on.
    virtual DSPKernel* initDSP(double sampleRate, int channelCount) = 0;

private:
    ComponentDescription description_;
    std::unique_ptr<DSPKernel> kernel_;
    std::shared_ptr<ParameterTree> parameterTree_;
    std::atomic<bool> allocated_{false};
    int maximumFrames_ = 0;
    int64_t sampleTime_ = 0;
};

} // namespace audio
