#include "Sound/Engine/TSSamplerDSP.h"

#include "Sound/Engine/TSSamplerParameters.h"
#include "audio/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace tessaly {

namespace {
// Ramp index -> parameter address, and the ramps' initial values.
constexpr std::array<uint64_t, TSSamplerDSP::rampCount> rampAddresses{0, 1, 2, 3, 4, 5, 6, 7, 8, 26, 9};
// The pitch-envelope depth starts at 0: a kernel used without the tree's
// initial values must not bend every note.
constexpr std::array<float, TSSamplerDSP::rampCount> rampInitialValues{1.0f, 0.0f,  0.0f, 5.0f, 0.0f, 5.0f,
                                                                       4.0f, 20.0f, 1.0f, 0.0f, 0.0f};

int rampIndex(uint64_t address) {
    for (int i = 0; i < TSSamplerDSP::rampCount; ++i) {
        if (rampAddresses[static_cast<size_t>(i)] == address) return i;
    }
    return -1;
}

float clampToRange(uint64_t address, float value) {
    if (address == rampDurationAddress) return std::clamp(value, 0.0f, maximumRampDuration);
    const auto& info = tsSamplerParameters[address];
    return std::clamp(value, info.minValue, info.maxValue);
}

// The value a ramp takes for a parameter: resonance moves as a linear factor.
float rampValue(uint64_t address, float value) {
    if (address == filterResonanceAddress) return static_cast<float>(std::pow(10.0, value * -0.05));
    return value;
}
} // namespace

TSSamplerDSP::TSSamplerDSP()
    : ramps_{audio::ParameterRamp(rampInitialValues[0]), audio::ParameterRamp(rampInitialValues[1]),
             audio::ParameterRamp(rampInitialValues[2]), audio::ParameterRamp(rampInitialValues[3]),
             audio::ParameterRamp(rampInitialValues[4]), audio::ParameterRamp(rampInitialValues[5]),
             audio::ParameterRamp(rampInitialValues[6]), audio::ParameterRamp(rampInitialValues[7]),
             audio::ParameterRamp(rampInitialValues[8]), audio::ParameterRamp(rampInitialValues[9]),
             audio::ParameterRamp(rampInitialValues[10])} {
    settings_[sustainLevelAddress] = getADSRSustainFraction();
    settings_[filterSustainLevelAddress] = getFilterSustainFraction();
    settings_[pitchSustainLevelAddress] = getPitchSustainFraction();
    settings_[keyTrackingAddress] = keyTracking;
    settings_[filterEnvelopeVelocityScalingAddress] = filterEnvelopeVelocityScaling;
}

TSSamplerDSP::~TSSamplerDSP() {
    while (auto command = commands_.pop())
        delete command->sampleSet;
}

void TSSamplerDSP::init(int32_t channelCount, double sampleRate) {
    std::lock_guard lock(controlMutex_);
    drainCommands();
    TSCoreSampler::init(sampleRate);
    DSPKernel::init(channelCount, sampleRate);
    applyRampDurations();
    publishVoices();
}

void TSSamplerDSP::deinit() {
    std::lock_guard lock(controlMutex_);
    DSPKernel::deinit();
    // Rendering has stopped: what it did not take yet applies here.
    drainCommands();
    retireUnusedSampleSets();
    publishVoices();
    freeRetiredSampleSets();
}

uint64_t TSSamplerDSP::perform(SamplerCommand command) {
    {
        std::lock_guard lock(controlMutex_);
        if (command.kind == SamplerCommand::Kind::stopAllVoices) command.ticket = ++nextStopTicket_;
        if (!isInitialized()) {
            apply(command);
            retireUnusedSampleSets();
            publishVoices();
            recordReadBack(command);
        } else if (commands_.push(command)) {
            recordReadBack(command);
        } else {
            // The render thread is not keeping up: the change is dropped, as
            // the engine drops notes it cannot play.
            delete command.sampleSet;
        }
    }
    freeRetiredSampleSets();
    return command.ticket;
}

