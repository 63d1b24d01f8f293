/*
 * Test doubles for AudioUnitBase. One unit builds a kernel that records what it is asked to do,
 * and the other builds no kernel at all, so that tests can reach the failure paths.
 */
#pragma once

#include "audio/AudioUnitBase.h"
#include "audio/ComponentDescription.h"
#include "audio/DSPKernel.h"
#include "audio/FourCharCode.h"

#include <vector>

namespace audio::test {

class RecordingKernel : public DSPKernel {
public:
    // Adds 1 to each rendered frame of output channel 0, so overlapping or missed ranges show up
    // as wrong sums. It also records now_ once per call, which shows where rendering was split.
    void process(uint32_t frameCount, int32_t bufferOffset) override {
        for (uint32_t i = 0; i < frameCount; ++i)
            outputBuffers_[0][bufferOffset + i] += 1.0f;
        times.push_back(now_);
    }
    void setParameter(uint64_t address, float value, bool immediate) override {
        writes.push_back({address, value, immediate});
    }
    // Returning address + 0.5 lets a test tell which address a read reached.
    float getParameter(uint64_t address) override { return static_cast<float>(address) + 0.5f; }

    struct Write {
        uint64_t address;
        float value;
        bool immediate;
    };
    std::vector<Write> writes;
    std::vector<int64_t> times;
};

class TestUnit : public AudioUnitBase {
public:
    bool shouldClearOutputBuffer() const override { return true; }
    // The cast holds because initDSP here only ever creates a RecordingKernel.
    RecordingKernel* kernel() const { return static_cast<RecordingKernel*>(dsp()); }

protected:
    DSPKernel* initDSP(double, int) override { return new RecordingKernel; }
};

class NoKernelUnit : public AudioUnitBase {
protected:
    // A null kernel makes initialization fail.
    DSPKernel* initDSP(double, int) override { return nullptr; }
};

inline const ComponentDescription testDescription{musicDeviceComponentType, fourCharCode("Test"),
                                                  fourCharCode("Tsly"), 0, 0};

} // namespace audio::test
