/*
 * Turns a parsed exs instrument into buffers on a TSSampler. load reads the amplitude-envelope
 * parameters into the sampler's settings, then calls loadZones. loadZones resolves each zone
 * against its group and reads each sample file once. It bakes volume and pan into planar stereo
 * data and hands the engine one buffer per zone, or one per key for fixed-pitch zones. buildKeyMap
 * then runs, and prepare must allocate render resources before render is called. startNote,
 * stopNote and setTuning forward to the node, and stopNote skips keys marked one-shot.
 * registerExsSampler installs load as the sampler unit's instrument-file loader.
 */
#include "Players/ExsSampler.h"

#include "Sound/Engine/TSSampler.h"
#include "audio/AudioFile.h"
#include "audio/units/ExsChunks.h"
#include "audio/units/ExsSampleLocator.h"
#include "audio/units/SamplerUnit.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tessaly {

using namespace audio;

namespace {

// Amplitude-envelope time of a stored value 0-127, in seconds.
double envelopeSeconds(int value) {
    // Values outside 0–127 are clamped first. Examples: 127 gives 10 s, 64 gives 10 · (64/127)^4 ≈
    // 0.645 s, 0 gives 0 s.
    return 10.0 * std::pow(std::clamp(value, 0, 127) / 127.0, 4.0);
}

// Used only when the instrument stores no release parameter at all; a stored 0 gives 0 s instead.
constexpr double defaultReleaseSeconds = 0.1;
// Zone and group pan are stored as -100 (left) ... +100 (right).
constexpr double panRange = 100.0;

// A stored volume within the range the sampler offers for it: a damaged file must not
// make a zone a hundred decibels louder.
double volumeDb(int stored, int loudest) {
    // The floor is -96 dB; the ceiling is set by the caller: 12 for zone and master volume, 24 for
    // group volume.
    return std::clamp(stored, -96, loudest);
}

// Equal-tempered MIDI note to Hz with note 69 at 440 Hz; fractional notes are allowed, and 81
// gives 880.
double noteFrequency(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// One float vector per channel; placedData counts frames from the first channel.
struct SampleAudio {
    double sampleRate = 0;
    std::vector<std::vector<float>> channels;
};

// Planar stereo data of a zone: the sample at gain, placed by pan (equal power for a mono
// sample, balance for a stereo one).
std::vector<float> placedData(const SampleAudio& audio, double gain, double pan) {
    // Requires at least one non-empty channel; loadZones only caches audio that has one.
    const std::size_t frames = audio.channels.front().size();
    // Zone and group pan together can pass either side: beyond it, a channel stays silent.
    pan = std::clamp(pan, -1.0, 1.0);
    // For mono, the angle runs over 0…π/2 and the √2 factor keeps the centre at unity. Pan 0 gives
    // cos(π/4)·√2 = 1 on both sides, and pan -1 gives left √2 and right 0.
    const double angle = (pan + 1.0) * M_PI / 4.0;
    double leftGain = std::cos(angle) * M_SQRT2, rightGain = std::sin(angle) * M_SQRT2;
    // For stereo, balance is used instead: at pan 0.5 the right stays at 1 and the left drops to
    // 0.5.
    if (audio.channels.size() > 1) {
        leftGain = std::min(1.0, 1.0 - pan);
        rightGain = std::min(1.0, 1.0 + pan);
    }
    const auto& left = audio.channels.front();
    // A mono sample feeds both outputs from its single channel.
    const auto& right = audio.channels.size() > 1 ? audio.channels[1] : audio.channels.front();
    // Planar layout: all left frames first, then all right frames.
    std::vector<float> data(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        data[i] = float(left[i] * gain * leftGain);
        data[frames + i] = float(right[i] * gain * rightGain);
    }
    return data;
}

} // namespace

ExsSampler::ExsSampler(std::shared_ptr<tessaly::TSSampler> node) : node_(std::move(node)) {}

ExsSampler::~ExsSampler() = default;

std::unique_ptr<ExsSampler> ExsSampler::load(const std::string& path, const std::string& documentsPath,
                                             foundation::Error* error) {
    // When read fails it returns null, and the error it set is passed back to the caller.
    const auto instrument = ExsInstrument::read(path, error);
    if (!instrument) return nullptr;

    const double attack = envelopeSeconds(instrument->parameter(ExsInstrument::ampAttack, 0));
    const double decay = envelopeSeconds(instrument->parameter(ExsInstrument::ampDecay, 0));
    // A missing sustain defaults to full level (127 gives 1.0), whereas a missing attack or decay
    // defaults to 0 s.
    const double sustain = std::clamp(instrument->parameter(ExsInstrument::ampSustain, 127), 0, 127) / 127.0;
    const auto release = instrument->parameters.count(ExsInstrument::ampRelease)
                             ? envelopeSeconds(instrument->parameter(ExsInstrument::ampRelease, 0))
                             : defaultReleaseSeconds;
    auto node = std::make_shared<tessaly::TSSampler>(tessaly::TSSamplerSettings{.attackDuration = attack,
                                                                                .decayDuration = decay,
                                                                                .sustainLevel = sustain,
                                                                                .releaseDuration = release});
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<ExsSampler> sampler(new ExsSampler(std::move(node)));
    // Zero buffers means no zone had a readable sample; the partly built sampler is then
    // discarded.
    if (sampler->loadZones(*instrument, path, documentsPath) == 0) {
        if (error)
            *error = foundation::Error{exsSamplerErrorDomain,
                                       exsNoReadableSampleCode,
                                       {},
                                       "No sample of the EXS instrument " + path + " could be read."};
        return nullptr;
    }
    // Runs once, after every buffer is in, so the key map covers all zones.
    sampler->node_->buildKeyMap();
    return sampler;
}

int ExsSampler::loadZones(const ExsInstrument& instrument, const std::string& path,
                          const std::string& documentsPath) {
    // Coarse tune, fine tune in cents, and transpose are summed into one semitone shift. Example:
    // coarse 1, fine 50 and transpose -12 give -10.5.
    const double masterDb = volumeDb(instrument.parameter(ExsInstrument::masterVolume, 0), 12);
    const double instrumentTune = instrument.parameter(ExsInstrument::coarseTune, 0) +
                                  instrument.parameter(ExsInstrument::fineTune, 0) / 100.0 +
                                  instrument.parameter(ExsInstrument::transpose, 0);
    // An empty optional records a sample that failed to load, so later zones using it skip it
    // without reading it again.
    std::map<int, std::optional<SampleAudio>> audioBySample;
    // Keys that some zone releases normally: never one-shot, whatever other zones say.
    std::array<bool, 128> releasedKey{};

    for (const ExsZone& zone : instrument.zones) {
        if (zone.sampleIndex < 0) continue;
        const ExsGroup group =
            zone.groupIndex >= 0 ? instrument.groups[std::size_t(zone.groupIndex)] : ExsGroup{};
        if (group.releaseTrigger) continue; // only note-on zones are played
        // Zone and group ranges are intersected: zone keys 40–70 in a group with keys 60–90 give
        // 60–70. An empty intersection skips the zone.
        const int keyLow = std::max(zone.keyLow, group.keyLow),
                  keyHigh = std::min(zone.keyHigh, group.keyHigh);
        const int velocityLow = std::max(zone.velocityLow, group.velocityLow);
        const int velocityHigh = std::min(zone.velocityHigh, group.velocityHigh);
        if (keyLow > keyHigh || velocityLow > velocityHigh) continue;

        auto [cached, isNew] = audioBySample.try_emplace(zone.sampleIndex);
        if (isNew) {
            const auto& sample = instrument.samples[std::size_t(zone.sampleIndex)];
            const auto located = locateExsSample(sample, path, documentsPath);
            const auto file = located ? AudioFile::open(*located) : nullptr;
            auto channels = file ? file->readChannels() : std::nullopt;
            // Audio is cached only when it has a non-empty first channel whose frame count fits in
            // int32, as sampleCount requires.
            if (channels && !channels->empty() && !channels->front().empty() &&
                channels->front().size() <= std::size_t(INT32_MAX))
                cached->second = SampleAudio{file->sampleRate(), std::move(*channels)};
        }
        if (!cached->second) continue;
        const SampleAudio& audio = *cached->second;
        // releasedKey never goes back to false, so once any normal zone covers a key, that key is
        // not one-shot whatever the order of the zones.
        for (int key = keyLow; key <= keyHigh; ++key) {
            if (!zone.oneShot) releasedKey[std::size_t(key)] = true;
            oneShotKey_[std::size_t(key)] = !releasedKey[std::size_t(key)];
        }
        // The frame count cannot be truncated here, because the cache only holds samples of up to
        // INT32_MAX frames.
        const auto frames = uint32_t(audio.channels.front().size());

        // The decibel values are summed and turned into a linear gain. Example: zone -6, group 0
        // and master 0 give 10^(-6/20) ≈ 0.50.
        const double gain =
            std::pow(10.0, (volumeDb(zone.volume, 12) + volumeDb(group.volume, 24) + masterDb) / 20.0);
        // Zone and group pans are summed and scaled to ±1 before placedData clamps them; 60 + 60
        // gives 1.2, which becomes hard right.
        const std::vector<float> data = placedData(audio, gain, (zone.pan + group.pan) / panRange);
        const double shift = zone.coarseTune + zone.fineTune / 100.0 + instrumentTune;

        tessaly::TSSampleDescriptor descriptor;
        descriptor.minimumVelocity = velocityLow;
        descriptor.maximumVelocity = velocityHigh;
        // The start is clamped into the sample. An end of 0 means play to the last frame; any
        // other end is kept between start + 1 and the frame count. Example: 1000 frames, start
        // 2000, end 0 give start 999 and end 1000, so startPoint and endPoint are both 999.
        const uint32_t start = std::min(zone.sampleStart, frames - 1);
        const uint32_t end = zone.sampleEnd == 0 ? frames : std::clamp(zone.sampleEnd, start + 1, frames);
        descriptor.startPoint = float(start);
        descriptor.endPoint = float(end - 1);
        // Loop points of 1 or less would read as fractions: such loops are too short to keep.
        const uint32_t loopStart = std::clamp(zone.loopStart, start, end - 1);
        const uint32_t loopEnd = std::clamp(zone.loopEnd, start, end);
        // A loop needs more than one frame between its clamped points and an inclusive end above
        // 1. Example: loop 0–2 passes the first test but fails the second, since loopEnd - 1 is 1.
        descriptor.isLooping = zone.loopOn && loopEnd > loopStart + 1 && loopEnd - 1 > 1;
        if (descriptor.isLooping) {
            descriptor.loopStartPoint = loopStart <= 1 ? 0.0f : float(loopStart);
            descriptor.loopEndPoint = float(loopEnd - 1);
        }

        tessaly::SampleDataDescriptor buffer;
        // data is a local vector that is destroyed at the end of this zone's iteration, so it must
        // be in place before the load calls below.
        buffer.sampleRate = float(audio.sampleRate);
        buffer.isInterleaved = false;
        buffer.channelCount = 2;
        buffer.sampleCount = int32_t(frames);
        buffer.data = data.data();
        // A tracked zone spans its key range from its root; a fixed-pitch zone plays its root
        // pitch on every key, one buffer per key, all over the frames of the first.
        const int lastKey = zone.pitchTracking ? keyLow : keyHigh;
        for (int key = keyLow; key <= lastKey; ++key) {
            const double sounding = zone.pitchTracking ? zone.rootKey : key;
            descriptor.noteNumber = zone.pitchTracking ? zone.rootKey : key;
            // Dividing by 2^(shift/12) stores the pitch as if it sat shift semitones lower.
            // Example: root 60 with shift +12 stores 130.8 Hz instead of 261.6 Hz.
            descriptor.noteFrequency = float(noteFrequency(sounding) / std::pow(2.0, shift / 12.0));
            descriptor.minimumNoteNumber = zone.pitchTracking ? keyLow : key;
            descriptor.maximumNoteNumber = zone.pitchTracking ? keyHigh : key;
            // Only the first key loads data. Later fixed-pitch keys reuse the last loaded buffer
            // with their own descriptor, and each one still counts in bufferCount_.
            if (key == keyLow) {
                buffer.sampleDescriptor = descriptor;
                node_->loadRawSampleData(buffer);
            } else {
                node_->shareLastSampleData(descriptor);
            }
            ++bufferCount_;
        }
    }
    return bufferCount_;
}

int64_t ExsSampler::loadedSampleValueCount() const {
    return node_->loadedSampleValueCount();
}

// Resources are released and allocated again on every call, so a new sample rate or block size
// takes effect; the channel count is always 2.
bool ExsSampler::prepare(double sampleRate, int maximumFramesToRender) {
    if (node_->renderResourcesAllocated()) node_->deallocateRenderResources();
    return node_->allocateRenderResources(sampleRate, 2, maximumFramesToRender);
}

void ExsSampler::startNote(int note, int velocity) {
    node_->play(uint8_t(note), uint8_t(velocity));
}

void ExsSampler::stopNote(int note) {
    // Keys flagged one-shot get no stop, so their sample keeps playing after the note-off.
    if (!oneShotKey_[std::size_t(note)]) node_->stop(uint8_t(note));
}

void ExsSampler::setTuning(double cents) {
    // Cents are turned into semitones for the node's pitch bend: 50 cents gives 0.5.
    node_->set_pitchBend(cents / 100.0);
}

void ExsSampler::render(float* left, float* right, int frameCount) {
    float* channels[] = {left, right};
    node_->render(RenderBuffers{channels, 2, frameCount});
}

void registerExsSampler() {
    // Installs a loader that builds an ExsSampler; calling this again installs an equivalent
    // loader.
    SamplerUnit::setInstrumentFileLoader(
        [](const std::string& path, const std::string& documentsPath, foundation::Error* error) {
            return std::unique_ptr<SamplerUnitSource>(ExsSampler::load(path, documentsPath, error));
        });
}

} // namespace tessaly