// What getParameter reads back, kept under the lock of the hand-over so that it
// follows the order in which the render thread applies the commands.
void TSSamplerDSP::recordReadBack(const SamplerCommand& command) {
    if (command.kind == SamplerCommand::Kind::setLoopThruRelease) {
        settings_[loopThruReleaseAddress] = command.flag ? 1.0f : 0.0f;
        return;
    }
    if (command.kind != SamplerCommand::Kind::setParameter) return;
    settings_[command.address] = command.value;
    const int ramp = rampIndex(command.address);
    // An immediate value reads back at once, before the render thread takes it.
    if (ramp >= 0 && command.flag) {
        ramps_[static_cast<size_t>(ramp)].reportTarget(rampValue(command.address, command.value));
    }
}

// The voice count first: a waiter that sees its stop ticket done also sees the voices it freed.
void TSSamplerDSP::publishVoices() {
    activeVoices_.store(soundingVoiceCount(), std::memory_order_release);
    stopTicketDone_.store(appliedStopTicket_, std::memory_order_release);
}

void TSSamplerDSP::drainCommands() {
    while (auto command = commands_.pop())
        apply(*command);
}

void TSSamplerDSP::apply(const SamplerCommand& command) {
    using Kind = SamplerCommand::Kind;
    switch (command.kind) {
    case Kind::setParameter:
        applyParameter(command.address, command.value, command.flag);
        break;
    case Kind::playNote:
        playNote(command.note, command.velocity);
        break;
    case Kind::stopNote:
        stopNote(command.note, command.flag);
        break;
    case Kind::sustainPedal:
        sustainPedal(command.flag);
        break;
    case Kind::stopAllVoices:
        stopAllVoices();
        appliedStopTicket_ = command.ticket;
        break;
    case Kind::restartVoices:
        restartVoices();
        break;
    case Kind::installSampleSet:
        installSampleSet(command.sampleSet);
        break;
    case Kind::setNoteFrequency:
        setPlayingNoteFrequency(command.note, command.value);
        break;
    case Kind::setLoopThruRelease:
        loopThruRelease = command.flag;
        break;
    }
}

void TSSamplerDSP::setParameter(uint64_t address, float value, bool immediate) {
    if (address > rampDurationAddress || std::isnan(value)) return;
    SamplerCommand command;
    command.kind = SamplerCommand::Kind::setParameter;
    command.address = address;
    command.value = clampToRange(address, value);
    command.flag = immediate;
    perform(command);
}

void TSSamplerDSP::applyParameter(uint64_t address, float value, bool immediate) {
    const int ramp = rampIndex(address);
    if (ramp >= 0) {
        ramps_[static_cast<size_t>(ramp)].setTarget(rampValue(address, value), immediate);
        return;
    }
    const bool flag = value > 0.5f;
    switch (address) {
    case attackDurationAddress:
        setADSRAttackDurationSeconds(value);
        break;
    case holdDurationAddress:
        setADSRHoldDurationSeconds(value);
        break;
    case decayDurationAddress:
        setADSRDecayDurationSeconds(value);
        break;
    case sustainLevelAddress:
        setADSRSustainFraction(value);
        break;
    case releaseHoldDurationAddress:
        setADSRReleaseHoldDurationSeconds(value);
        break;
    case releaseDurationAddress:
        setADSRReleaseDurationSeconds(value);
        break;
    case filterAttackDurationAddress:
        setFilterAttackDurationSeconds(value);
        break;
    case filterDecayDurationAddress:
        setFilterDecayDurationSeconds(value);
        break;
    case filterSustainLevelAddress:
        setFilterSustainFraction(value);
        break;
    case filterReleaseDurationAddress:
        setFilterReleaseDurationSeconds(value);
        break;
    case filterEnableAddress:
        isFilterEnabled = flag;
        break;
    case restartVoiceLFOAddress:
        restartVoiceLFO = flag;
        break;
    case pitchAttackDurationAddress:
        setPitchAttackDurationSeconds(value);
        break;
    case pitchDecayDurationAddress:
        setPitchDecayDurationSeconds(value);
        break;
    case pitchSustainLevelAddress:
        setPitchSustainFraction(value);
        break;
    case pitchReleaseDurationAddress:
        setPitchReleaseDurationSeconds(value);
        break;
    case loopThruReleaseAddress:
        loopThruRelease = flag;
        break;
    case monophonicAddress:
        isMonophonic = flag;
        break;
    case legatoAddress:
        isLegato = flag;
        break;
    case keyTrackingAddress:
        keyTracking = value;
        break;
    case filterEnvelopeVelocityScalingAddress:
        filterEnvelopeVelocityScaling = value;
        break;
    case rampDurationAddress:
        rampDurationSeconds_ = value;
        applyRampDurations();
        break;
    default:
        break;
    }
}

