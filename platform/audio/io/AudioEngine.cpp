#include "audio/io/AudioEngine.h"

#include "audio/FlushDenormalsScope.h"

#include <algorithm>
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
    bool wasRunning = running_;
    stop();
    driver_ = std::move(driver);
    if (wasRunning) start();
}

void AudioEngine::setFormat(AudioFormat format) {
    format = normalized(format);
    if (format == format_) return;
    bool wasRunning = running_;
    stop();
    format_ = format;
    if (wasRunning) start();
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
    if (running_) return true;
    if (!driver_) {
        fail(error, 1, "The audio engine has no output driver.");
        return false;
    }
    if (!prepareOutput(error)) return false;
    renderer_.prepare(format_.bufferFrames);
    publish(output_.get());
    if (!driver_->start(*this, format_, error)) {
        publish(nullptr);
        return false;
    }
    running_ = true;
    return true;
}

void AudioEngine::stop() {
    if (!running_) return;
    driver_->stop();
    running_ = false;
    publish(nullptr);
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

void AudioEngine::render(const RenderBuffers& output) {
    FlushDenormalsScope flushDenormals;
    AudioNode* node = acquireNode();
    renderer_.render(node, output);
    releaseNode();
}

void AudioEngine::renderInterleaved(float* output, int frameCount) {
    FlushDenormalsScope flushDenormals;
    AudioNode* node = acquireNode();
    renderer_.renderInterleaved(node, output, frameCount);
    releaseNode();
}

} // namespace audio
