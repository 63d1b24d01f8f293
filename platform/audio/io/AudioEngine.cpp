#include "audio/io/AudioEngine.h"

#include "audio/FlushDenormalsScope.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace audio {

namespace {

AudioFormat normalized(AudioFormat format) {
    constexpr int granularity = BlockRenderer::blockGranularity;
    format.bufferFrames =
        std::max(granularity, (format.bufferFrames + granularity - 1) / granularity * granularity);
    return format;
}

void fail(foundation::Error* error, int code, const std::string& description) {
    if (!error) return;
    *error = {};
    error->domain = "audio.AudioEngine";
    error->code = code;
    error->localizedDescription = description;
}

} // namespace

AudioEngine::AudioEngine(std::shared_ptr<AudioDriver> driver, AudioFormat format)
    : driver_(std::move(driver)), format_(normalized(format)) {}

AudioEngine::~AudioEngine() {
    stop();
    setOutputNode(nullptr);
}

void AudioEngine::setDriver(std::shared_ptr<AudioDriver> driver) {
    if (driver == driver_) return;
    if (!running_) {
        driver_ = std::move(driver);
        return;
    }
    const bool faded = close();
    driver_ = std::move(driver);
    open(nullptr, faded);
}

void AudioEngine::setFormat(AudioFormat format) {
    format = normalized(format);
    if (format == format_) return;
    if (!running_) {
        format_ = format;
        return;
    }
    const bool faded = close();
    format_ = format;
    open(nullptr, faded);
}

void AudioEngine::setOutputNode(std::shared_ptr<AudioNode> node) {
    if (node == output_) return;
    std::shared_ptr<AudioNode> old = std::move(output_);
    output_ = std::move(node);
    outputFormat_.reset();
    publish(running_ && prepareOutput(nullptr) ? output_.get() : nullptr);
    retire(old);
}

bool AudioEngine::start(foundation::Error* error) {
    return open(error, false);
}

void AudioEngine::stop() {
    close();
}

bool AudioEngine::open(foundation::Error* error, bool fadeIn) {
    if (running_) return true;
    if (!driver_) {
        fail(error, 1, "The audio engine has no output driver.");
        return false;
    }
    if (!prepareOutput(error)) return false;
    renderer_.prepare(format_.bufferFrames);
    limiter_.prepare(format_.sampleRate);
    fade_.prepare(format_.sampleRate, fadeIn);
    for (auto& channel : planar_)
        channel.assign(static_cast<size_t>(format_.bufferFrames), 0.0f);
    publish(output_.get());
    if (!driver_->start(*this, format_, error)) {
        publish(nullptr);
        return false;
    }
    running_ = true;
    return true;
}

bool AudioEngine::close() {
    if (!running_) return false;
    const bool faded = fadeOut();
    driver_->stop();
    running_ = false;
    publish(nullptr);
    return faded;
}

