#pragma once

#include "audio/AudioNode.h"
#include "audio/AudioUnitBase.h"

#include <cstdint>
#include <memory>

namespace audio {

// A node that wraps an audio unit able to play notes: the engine pulls it like
// any node, and the owner plays and stops notes by number.
class PolyphonicNode : public AudioNode {
public:
    PolyphonicNode() = default;

    virtual void play(uint8_t noteNumber, uint8_t velocity, uint8_t channel = 0) {}
    virtual void stop(uint8_t noteNumber) {}

    std::shared_ptr<AudioUnitBase> auAudioUnit() const { return audioUnit_; }

    bool allocateRenderResources(double sampleRate, int channelCount, int maximumFramesToRender) override;
    void deallocateRenderResources() override;
    void render(const RenderBuffers& buffers) override;
    bool skipSilence(int frameCount) override;
    bool renderResourcesAllocated() const override;

protected:
    // Called while the node is built, before any engine pulls it.
    void setAudioUnit(std::shared_ptr<AudioUnitBase> unit) { audioUnit_ = std::move(unit); }

private:
    std::shared_ptr<AudioUnitBase> audioUnit_;
};

} // namespace audio
