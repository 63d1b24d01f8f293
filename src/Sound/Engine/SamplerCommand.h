/*
 * A command record that a control thread fills through the factory functions and the render thread
 * reads by kind. Fields the kind does not use keep their defaults.
 */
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
    // For setParameter and stopNote, whether the change is immediate; for sustainPedal, pedal
    // down; for setLoopThruRelease, the new value.
    bool flag = false;
    uint8_t note = 0;
    uint8_t velocity = 0;
    uint64_t address = 0;
    float value = 0.0f;
    SampleSet* sampleSet = nullptr;

    // The braces fill the fields in declaration order: kind, flag, note, velocity, address, value,
    // sampleSet.
    static SamplerCommand parameter(uint64_t address, float value, bool immediate) {
        return {Kind::setParameter, immediate, 0, 0, address, value};
    }
    static SamplerCommand playNote(uint8_t note, uint8_t velocity) {
        return {Kind::playNote, false, note, velocity};
    }
    static SamplerCommand stopNote(uint8_t note, bool immediate) { return {Kind::stopNote, immediate, note}; }
    static SamplerCommand sustainPedal(bool down) { return {Kind::sustainPedal, down}; }
    static SamplerCommand stopAllVoices() { return {Kind::stopAllVoices}; }
    static SamplerCommand restartVoices() { return {Kind::restartVoices}; }
    // The render thread takes over this set when it installs it.
    static SamplerCommand installSampleSet(SampleSet* set) {
        return {Kind::installSampleSet, false, 0, 0, 0, 0.0f, set};
    }
    static SamplerCommand noteFrequency(uint8_t note, float frequency) {
        return {Kind::setNoteFrequency, false, note, 0, 0, frequency};
    }
    static SamplerCommand loopThruRelease(bool value) { return {Kind::setLoopThruRelease, value}; }
};

} // namespace tessaly