bool AudioEngine::fadeOut() {
    if (!driver_->pullsOnItsOwn()) return false;
    fade_.requestFadeOut();
    // The device takes the faded buffer at its next call; a silent call after it shows that
    // the faded one has gone out. A device that stopped calling is not waited for much longer.
    const auto period = std::chrono::duration<double>(format_.bufferFrames / format_.sampleRate);
    const auto limit = std::chrono::steady_clock::now() + 3 * period + std::chrono::milliseconds(20);
    while (fade_.silentPassesAfterFadeOut() < 1 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

bool AudioEngine::prepareOutput(foundation::Error* error) {
    if (!output_) return true;
    if (output_->renderResourcesAllocated()) {
        if (outputFormat_ == format_) return true;
        output_->deallocateRenderResources();
    }
    outputFormat_.reset();
    if (!output_->allocateRenderResources(format_.sampleRate, channelCount, format_.bufferFrames)) {
        fail(error, 2, "The output node could not allocate its render resources.");
        return false;
    }
    outputFormat_ = format_;
    return true;
}

void AudioEngine::publish(AudioNode* node) {
    renderNode_.store(node);
}

void AudioEngine::retire(const std::shared_ptr<AudioNode>& node) {
    if (!node) return;
    // The audio thread holds a node for one render pass at most.
    while (nodeInUse_.load() == node.get())
        std::this_thread::yield();
    if (node->renderResourcesAllocated()) node->deallocateRenderResources();
}

// Marks the node in use, then checks that it is still the published one: a control
// thread that replaced it in between either sees the mark or has already published
// the replacement, which the check then picks up.
AudioNode* AudioEngine::acquireNode() {
    AudioNode* node = renderNode_.load();
    for (;;) {
        nodeInUse_.store(node);
        AudioNode* current = renderNode_.load();
        if (current == node) return node;
        node = current;
    }
}

void AudioEngine::releaseNode() {
    // Only the mark needs the full fence: a control thread that reads it cleared also sees
    // every access of the pass before it (release), which is all retire() waits for.
    nodeInUse_.store(nullptr, std::memory_order_release);
}

void AudioEngine::beginPass() {
    // A device that opened in the middle of the sound starts from silence: what the limiter
    // still holds for the device that went away never played, so it is dropped.
    if (fade_.beginPass()) limiter_.clearDelay();
}

// The fade comes first, so that the limiter's delay line never holds sound that a fade has
// not shaped.
void AudioEngine::finishOutput(float* left, float* right, int frameCount) {
    fade_.apply(left, right, frameCount);
    if (limiterBypassed_.load(std::memory_order_relaxed))
        limiter_.delayOnly(left, right, frameCount);
    else
        limiter_.process(left, right, frameCount);
}

// A pass in which nothing can sound: no fade runs, the limiter holds silence and the node
// skips its render. Every stage then only moves on, and the output is the zeros the whole
// chain would have made, without the chain's work: an idle device costs little more than its
// wake-ups.
bool AudioEngine::skipsSilence(AudioNode* node, int frameCount) {
    if (!fade_.isSteady() || !limiter_.holdsSilence() || !renderer_.skipSilence(node, frameCount))
        return false;
    limiter_.passSilence(frameCount);
    return true;
}

void AudioEngine::render(const RenderBuffers& output) {
    if (output.channelCount != channelCount || output.frameCount <= 0) return;
    FlushDenormalsScope flushDenormals;
    beginPass();
    AudioNode* node = acquireNode();
    const bool silent = skipsSilence(node, output.frameCount);
    if (!silent) renderer_.render(node, output);
    releaseNode();
    if (silent) {
        for (int channel = 0; channel < channelCount; ++channel)
            std::fill_n(output.channels[channel], output.frameCount, 0.0f);
    } else {
        finishOutput(output.channels[0], output.channels[1], output.frameCount);
    }
    fade_.endPass();
}

void AudioEngine::renderInterleaved(float* output, int frameCount) {
    const int chunk = static_cast<int>(planar_[0].size());
    if (chunk == 0) {
        std::fill(output, output + frameCount * channelCount, 0.0f);
        return;
    }
    FlushDenormalsScope flushDenormals;
    beginPass();
    AudioNode* node = acquireNode();
    if (skipsSilence(node, frameCount))
        std::fill_n(output, frameCount * channelCount, 0.0f);
    else
        renderChunks(node, output, frameCount, chunk);
    releaseNode();
    fade_.endPass();
}

void AudioEngine::renderChunks(AudioNode* node, float* output, int frameCount, int chunk) {
    float* left = planar_[0].data();
    float* right = planar_[1].data();
    float* channels[channelCount] = {left, right};
    for (int done = 0; done < frameCount;) {
        const int frames = std::min(chunk, frameCount - done);
        renderer_.render(node, {channels, channelCount, frames});
        finishOutput(left, right, frames);
        for (int i = 0; i < frames; ++i) {
            *output++ = left[i];
            *output++ = right[i];
        }
        done += frames;
    }
}

} // namespace audio
