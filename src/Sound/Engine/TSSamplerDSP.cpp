/*
 * Implements the sampler kernel as a core shared by the control thread and the render thread.
 * Control calls become SamplerCommands through perform. A command is queued for the render thread,
 * or it is applied at once by taking the core through coreOwner_ when the kernel is not
 * initialized, the queue is full or all voices must stop. process and skipSilence take the core
 * only when it is free, and process drains the queue first, so commands apply in the order they
 * were performed. Sample loading works under loadingMutex_ and reaches the playing core only as a
 * sample set carried by a command.
 */
#include "Sound/Engine/TSSamplerDSP.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace tessaly {

namespace {
using Kind = TSSamplerParameterInfo::Kind;

// The ramp of each address, -1 for addresses without one.
constexpr std::array<int, tsSamplerParameterCount> rampIndices = [] {
    // Ramped rows get consecutive indices in table order: rows that are ramped, not ramped, then
    // ramped give 0, -1, 1.
    std::array<int, tsSamplerParameterCount> indices{};
    int next = 0;
    for (const auto& info : tsSamplerParameters)
        indices[info.address] = info.kind == Kind::ramped ? next++ : -1;
    return indices;
}();

// The core's field of each ramp, in ramp order.
constexpr std::array<float TSCoreSampler::*, tsSamplerRampCount> rampFields = [] {
    // This is the inverse of rampIndices: slot i holds the core field that ramp i writes in
    // advanceRamps.
    std::array<float TSCoreSampler::*, tsSamplerRampCount> fields{};
    for (const auto& info : tsSamplerParameters) {
        if (rampIndices[info.address] >= 0)
            fields[static_cast<size_t>(rampIndices[info.address])] = info.field;
    }
    return fields;
}();

// The chunks a pass of frameCount frames takes, the last one possibly short.
int chunksOf(uint32_t frameCount) {
    // Rounds up: with a chunk size of 16, 40 frames take 3 chunks, and 0 frames take none.
    return static_cast<int>((frameCount + TSSamplerDSP::chunkSize - 1) / TSSamplerDSP::chunkSize);
}

int rampIndex(uint64_t address) {
    // Addresses past the table have no ramp, rampDuration's included.
    return address < rampIndices.size() ? rampIndices[address] : -1;
}

float clampToRange(uint64_t address, float value) {
    // rampDuration has no table row, so it is checked first; every other address must be a row.
    if (address == rampDurationAddress) return std::clamp(value, 0.0f, maximumRampDuration);
    const auto& info = tsSamplerParameters[address];
    return std::clamp(value, info.minValue, info.maxValue);
}

// The value a ramp takes for a parameter: resonance moves as a linear factor.
float rampValue(uint64_t address, float value) {
    // Converts decibels to a linear factor, 10^(-v/20): 20 gives 0.1 and -20 gives 10.
    // getParameter inverts this.
    if (address == filterResonanceAddress) return static_cast<float>(std::pow(10.0, value * -0.05));
    return value;
}

// The value the ramp of the i-th ramped row starts at: the tree's initial value.
// The pitch-envelope depth starts at 0 with it: a kernel used without the tree
// must not bend every note.
float rampInitialValue(size_t ramp) {
    for (const auto& info : tsSamplerParameters) {
        if (rampIndices[info.address] == static_cast<int>(ramp))
            return rampValue(info.address, info.initialValue);
    }
    // Reached only for an index that no ramped row has.
    return 0.0f;
}

template <size_t... Ramp>
std::array<audio::ParameterRamp, tsSamplerRampCount> initialRamps(std::index_sequence<Ramp...>) {
    // Expands to one constructor call per ramp index, so each ramp is built at its own start
    // value.
    return {{audio::ParameterRamp(rampInitialValue(Ramp))...}};
}
} // namespace

TSSamplerDSP::TSSamplerDSP() : ramps_(initialRamps(std::make_index_sequence<tsSamplerRampCount>())) {
    // settings_ starts from the core's own values for rows that do not ramp. Ramped rows read back
    // from their ramps instead.
    for (const auto& info : tsSamplerParameters) {
        switch (info.kind) {
        case Kind::ramped:
            break;
        case Kind::envelope:
            settings_[info.address] = (this->*info.getEnvelope)();
            break;
        case Kind::flag:
            settings_[info.address] = this->*info.flag ? 1.0f : 0.0f;
            break;
        case Kind::factor:
            settings_[info.address] = this->*info.field;
            break;
        }
    }
}

