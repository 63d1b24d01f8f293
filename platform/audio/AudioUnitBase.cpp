/*
 * Carries the unit through its lifecycle. initWithComponentDescription creates the kernel and
 * installs an empty tree. allocateRenderResources checks the format and sets the kernel up. render
 * and skipSilence then run on the audio thread, and both move sampleTime_ on. The tree's observer
 * and provider capture the raw kernel pointer, so they are detached whenever the tree is replaced
 * or the unit is destroyed.
 */
#include "audio/AudioUnitBase.h"

#include "audio/FlushDenormalsScope.h"

#include <cmath>
#include <cstring>

namespace audio {

namespace {
constexpr double defaultSampleRate = 44100.0;
constexpr int defaultChannelCount = 2;

// With no error given this does nothing, so callers may pass null freely.
void fill(foundation::Error* error, int code, std::string description) {
    if (!error) return;
    error->domain = "audio.AudioUnit";
    error->code = code;
    error->localizedDescription = std::move(description);
}

// Null channel pointers are skipped. Each other channel gets frameCount zeroed floats.
void clear(const RenderBuffers& buffers) {
    if (!buffers.channels) return;
    for (int channel = 0; channel < buffers.channelCount; ++channel) {
        if (buffers.channels[channel] && buffers.frameCount > 0) {
            std::memset(buffers.channels[channel], 0,
                        sizeof(float) * static_cast<size_t>(buffers.frameCount));
        }
    }
}
} // namespace

// The tree is shared and can outlive the unit. Detaching here keeps it from calling into the
// kernel after the unit is destroyed.
AudioUnitBase::~AudioUnitBase() {
    if (parameterTree_) {
        parameterTree_->setImplementorValueObserver(nullptr);
        parameterTree_->setImplementorValueProvider(nullptr);
    }
}

bool AudioUnitBase::initWithComponentDescription(const ComponentDescription& description, uint32_t options,
                                                 foundation::Error* error) {
    description_ = description;
    // The default 44100 Hz stereo only builds the kernel. The real rate reaches it through init()
    // in allocateRenderResources.
    kernel_.reset(initDSP(defaultSampleRate, defaultChannelCount));
    if (!kernel_) {
        fill(error, -1, "The audio unit made no DSP kernel.");
        return false;
    }
    // This runs after the kernel exists, so the tree's closures capture the new kernel and not a
    // stale or null one.
    setParameterTree(ParameterTree::createTree({}));
    return true;
}

void AudioUnitBase::setParameterTree(std::shared_ptr<ParameterTree> tree) {
    if (parameterTree_) {
        parameterTree_->setImplementorValueObserver(nullptr);
        parameterTree_->setImplementorValueProvider(nullptr);
    }
    parameterTree_ = std::move(tree);
    if (!parameterTree_) return;
    DSPKernel* kernel = kernel_.get();
    // The pointer is captured by value at install time. With no kernel, writes are dropped and
    // reads fall back to the stored value.
    parameterTree_->setImplementorValueObserver([kernel](const Parameter& parameter, float value) {
        if (kernel) kernel->setParameter(parameter.address(), value, false);
    });
    parameterTree_->setImplementorValueProvider([kernel](const Parameter& parameter) {
        return kernel ? kernel->getParameter(parameter.address()) : parameter.storedValue();
    });
}

void AudioUnitBase::setParameterImmediately(ParameterAddress address, float value) {
    if (kernel_) kernel_->setParameter(address, value, true);
}

void AudioUnitBase::setParameter(ParameterAddress address, float value) {
    if (kernel_) kernel_->setParameter(address, value, false);
}

bool AudioUnitBase::allocateRenderResources(double sampleRate, int channelCount, int maximumFramesToRender,
                                            foundation::Error* error) {
    if (!kernel_) {
        fill(error, -2, "The audio unit has no DSP kernel.");
        return false;
    }
    // An infinite rate would reach integer conversions of frame counts and ramp lengths.
    if (channelCount != 2 || !std::isfinite(sampleRate) || !(sampleRate > 0.0) ||
        maximumFramesToRender <= 0) {
        fill(error, -3, "The audio unit renders stereo output at a finite, positive sample rate only.");
        return false;
    }
    // Reallocating deinits first, so every init() is paired with a deinit().
    if (renderResourcesAllocated()) deallocateRenderResources();
    maximumFrames_ = maximumFramesToRender;
    kernel_->init(channelCount, sampleRate);
    // The release store follows init(), so the render thread's acquire load that sees true also
    // sees the kernel's setup.
    allocated_.store(true, std::memory_order_release);
    return true;
}

void AudioUnitBase::deallocateRenderResources() {
    if (!renderResourcesAllocated()) return;
    // The flag is cleared before deinit(), so a render that reads it afterwards leaves the kernel
    // alone.
    allocated_.store(false, std::memory_order_release);
    kernel_->deinit();
}

void AudioUnitBase::render(const RenderBuffers& buffers) {
    // For example, with maximumFrames_ 512, a 1024-frame call is not renderable. The output is
    // zeroed and sampleTime_ stays unchanged.
    const bool renderable = renderResourcesAllocated() && buffers.channels && buffers.channelCount >= 2 &&
                            buffers.frameCount > 0 && buffers.frameCount <= maximumFrames_;
    if (!renderable || shouldClearOutputBuffer()) clear(buffers);
    if (!renderable) return;
    FlushDenormalsScope flushDenormals;
    kernel_->setBuffers(buffers.channels, buffers.channelCount);
    kernel_->processWithSampleTime(sampleTime_, static_cast<uint32_t>(buffers.frameCount));
    // skipSilence advances by the same rule, so the kernel's time stays continuous across skipped
    // and rendered blocks.
    sampleTime_ += buffers.frameCount;
}

bool AudioUnitBase::skipSilence(int frameCount) {
    // These are the same bounds as render. Returning false tells the caller to render instead.
    if (!renderResourcesAllocated() || frameCount <= 0 || frameCount > maximumFrames_) return false;
    // What moves on while silent moves as it would while rendering.
    FlushDenormalsScope flushDenormals;
    if (!kernel_->skipSilence(sampleTime_, static_cast<uint32_t>(frameCount))) return false;
    sampleTime_ += frameCount;
    return true;
}

} // namespace audio
