#pragma once

#include <cstdint>

namespace audio {

// Non-interleaved output buffers handed to a render call: one pointer per
// channel, each holding at least frameCount floats.
struct RenderBuffers {
    float* const* channels = nullptr;
    int channelCount = 0;
    int frameCount = 0;
};

// A source of audio that an engine can pull: the engine's output node, an
// audio unit's node, a sound-bank synthesiser.
//
// allocateRenderResources() and deallocateRenderResources() run off the audio
// thread, before the first render and whenever the output format changes.
// render() runs on the audio thread: it must not allocate, lock or block, and
// it overwrites the buffers (it is never asked to mix).
class AudioNode {
public:
    virtual ~AudioNode() = default;

    virtual bool allocateRenderResources(double sampleRate, int channelCount, int maximumFramesToRender) = 0;
    virtual void deallocateRenderResources() = 0;
    virtual void render(const RenderBuffers& buffers) = 0;
    // Audio thread, in place of the render() calls of the next frameCount frames (one call or
    // more, of whole 16-frame blocks as every render call is): when they would leave nothing
    // but zeros in the buffers, the node may move itself on as they would (its time, whatever
    // runs while silent) without rendering, and return true; the caller then takes frameCount
    // frames of zeros. It returns false, changing nothing, whenever it is not sure: something
    // sounds or waits to apply. The caller then renders. Like render(), it must not allocate,
    // lock or block.
    virtual bool skipSilence(int frameCount) { return false; }

    // Whether render resources are currently allocated.
    virtual bool renderResourcesAllocated() const = 0;
};

} // namespace audio