void TSSamplerDSP::applyRampDurations() {
    const float wholeRate = static_cast<float>(std::trunc(DSPKernel::sampleRate()));
    const auto samples = static_cast<int64_t>(wholeRate * rampDurationSeconds_);
    for (auto& ramp : ramps_)
        ramp.setDurationInSamples(samples);
}

float TSSamplerDSP::getParameter(uint64_t address) {
    const int ramp = rampIndex(address);
    if (ramp >= 0) {
        const float target = ramps_[static_cast<size_t>(ramp)].target();
        if (address == filterResonanceAddress) return static_cast<float>(-20.0 * std::log10(target));
        return target;
    }
    if (address > rampDurationAddress) return 0.0f;
    std::lock_guard lock(controlMutex_);
    const float value = settings_[address];
    switch (address) {
    case filterEnableAddress:
    case restartVoiceLFOAddress:
    case loopThruReleaseAddress:
    case monophonicAddress:
    case legatoAddress:
        return value > 0.5f ? 1.0f : 0.0f;
    default:
        return value;
    }
}

void TSSamplerDSP::advanceRamps(int64_t sampleTime) {
    for (auto& ramp : ramps_)
        ramp.advanceTo(sampleTime);
    masterVolume = ramps_[0].value();
    pitchOffset = ramps_[1].value();
    vibratoDepth = ramps_[2].value();
    vibratoFrequency = ramps_[3].value();
    voiceVibratoDepth = ramps_[4].value();
    voiceVibratoFrequency = ramps_[5].value();
    cutoffMultiple = ramps_[6].value();
    filterEnvelopeStrength = ramps_[7].value();
    linearResonance = ramps_[8].value();
    pitchADSRSemitones = ramps_[9].value();
    glideRate = ramps_[10].value();
}

void TSSamplerDSP::process(uint32_t frameCount, int32_t bufferOffset) {
    if (!isInitialized() || !outputBuffers_ || outputBufferCount_ < 2) return;
    drainCommands();
    for (uint32_t offset = 0; offset < frameCount; offset += chunkSize) {
        advanceRamps(now_ + bufferOffset + offset);
        float* left = outputBuffers_[0] + bufferOffset + offset;
        float* right = outputBuffers_[1] + bufferOffset + offset;
        render(2, std::min(chunkSize, frameCount - offset), left, right);
    }
    retireUnusedSampleSets();
    publishVoices();
}

bool TSSamplerDSP::submitSampleData(SampleDataDescriptor& descriptor) {
    std::lock_guard lock(loadingMutex_);
    return loadSampleData(descriptor);
}

bool TSSamplerDSP::submitCompressedSampleFile(const SampleFileDescriptor& descriptor) {
    std::lock_guard lock(loadingMutex_);
    return loadCompressedSampleFile(descriptor);
}

void TSSamplerDSP::publishSampleSet(std::unique_ptr<SampleSet> set) {
    SamplerCommand command;
    command.kind = SamplerCommand::Kind::installSampleSet;
    command.sampleSet = set.release();
    perform(command);
}

void TSSamplerDSP::submitUnloadAllSamples() {
    std::unique_ptr<SampleSet> empty;
    {
        std::lock_guard lock(loadingMutex_);
        empty = releaseAllSamples();
    }
    publishSampleSet(std::move(empty));
}

void TSSamplerDSP::submitNoteFrequency(int noteNumber, float frequency) {
    if (noteNumber < 0 || noteNumber > 127 || !std::isfinite(frequency) || !(frequency > 0.0f)) return;
    {
        std::lock_guard lock(loadingMutex_);
        setLoadingNoteFrequency(noteNumber, frequency);
    }
    SamplerCommand command;
    command.kind = SamplerCommand::Kind::setNoteFrequency;
    command.note = static_cast<uint8_t>(noteNumber);
    command.value = frequency;
    perform(command);
}