TSSamplerDSP::~TSSamplerDSP() {
    // Queued commands are dropped without being applied, and their sample sets are deleted here.
    while (auto command = commands_.pop())
        delete command->sampleSet;
}

void TSSamplerDSP::init(int32_t channelCount, double sampleRate) {
    std::lock_guard lock(controlMutex_);
    // Commands queued before this point apply to the core before it is reinitialized.
    drainCommands();
    TSCoreSampler::init(sampleRate);
    DSPKernel::init(channelCount, sampleRate);
    // Ramp lengths are counted in samples, so they are recomputed for the new rate.
    applyRampDurations();
    publishVoices();
}

void TSSamplerDSP::deinit() {
    std::lock_guard lock(controlMutex_);
    // After this call the kernel is no longer initialized, so perform applies every later command
    // at once.
    DSPKernel::deinit();
    // Rendering has stopped: what it did not take yet applies here.
    drainCommands();
    retireUnusedSampleSets();
    publishVoices();
    freeRetiredSampleSets();
}

// Without initialization, no render pass will drain the queue.
bool TSSamplerDSP::mustApplyAtOnce(const SamplerCommand& command) const {
    // A stop of all voices returns with every voice free, rendering or not.
    return !isInitialized() || command.kind == SamplerCommand::Kind::stopAllVoices;
}

void TSSamplerDSP::perform(SamplerCommand command) {
    {
        std::lock_guard lock(controlMutex_);
        // A full queue also falls back to applying on this thread, so the command still takes
        // effect.
        if (mustApplyAtOnce(command) || !commands_.push(command)) applyHoldingTheCore(command);
        // The read-back is recorded under the same lock as the apply or push, so read-backs follow
        // the order in which the commands take effect.
        recordReadBack(command);
    }
    // Runs outside the lock, on the calling thread. process only retires sets and never frees
    // them.
    freeRetiredSampleSets();
}

