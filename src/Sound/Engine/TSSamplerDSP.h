#pragma once

#include "Sound/Engine/SampleDataDescriptor.h"
#include "Sound/Engine/SampleFileDescriptor.h"
#include "Sound/Engine/SamplerCommand.h"
#include "Sound/Engine/TSCoreSampler.h"
#include "Sound/Engine/TSSamplerParameters.h"
#include "audio/DSPKernel.h"
#include "audio/ParameterRamp.h"
#include "audio/SingleProducerQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace tessaly {

// The render-side object of the sampler: the core plus one smoothed value per
// ramped parameter and the mapping from parameter addresses to the core.
//
// Threads: every change from a control thread is a SamplerCommand that goes
// through perform(). While the kernel is initialised, commands wait in a
// fixed-size lock-free queue that process() applies at the start of its next
// call. Whoever changes the core holds it through one atomic owner mark: the
// render thread takes it for a pass (and renders silence when the control side
// holds it, never waiting); the control side takes it, waiting for at most the
// pass in progress, to apply commands itself when nothing may wait for a
// render: before init(), for a stop of all voices, and when the queue is full
// (nothing has rendered for thousands of commands). No command is ever
// dropped and the queue never grows. Key maps travel as immutable SampleSets.
// The render path allocates nothing, locks nothing and makes no system call.
class TSSamplerDSP : public audio::DSPKernel, public TSCoreSampler {
public:
    static constexpr uint32_t chunkSize = 16;
    static constexpr size_t commandCapacity = 4096;

    TSSamplerDSP();
    ~TSSamplerDSP() override;

    void process(uint32_t frameCount, int32_t bufferOffset) override;
    // Takes a pass only when it finds the core settled in silence: nothing queued, no voice,
    // ramps at their targets, no replaced key map to retire. The vibrato then moves on as
    // process() would move it.
    bool skipSilence(int64_t sampleTime, uint32_t frameCount) override;
    void setParameter(uint64_t address, float value, bool immediate) override;
    float getParameter(uint64_t address) override;
    void init(int32_t channelCount, double sampleRate) override;
    void deinit() override;

    // The one way a change reaches the render thread. Any thread.
    void perform(SamplerCommand command);

    // Loading side, any thread: buffers and key maps are built here and
    // handed over as one command.
    bool loadSample(SampleDataDescriptor& descriptor);
    bool loadCompressedSample(const SampleFileDescriptor& descriptor);
    bool shareLastSample(const TSSampleDescriptor& descriptor);
    int64_t loadedSampleValueCount();
    void publishSimpleKeyMap();
    void publishKeyMap();
    void publishUnloadedSamples();
    void publishNoteFrequency(int noteNumber, float frequency);

    // Voices sounding after the latest render (or direct change).
    int activeVoiceCount() const { return activeVoices_.load(std::memory_order_acquire); }

private:
    enum class CoreOwner : int { none, renderThread, controlThread };

    bool mustApplyAtOnce(const SamplerCommand& command) const;
    void applyHoldingTheCore(const SamplerCommand& command);
    void recordReadBack(const SamplerCommand& command);
    void apply(const SamplerCommand& command);
    void applyParameter(uint64_t address, float value, bool immediate);
    void applyRampDurations();
    void drainCommands();
    void publishSampleSet(std::unique_ptr<SampleSet> set);
    void advanceRamps(int64_t sampleTime);
    void publishVoices();

    std::array<audio::ParameterRamp, tsSamplerRampCount> ramps_;
    // The sample time from which every ramp stays at its target (and its field holds it),
    // until a target or the duration changes.
    static constexpr int64_t notAtTarget = INT64_MAX;
    int64_t rampsAtTargetFrom_ = notAtTarget;
    // The values last set for the addresses without a ramp, read back by getParameter.
    std::array<float, tsSamplerParameterCount + 1> settings_{};
    float rampDurationSeconds_ = 0.0f;

    std::mutex controlMutex_;
    std::mutex loadingMutex_;
    audio::SingleProducerQueue<SamplerCommand, commandCapacity> commands_;
    std::atomic<CoreOwner> coreOwner_{CoreOwner::none};
    std::atomic<int> activeVoices_{0};
};

TSSamplerDSP* dspCreate(double sampleRate, int32_t channelCount);
void dspLoadSampleData(TSSamplerDSP* dsp, SampleDataDescriptor* descriptor);
void dspLoadCompressedSampleFile(TSSamplerDSP* dsp, const SampleFileDescriptor* descriptor);
void dspUnloadAllSamples(TSSamplerDSP* dsp);
void dspSetNoteFrequency(TSSamplerDSP* dsp, int32_t noteNumber, float frequency);
void dspBuildSimpleKeyMap(TSSamplerDSP* dsp);
void dspBuildKeyMap(TSSamplerDSP* dsp);
void dspSetLoopThruRelease(TSSamplerDSP* dsp, bool value);
void dspPlayNote(TSSamplerDSP* dsp, uint8_t noteNumber, uint8_t velocity);
void dspStopNote(TSSamplerDSP* dsp, uint8_t noteNumber, bool immediate);
void dspStopAllVoices(TSSamplerDSP* dsp);
void dspRestartVoices(TSSamplerDSP* dsp);
void dspSustainPedal(TSSamplerDSP* dsp, bool down);

} // namespace tessaly