void TSSamplerDSP::submitSimpleKeyMap() {
    std::unique_ptr<SampleSet> set;
    {
        std::lock_guard lock(loadingMutex_);
        set = makeSimpleKeyMap();
    }
    publishSampleSet(std::move(set));
}

void TSSamplerDSP::submitKeyMap() {
    std::unique_ptr<SampleSet> set;
    {
        std::lock_guard lock(loadingMutex_);
        set = makeKeyMap();
    }
    publishSampleSet(std::move(set));
}

void TSSamplerDSP::submitLoopThruRelease(bool value) {
    SamplerCommand command;
    command.kind = SamplerCommand::Kind::setLoopThruRelease;
    command.flag = value;
    perform(command);
}

void TSSamplerDSP::submitPlayNote(uint8_t noteNumber, uint8_t velocity) {
    SamplerCommand command;
    command.kind = SamplerCommand::Kind::playNote;
    command.note = noteNumber;
    command.velocity = velocity;
    perform(command);
}

void TSSamplerDSP::submitStopNote(uint8_t noteNumber, bool immediate) {
    SamplerCommand command;
    command.kind = SamplerCommand::Kind::stopNote;
    command.note = noteNumber;
    command.flag = immediate;
    perform(command);
}

void TSSamplerDSP::submitSustainPedal(bool down) {
    SamplerCommand command;
    command.kind = SamplerCommand::Kind::sustainPedal;
    command.flag = down;
    perform(command);
}

void TSSamplerDSP::submitStopAllVoices() {
    SamplerCommand command;
    command.kind = SamplerCommand::Kind::stopAllVoices;
    const uint64_t ticket = perform(command);
    // Never wait forever: the render thread may be stopped or gone.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(stopAllVoicesTimeoutMilliseconds);
    while (isInitialized() && stopTicketDone_.load(std::memory_order_acquire) < ticket) {
        if (std::chrono::steady_clock::now() >= deadline) {
            audio::log("Stopping all voices timed out: the engine is not rendering");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TSSamplerDSP::submitRestartVoices() {
    SamplerCommand command;
    command.kind = SamplerCommand::Kind::restartVoices;
    perform(command);
}

TSSamplerDSP* dspCreate(double, int32_t) {
    return new TSSamplerDSP();
}

void dspLoadSampleData(TSSamplerDSP* dsp, SampleDataDescriptor* descriptor) {
    if (dsp && descriptor) dsp->submitSampleData(*descriptor);
}

void dspLoadCompressedSampleFile(TSSamplerDSP* dsp, const SampleFileDescriptor* descriptor) {
    if (dsp && descriptor) dsp->submitCompressedSampleFile(*descriptor);
}

void dspUnloadAllSamples(TSSamplerDSP* dsp) {
    if (dsp) dsp->submitUnloadAllSamples();
}

void dspSetNoteFrequency(TSSamplerDSP* dsp, int32_t noteNumber, float frequency) {
    if (dsp) dsp->submitNoteFrequency(noteNumber, frequency);
}

void dspBuildSimpleKeyMap(TSSamplerDSP* dsp) {
    if (dsp) dsp->submitSimpleKeyMap();
}

void dspBuildKeyMap(TSSamplerDSP* dsp) {
    if (dsp) dsp->submitKeyMap();
}

void dspSetLoopThruRelease(TSSamplerDSP* dsp, bool value) {
    if (dsp) dsp->submitLoopThruRelease(value);
}

void dspPlayNote(TSSamplerDSP* dsp, uint8_t noteNumber, uint8_t velocity) {
    if (dsp) dsp->submitPlayNote(noteNumber, velocity);
}

void dspStopNote(TSSamplerDSP* dsp, uint8_t noteNumber, bool immediate) {
    if (dsp) dsp->submitStopNote(noteNumber, immediate);
}

void dspStopAllVoices(TSSamplerDSP* dsp) {
    if (dsp) dsp->submitStopAllVoices();
}

void dspRestartVoices(TSSamplerDSP* dsp) {
    if (dsp) dsp->submitRestartVoices();
}

void dspSustainPedal(TSSamplerDSP* dsp, bool down) {
    if (dsp) dsp->submitSustainPedal(down);
}

} // namespace tessaly
