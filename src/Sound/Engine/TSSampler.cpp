/*
 * Builds the node in front of the sampler's audio unit. The constructor registers and instantiates
 * the unit, fetches one tree parameter per table row and pushes the starting values into the
 * kernel in a fixed order. values_ mirrors every parameter as the node last set it, and it is kept
 * even when no unit exists. setValue decides for each row whether a change goes through the tree
 * parameter or straight to the kernel. The loading, key-map, note and pedal methods forward to the
 * kernel's dsp functions and do nothing while internalAU is null.
 */
#include "Sound/Engine/TSSampler.h"

#include "Sound/Engine/TSSamplerParameters.h"
#include "audio/CallTrace.h"
#include "audio/ComponentRegistry.h"
#include "audio/Log.h"
#include "audio/ParameterRamp.h"

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace tessaly {

namespace {
using Kind = TSSamplerParameterInfo::Kind;

// The order in which the initializer pushes its values into the kernel:
// addresses in order, except the glide rate, which follows the pitch-envelope depth.
constexpr std::array<uint64_t, tsSamplerParameterCount> initialPushOrder = [] {
    std::array<uint64_t, tsSamplerParameterCount> order{};
    size_t next = 0;
    for (const auto& info : tsSamplerParameters) {
        if (info.address == glideRateAddress) continue;
        order[next++] = info.address;
        // Each address appears once as long as the pitch-envelope depth is in the table, because
        // glideRate takes the slot right after it and the array is still filled to its end.
        if (info.address == pitchADSRSemitonesAddress) order[next++] = glideRateAddress;
    }
    return order;
}();

// Any nonzero value counts as on, negative ones included: -0.3 gives 1.0.
double flagValue(double value) {
    return value != 0.0 ? 1.0 : 0.0;
}

// The macro writes each setting to its own address, so the result is in address order whatever the
// table's order. Flags are then forced to exactly 0 or 1.
std::array<double, tsSamplerParameterCount> valuesOf(const TSSamplerSettings& settings) {
    std::array<double, tsSamplerParameterCount> values{};
#define TS_SAMPLER_VALUE(property, address, ...) values[address] = static_cast<double>(settings.property);
    TS_SAMPLER_PARAMETER_TABLE(TS_SAMPLER_VALUE)
#undef TS_SAMPLER_VALUE
    for (const auto& info : tsSamplerParameters) {
        if (info.kind == Kind::flag) values[info.address] = flagValue(values[info.address]);
    }
    return values;
}
} // namespace

// This is a function-local static, so the registration and instantiation in every constructor use
// one and the same description.
const audio::ComponentDescription& TSSampler::componentDescription() {
    static const audio::ComponentDescription description{
        audio::musicDeviceComponentType, audio::fourCharCode("TSss"), audio::fourCharCode("Snrl"),
        audio::sandboxSafeComponentFlag, 0};
    return description;
}

TSSampler::TSSampler(const TSSamplerSettings& settings)
    : rampDuration_(audio::defaultRampDuration), values_(valuesOf(settings)) {
    const auto& description = componentDescription();
    audio::ComponentRegistry::registerSubclass<TSSamplerAudioUnit>(description, "Local TSSampler",
                                                                   std::numeric_limits<uint32_t>::max());
    // The internalAU check right after this call depends on the callback having run before
    // instantiate returns. If it has not run, or the unit is not a TSSamplerAudioUnit, the node
    // keeps its values but skips every kernel call.
    audio::ComponentRegistry::instantiate(
        description, 0, [this](std::shared_ptr<audio::AudioUnitBase> unit, const foundation::Error*) {
            setAudioUnit(unit);
            internalAU = std::dynamic_pointer_cast<TSSamplerAudioUnit>(unit);
        });
    if (!internalAU) return;

    const auto tree = internalAU->parameterTree();
    if (!tree) {
        audio::log("Parameter Tree Failed");
        return;
    }
    // Parameters are looked up by identifier. A row whose identifier the tree lacks leaves a null
    // entry, and setValue then skips that row.
    for (const auto& info : tsSamplerParameters)
        parameters_[info.address] = tree->valueForKey(info.identifier);
    // The values are pushed immediately, so the kernel starts at them instead of ramping toward
    // them from its own defaults.
    for (const uint64_t address : initialPushOrder) {
        internalAU->setParameterImmediately(address, static_cast<float>(values_[address]));
    }
}

void TSSampler::setValue(uint64_t address, double value) {
    // Addresses past the table are ignored here, rampDuration's included, since it has its own
    // setter.
    if (address >= values_.size()) return;
    const auto& info = tsSamplerParameters[address];
    if (info.kind == Kind::flag) value = flagValue(value);
    // Equal values are dropped. Setting the value last set, or the starting setting, sends nothing
    // to the kernel.
    if (values_[address] == value) return;
    if (internalAU) {
        // Rampable rows go through the tree parameter. The others are recorded in the unit's
        // stored properties and set directly.
        if (info.canRamp()) {
            if (const auto& parameter = parameters_[address]) parameter->setValue(static_cast<float>(value));
        } else {
            internalAU->storedProperty(address) = value;
            internalAU->setParameter(address, static_cast<float>(value));
        }
    }
    // The value is recorded even when no unit exists, so the getters still return what was set.
    values_[address] = value;
}

// Unlike setValue, there is no equality check here, so each call reaches the kernel.
void TSSampler::set_rampDuration(double value) {
    if (internalAU) {
        internalAU->storedProperty(rampDurationAddress) = value;
        internalAU->setParameter(rampDurationAddress, static_cast<float>(value));
    }
    rampDuration_ = value;
}

void TSSampler::loadSampleFile(const TSSampleDescriptor& descriptor,
                               const std::shared_ptr<audio::AudioFile>& file) {
    if (!internalAU || !file) return;
    const double rate = file->sampleRate();
    const int64_t frames = file->frameCount();
    const int channels = file->channelCount();
    // Files longer than the 32-bit sampleCount field can hold are refused, as are files with no
    // frames or no channels.
    if (frames <= 0 || frames > std::numeric_limits<int32_t>::max() || channels <= 0) {
        audio::log("Sample file has no frames or too many: " + file->path());
        return;
    }
    foundation::Error error;
    const auto channelData = file->readChannels(&error);
    // Every channel must be readable and as long as frames, so the planar copy below holds exactly
    // frames × channels floats.
    if (!channelData || channelData->size() != static_cast<size_t>(channels)) {
        audio::log("Sample file cannot be read: " + file->path());
        return;
    }
    for (const auto& channel : *channelData) {
        if (channel.size() != static_cast<size_t>(frames)) {
            audio::log("Sample file channels differ in length: " + file->path());
            return;
        }
    }
    std::vector<float> planar;
    // reserve is the only allocation. A bad_alloc becomes a log line and an early return instead
    // of escaping.
    try {
        planar.reserve(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    } catch (const std::bad_alloc&) {
        audio::log("Sample file too large to load: " + file->path());
        return;
    }
    // Channels are stored one after another, not interleaved: 2 channels of 3 frames give L0 L1 L2
    // R0 R1 R2.
    for (const auto& channel : *channelData)
        planar.insert(planar.end(), channel.begin(), channel.end());
    SampleDataDescriptor sampleData;
    sampleData.sampleDescriptor = descriptor;
    sampleData.sampleRate = static_cast<float>(rate);
    sampleData.isInterleaved = false;
    sampleData.channelCount = channels;
    sampleData.sampleCount = static_cast<int32_t>(frames);
    // planar is local, so this pointer stays valid only until this method returns. The kernel must
    // be done with it within dspLoadSampleData.
    sampleData.data = planar.data();
    dspLoadSampleData(dsp(), &sampleData);
}

// The descriptor is taken by value, so the kernel gets a pointer to this method's own copy.
void TSSampler::loadRawSampleData(SampleDataDescriptor descriptor) {
    if (internalAU) dspLoadSampleData(dsp(), &descriptor);
}

void TSSampler::shareLastSampleData(const TSSampleDescriptor& descriptor) {
    if (internalAU) dsp()->shareLastSample(descriptor);
}

int64_t TSSampler::loadedSampleValueCount() const {
    return internalAU ? dsp()->loadedSampleValueCount() : 0;
}

void TSSampler::loadCompressedSampleFile(const SampleFileDescriptor& descriptor) {
    if (internalAU) dspLoadCompressedSampleFile(dsp(), &descriptor);
}

void TSSampler::unloadAllSamples() {
    if (internalAU) dspUnloadAllSamples(dsp());
}

void TSSampler::setNoteFrequency(uint8_t noteNumber, double frequency) {
    if (internalAU) dspSetNoteFrequency(dsp(), noteNumber, static_cast<float>(frequency));
}

void TSSampler::buildSimpleKeyMap() {
    if (internalAU) dspBuildSimpleKeyMap(dsp());
}

void TSSampler::buildKeyMap() {
    if (internalAU) dspBuildKeyMap(dsp());
}

void TSSampler::setLoop(bool thruRelease) {
    if (internalAU) dspSetLoopThruRelease(dsp(), thruRelease);
}

// The channel argument is ignored. The trace string is built only when tracing is on.
void TSSampler::play(uint8_t noteNumber, uint8_t velocity, uint8_t) {
    if (audio::callTraceEnabled())
        audio::traceCall("sampler.play(" + std::to_string(noteNumber) + ", velocity " +
                         std::to_string(velocity) + ")");
    if (internalAU) dspPlayNote(dsp(), noteNumber, velocity);
}

void TSSampler::stop(uint8_t noteNumber) {
    if (audio::callTraceEnabled()) audio::traceCall("sampler.stop(" + std::to_string(noteNumber) + ")");
    // Passing false stops the note normally. silence below passes true to cut the note at once.
    if (internalAU) dspStopNote(dsp(), noteNumber, false);
}

void TSSampler::silence(uint8_t noteNumber) {
    if (internalAU) dspStopNote(dsp(), noteNumber, true);
}

void TSSampler::sustainPedal(bool pedalDown) {
    if (internalAU) dspSustainPedal(dsp(), pedalDown);
}

void TSSampler::stopAllVoices() {
    if (internalAU) dspStopAllVoices(dsp());
}

void TSSampler::restartVoices() {
    if (internalAU) dspRestartVoices(dsp());
}

} // namespace tessaly
