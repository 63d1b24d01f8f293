#pragma once

#include "Sound/Engine/SampleDataDescriptor.h"
#include "Sound/Engine/SampleFileDescriptor.h"
#include "Sound/Engine/SamplerCommand.h"
#include "Sound/Engine/TSCoreSampler.h"
#include "audio/DSPKernel.h"
#include "audio/ParameterRamp.h"
#include "audio/SingleProducerQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace tessaly {

// The render-side object of the sampler: the core plus eleven smoothed
// parameters and the mapping from parameter addresses to the core.
//
// Threads: the entry functions and setParameter/getParameter may be called
// from any thread. Before init() (and after deinit()) they change the core
// directly; while the kernel is initialised they become commands in a
// fixed-size lock-free queue that process() applies on the render thread at
// the start of its next call. Key maps travel as immutable SampleSets. The
// render path allocates nothing, locks nothing and makes no system call.
class TSSamplerDSP : public audio::DSPKernel, public TSCoreSampler {
public:
    static constexpr uint32_t chunkSize = 16;
    static constexpr int rampCount = 11;
    static constexpr size_t commandCapacity = 4096;

    TSSamplerDSP();
    ~TSSamplerDSP() override;

    void process(uint32_t frameCount, int32_t bufferOffset) override;
    void setParameter(uint64_t address, float value, bool immediate) override;
    float getParameter(uint64_t address) override;
    void init(int32_t channelCount, double sampleRate) override;
    void deinit() override;

    // Thread-safe entry points (see the entry functions below).
    bool submitSampleData(SampleDataDescriptor& descriptor);
    bool submitCompressedSampleFile(const SampleFileDescriptor& descriptor);
    void submitUnloadAllSamples();
    void submitNoteFrequency(int noteNumber, float frequency);
    void submitSimpleKeyMap();
    void submitKeyMap();
    void submitLoopThruRelease(bool value);
    void submitPlayNote(uint8_t noteNumber, uint8_t velocity);
    void submitStopNote(uint8_t noteNumber, bool immediate);
    void submitSustainPedal(bool down);
    // Returns when every voice is free, or after a bounded wait while the
    // kernel is initialised but not rendering.
    void submitStopAllVoices();
    void submitRestartVoices();

    // Voices sounding after the latest render (or direct change).
    int activeVoiceCount() const { return activeVoices_.load(std::memory_order_acquire); }

    // How long submitStopAllVoices waits for the render thread, in milliseconds.
    static constexpr int stopAllVoicesTimeoutMilliseconds = 250;

private:
    // Applies the command at once while the kernel is not initialised, else
    // queues it for the render thread. Returns its stop ticket, if any.
    uint64_t perform(SamplerCommand command);
    void recordReadBack(const SamplerCommand& command);
    void apply(const SamplerCommand& command);
    void applyParameter(uint64_t address, float value, bool immediate);
    void applyRampDurations();
    void drainCommands();
    void publishSampleSet(std::unique_ptr<SampleSet> set);
    void advanceRamps(int64_t sampleTime);
    void publishVoices();

    std::array<audio::ParameterRamp, rampCount> ramps_;
    // The values last set for the addresses without a ramp, read back by getParameter.
    std::array<float, 33> settings_{};
    float rampDurationSeconds_ = 0.0f;

    std::mutex controlMutex_;
    std::mutex loadingMutex_;
    audio::SingleProducerQueue<SamplerCommand, commandCapacity> commands_;
    uint64_t nextStopTicket_ = 0;
    // The latest stop ticket applied, published with the voice count.
    uint64_t appliedStopTicket_ = 0;
    std::atomic<uint64_t> stopTicketDone_{0};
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
