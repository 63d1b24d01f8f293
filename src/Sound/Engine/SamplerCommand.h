#pragma once

#include <cstdint>

namespace tessaly {

class SampleSet;

// One change handed from a control thread to the render thread.
struct SamplerCommand {
    enum class Kind : uint8_t {
        setParameter,
        playNote,
        stopNote,
        sustainPedal,
        stopAllVoices,
        restartVoices,
        installSampleSet,
        setNoteFrequency,
        setLoopThruRelease,
    };

    Kind kind = Kind::setParameter;
    bool flag = false;
    uint8_t note = 0;
    uint8_t velocity = 0;
    uint64_t address = 0;
    float value = 0.0f;
    uint64_t ticket = 0;
    SampleSet* sampleSet = nullptr;
};

} // namespace tessaly