// Takes the core from the render thread (which holds it for one pass at most),
// applies what waits in the queue and then the command, and hands it back.
void TSSamplerDSP::applyHoldingTheCore(const SamplerCommand& command) {
    auto expected = CoreOwner::none;
    // Spins with a yield until the render thread lets go. On failure compare_exchange_weak
    // overwrites expected, so it is reset each time. The acquire here pairs with the release store
    // that ends process.
    while (!coreOwner_.compare_exchange_weak(expected, CoreOwner::controlThread, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
        expected = CoreOwner::none;
        std::this_thread::yield();
    }
    // Queued commands go first, so this one applies after everything performed before it.
    drainCommands();
    apply(command);
    retireUnusedSampleSets();
    publishVoices();
    coreOwner_.store(CoreOwner::none, std::memory_order_release);
}

// What getParameter reads back, kept under the lock of the hand-over so that it
// follows the order in which the commands apply.
void TSSamplerDSP::recordReadBack(const SamplerCommand& command) {
    if (command.kind == SamplerCommand::Kind::setLoopThruRelease) {
        settings_[loopThruReleaseAddress] = command.flag ? 1.0f : 0.0f;
        return;
    }
    if (command.kind != SamplerCommand::Kind::setParameter) return;
    // settings_ takes every value, but ramped rows read back from their ramps. A value sent
    // without immediate shows only once the render thread applies it.
    settings_[command.address] = command.value;
    const int ramp = rampIndex(command.address);
    // An immediate value reads back at once, before the render thread takes it.
    if (ramp >= 0 && command.flag) {
        ramps_[static_cast<size_t>(ramp)].reportTarget(rampValue(command.address, command.value));
    }
}

void TSSamplerDSP::publishVoices() {
    activeVoices_.store(soundingVoiceCount(), std::memory_order_release);
}

void TSSamplerDSP::drainCommands() {
    while (auto command = commands_.pop())
        apply(*command);
}

void TSSamplerDSP::apply(const SamplerCommand& command) {
    using CommandKind = SamplerCommand::Kind;
    switch (command.kind) {
    case CommandKind::setParameter:
        applyParameter(command.address, command.value, command.flag);
        break;
    case CommandKind::playNote:
        playNote(command.note, command.velocity);
        break;
    case CommandKind::stopNote:
        stopNote(command.note, command.flag);
        break;
    case CommandKind::sustainPedal:
        sustainPedal(command.flag);
        break;
    case CommandKind::stopAllVoices:
        stopAllVoices();
        break;
    case CommandKind::restartVoices:
        restartVoices();
        break;
    case CommandKind::installSampleSet:
        installSampleSet(command.sampleSet);
        break;
    case CommandKind::setNoteFrequency:
        // This changes the playing core. publishNoteFrequency has already set the loading side
        // under loadingMutex_.
        setPlayingNoteFrequency(command.note, command.value);
        break;
    case CommandKind::setLoopThruRelease:
        loopThruRelease = command.flag;
        break;
    }
}

void TSSamplerDSP::setParameter(uint64_t address, float value, bool immediate) {
    // NaN is dropped here, because clamping would keep it. Addresses past rampDuration are
    // ignored.
    if (address > rampDurationAddress || std::isnan(value)) return;
    perform(SamplerCommand::parameter(address, clampToRange(address, value), immediate));
}

void TSSamplerDSP::applyParameter(uint64_t address, float value, bool immediate) {
    if (address == rampDurationAddress) {
        // All ramps share this one duration.
        rampDurationSeconds_ = value;
        applyRampDurations();
        return;
    }
    const auto& info = tsSamplerParameters[address];
    switch (info.kind) {
    case Kind::ramped:
        ramps_[static_cast<size_t>(rampIndices[address])].setTarget(rampValue(address, value), immediate);
        // Re-enables advanceRamps, which skips its work while every ramp is settled.
        rampsAtTargetFrom_ = notAtTarget;
        break;
    case Kind::envelope:
        (this->*info.setEnvelope)(value);
        break;
    case Kind::flag:
        // Anything above 0.5 counts as on, which matches flag values of 0 and 1.
        this->*info.flag = value > 0.5f;
        break;
    case Kind::factor:
        this->*info.field = value;
        break;
    }
}

void TSSamplerDSP::applyRampDurations() {
    // The rate is truncated to whole samples: 44100.5 Hz and 0.02 s give 882 samples.
    const float wholeRate = static_cast<float>(std::trunc(DSPKernel::sampleRate()));
    const auto samples = static_cast<int64_t>(wholeRate * rampDurationSeconds_);
    for (auto& ramp : ramps_)
        ramp.setDurationInSamples(samples);
    rampsAtTargetFrom_ = notAtTarget;
}

float TSSamplerDSP::getParameter(uint64_t address) {
    if (address > rampDurationAddress) return 0.0f;
    const int ramp = rampIndex(address);
    // Ramped rows read back the ramp's target, not the value it has reached, and without taking
    // the lock.
    if (ramp >= 0) {
        const float target = ramps_[static_cast<size_t>(ramp)].target();
        if (address == filterResonanceAddress) return static_cast<float>(-20.0 * std::log10(target));
        return target;
    }
    std::lock_guard lock(controlMutex_);
    const float value = settings_[address];
    // rampDuration has no table row, so it is excluded before the row is read.
    if (address != rampDurationAddress && tsSamplerParameters[address].kind == Kind::flag)
        return value > 0.5f ? 1.0f : 0.0f;
    return value;
}

void TSSamplerDSP::advanceRamps(int64_t sampleTime) {
    // Ramps at their targets would give the fields the values they hold already.
    if (sampleTime >= rampsAtTargetFrom_) return;
    bool allAtTarget = true;
    for (size_t ramp = 0; ramp < ramps_.size(); ++ramp) {
        auto& smoothed = ramps_[ramp];
        smoothed.advanceTo(sampleTime);
        this->*rampFields[ramp] = smoothed.value();
        allAtTarget = allAtTarget && smoothed.isAtTarget();
    }
    // If every ramp settled at sample 1000, later calls for 1000 or beyond return at once until a
    // new target or duration resets it.
    rampsAtTargetFrom_ = allAtTarget ? sampleTime : notAtTarget;
}

void TSSamplerDSP::process(uint32_t frameCount, int32_t bufferOffset) {
    // Fewer than two output buffers leaves no stereo pair to render into.
    if (!isInitialized() || !outputBuffers_ || outputBufferCount_ < 2) return;
    // A single strong exchange is tried; if it fails, the pass returns without waiting.
    auto expected = CoreOwner::none;
    // The control side is changing the core itself: this pass stays silent rather than wait.
    if (!coreOwner_.compare_exchange_strong(expected, CoreOwner::renderThread, std::memory_order_acquire,
                                            std::memory_order_relaxed))
        return;
    drainCommands();
    // bufferOffset shifts the pass's sample time, so settling is judged at the first frame
    // actually rendered.
    if (rendersNoVoice() && now_ + bufferOffset >= rampsAtTargetFrom_) {
        // Nothing sounds and the ramps hold: the chunks only move the vibrato on, all at once.
        advanceWithoutVoices(chunksOf(frameCount));
    } else {
        // The chunks of a run take the ramps' values at their own start; the voices then
        // render the run one after another.
        constexpr uint32_t runFrames = chunkSize * maxChunksPerRun;
        std::array<VoiceChunkParameters, maxChunksPerRun> chunks;
        // If runFrames were 64 and frameCount 150, runs would start at 0, 64 and 128, and the last
        // would be 22 frames long.
        for (uint32_t run = 0; run < frameCount; run += runFrames) {
            const uint32_t frames = std::min(runFrames, frameCount - run);
            int chunkCount = 0;
            for (uint32_t offset = 0; offset < frames; offset += chunkSize) {
                // Ramps are sampled once per chunk, at the chunk's start, so a parameter holds one
                // value within a chunk.
                advanceRamps(now_ + bufferOffset + run + offset);
                const auto length = static_cast<int>(std::min(chunkSize, frames - offset));
                // Once no voice renders, a chunk is only advanced and is not collected for
                // rendering.
                if (rendersNoVoice())
                    advanceWithoutVoices(1);
                else
                    chunks[static_cast<size_t>(chunkCount++)] = beginChunk(length);
            }
            // The collected chunks are rendered at this run's place in both outputs.
            if (chunkCount > 0)
                renderChunks(chunks.data(), chunkCount, outputBuffers_[0] + bufferOffset + run,
                             outputBuffers_[1] + bufferOffset + run);
        }
    }
    // Sets no longer in use are only retired here; perform and deinit free them on the control
    // side.
    retireUnusedSampleSets();
    publishVoices();
    // This release store lets the acquire in applyHoldingTheCore see this pass's changes.
    coreOwner_.store(CoreOwner::none, std::memory_order_release);
}

bool TSSamplerDSP::skipSilence(int64_t sampleTime, uint32_t frameCount) {
    // A false result means nothing was skipped.
    if (!isInitialized()) return false;
    auto expected = CoreOwner::none;
    if (!coreOwner_.compare_exchange_strong(expected, CoreOwner::renderThread, std::memory_order_acquire,
                                            std::memory_order_relaxed))
        return false;
    // process() would apply nothing, take its no-voice branch, retire nothing and publish the
    // count it published last (no voice has sounded since).
    const bool settled =
        commands_.empty() && rendersNoVoice() && sampleTime >= rampsAtTargetFrom_ && !data->replacedSets;
    // The advance is the same as in process's no-voice branch, without the drain, retire and
    // publish.
    if (settled) advanceWithoutVoices(chunksOf(frameCount));
    coreOwner_.store(CoreOwner::none, std::memory_order_release);
    return settled;
}

bool TSSamplerDSP::loadSample(SampleDataDescriptor& descriptor) {
    // loadingMutex_ guards only the loading state, so a load never holds controlMutex_ and
    // commands keep flowing meanwhile.
    std::lock_guard lock(loadingMutex_);
    return loadSampleData(descriptor);
}

bool TSSamplerDSP::loadCompressedSample(const SampleFileDescriptor& descriptor) {
    std::lock_guard lock(loadingMutex_);
    return loadCompressedSampleFile(descriptor);
}

bool TSSamplerDSP::shareLastSample(const TSSampleDescriptor& descriptor) {
    std::lock_guard lock(loadingMutex_);
    return shareLastSampleData(descriptor);
}

int64_t TSSamplerDSP::loadedSampleValueCount() {
    std::lock_guard lock(loadingMutex_);
    return countLoadedSampleValues();
}

void TSSamplerDSP::publishSampleSet(std::unique_ptr<SampleSet> set) {
    // Ownership passes into the command, and the destructor deletes the set if the command is
    // still queued.
    perform(SamplerCommand::installSampleSet(set.release()));
}

void TSSamplerDSP::publishUnloadedSamples() {
    std::unique_ptr<SampleSet> empty;
    {
        std::lock_guard lock(loadingMutex_);
        // The loading lock is released before perform takes the control lock, so this method never
        // holds both at once.
        empty = releaseAllSamples();
    }
    publishSampleSet(std::move(empty));
}

void TSSamplerDSP::publishNoteFrequency(int noteNumber, float frequency) {
    // Only note numbers 0 to 127 and finite positive frequencies pass. 0 Hz, negative values,
    // infinity and NaN are dropped.
    if (noteNumber < 0 || noteNumber > 127 || !std::isfinite(frequency) || !(frequency > 0.0f)) return;
    {
        std::lock_guard lock(loadingMutex_);
        // The loading side is set under its own lock; the command then carries the same frequency
        // to the playing core.
        setLoadingNoteFrequency(noteNumber, frequency);
    }
    perform(SamplerCommand::noteFrequency(static_cast<uint8_t>(noteNumber), frequency));
}

void TSSamplerDSP::publishSimpleKeyMap() {
    std::unique_ptr<SampleSet> set;
    {
        std::lock_guard lock(loadingMutex_);
        set = makeSimpleKeyMap();
    }
    publishSampleSet(std::move(set));
}

void TSSamplerDSP::publishKeyMap() {
    std::unique_ptr<SampleSet> set;
    {
        std::lock_guard lock(loadingMutex_);
        set = makeKeyMap();
    }
    publishSampleSet(std::move(set));
}

// Both arguments are unused; the rate and channel count arrive in init.
TSSamplerDSP* dspCreate(double, int32_t) {
    return new TSSamplerDSP();
}

void dspLoadSampleData(TSSamplerDSP* dsp, SampleDataDescriptor* descriptor) {
    // A null kernel or descriptor makes this do nothing, and each wrapper below checks the kernel
    // the same way.
    if (dsp && descriptor) dsp->loadSample(*descriptor);
}

void dspLoadCompressedSampleFile(TSSamplerDSP* dsp, const SampleFileDescriptor* descriptor) {
    if (dsp && descriptor) dsp->loadCompressedSample(*descriptor);
}

void dspUnloadAllSamples(TSSamplerDSP* dsp) {
    if (dsp) dsp->publishUnloadedSamples();
}

void dspSetNoteFrequency(TSSamplerDSP* dsp, int32_t noteNumber, float frequency) {
    if (dsp) dsp->publishNoteFrequency(noteNumber, frequency);
}

void dspBuildSimpleKeyMap(TSSamplerDSP* dsp) {
    if (dsp) dsp->publishSimpleKeyMap();
}

void dspBuildKeyMap(TSSamplerDSP* dsp) {
    if (dsp) dsp->publishKeyMap();
}

void dspSetLoopThruRelease(TSSamplerDSP* dsp, bool value) {
    if (dsp) dsp->perform(SamplerCommand::loopThruRelease(value));
}

void dspPlayNote(TSSamplerDSP* dsp, uint8_t noteNumber, uint8_t velocity) {
    if (dsp) dsp->perform(SamplerCommand::playNote(noteNumber, velocity));
}

void dspStopNote(TSSamplerDSP* dsp, uint8_t noteNumber, bool immediate) {
    if (dsp) dsp->perform(SamplerCommand::stopNote(noteNumber, immediate));
}

void dspStopAllVoices(TSSamplerDSP* dsp) {
    if (dsp) dsp->perform(SamplerCommand::stopAllVoices());
}

void dspRestartVoices(TSSamplerDSP* dsp) {
    if (dsp) dsp->perform(SamplerCommand::restartVoices());
}

void dspSustainPedal(TSSamplerDSP* dsp, bool down) {
    if (dsp) dsp->perform(SamplerCommand::sustainPedal(down));
}

} // namespace tessaly
