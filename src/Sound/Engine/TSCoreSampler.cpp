/*
 * Runs the sampler. Loaded data becomes KeyedSampleBuffers, and key maps bundle them into
 * SampleSets. An installed set replaces the current one, and the old set is retired only once no
 * sounding voice plays from it. Note, pedal and stop calls pick, start, restart and release
 * voices. render prepares each sounding voice for a chunk, reads it, filters it where filtering is
 * enabled, and adds it into the outputs, stopping voices whose envelope or sample has ended.
 * Envelope times are set in seconds but kept as step counts at one sixteenth of the sample rate.
 */
#include "Sound/Engine/TSCoreSampler.h"

#include "audio/WavPackReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace tessaly {

namespace {
// The shared vibrato LFO's table holds this many sine entries.
constexpr int lfoTableSize = 256;
// Volume of a note that a monophonic voice returns to: velocity 100.
constexpr unsigned returnVelocity = 100;

// Note 69 gives 440 Hz, 81 gives 880 Hz and 57 gives 220 Hz.
float equalTemperedFrequency(int32_t noteNumber) {
    // In float: a descriptor's note number may be any int32, and subtracting in int could overflow.
    return 440.0f * std::exp2((static_cast<float>(noteNumber) - 69.0f) / 12.0f);
}

bool isPositiveFinite(float value) {
    return std::isfinite(value) && value > 0.0f;
}

// A NaN point falls back to the low bound; std::clamp alone would pass NaN through.
float clampedPoint(float value, float low, float high) {
    if (std::isnan(value)) return low;
    return std::clamp(value, low, high);
}
} // namespace

// Every voice points at the shared envelope parameters and at the core's glideRate, so a change to
// either reaches every voice without copying.
TSCoreSampler::TSCoreSampler() : data(std::make_unique<CoreSamplerData>()) {
    for (auto& voice : data->voices) {
        voice.ampEnvelope.parameters = &data->ampEnvelopeParameters;
        voice.filterEnvelope.parameters = &data->filterEnvelopeParameters;
        voice.pitchEnvelope.parameters = &data->pitchEnvelopeParameters;
        voice.glideRate = &glideRate;
    }
    for (int note = 0; note < 128; ++note) {
        data->noteFrequencies[static_cast<size_t>(note)] = equalTemperedFrequency(note);
    }
    data->loadingNoteFrequencies = data->noteFrequencies;
    // A note that arrives before init() plays at the default rate instead of
    // reading tables that do not exist yet.
    init(sampleRate);
}

// Frees the installed set, the replaced sets still waiting and the retired ones.
TSCoreSampler::~TSCoreSampler() {
    SampleSet* current = data->sampleSet;
    data->sampleSet = nullptr;
    delete current;
    freeSets(data->replacedSets);
    data->replacedSets = nullptr;
    freeRetiredSampleSets();
}

int TSCoreSampler::init(double rate) {
    // A rate of 0, below 0 or NaN would turn every step count and increment into 0, inf or NaN.
    if (!(rate > 0.0) || !std::isfinite(rate)) return -1;
    // A bad rate returns -1 and leaves the previous rate and tables as they were.
    sampleRate = static_cast<float>(rate);
    // The envelopes and the global LFO step once per 16-frame chunk: at 48000 Hz that is 3000
    // steps per second.
    const float updateRate = sampleRate * 0.0625f;
    data->ampEnvelopeParameters.setUpdateRate(updateRate);
    data->filterEnvelopeParameters.setUpdateRate(updateRate);
    data->pitchEnvelopeParameters.setUpdateRate(updateRate);
    data->globalLFO.table.resize(lfoTableSize);
    data->globalLFO.table.fillSine(1.0f);
    data->globalLFO.init(lfoTableSize, updateRate, 5.0f);
    for (auto& voice : data->voices)
        voice.init(rate);
    // No voice is walked after init, whatever it held before.
    sounding_.clear();
    voicesRestartVoiceLFO_ = false;
    return 0;
}

bool TSCoreSampler::loadSampleData(SampleDataDescriptor& descriptor) {
    if (!isPositiveFinite(descriptor.sampleRate) ||
        !isPositiveFinite(descriptor.sampleDescriptor.noteFrequency))
        return false;
    // These checks come before allocation, so a rejected sample allocates nothing.
    if (descriptor.channelCount <= 0 || descriptor.sampleCount <= 0 || !descriptor.data) return false;

    std::shared_ptr<KeyedSampleBuffer> buffer;
    try {
        buffer = std::make_shared<KeyedSampleBuffer>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    // init caps the total number of floats, which keeps the memcpy size below within range.
    if (!buffer->init(descriptor.sampleRate, descriptor.channelCount, descriptor.sampleCount)) return false;

    const int64_t frames = descriptor.sampleCount;
    const int64_t channels = descriptor.channelCount;
    if (!descriptor.isInterleaved) {
        std::memcpy(buffer->samples.get(), descriptor.data,
                    sizeof(float) * static_cast<size_t>(frames * channels));
    } else {
        // Interleaving is undone into planar order: stereo frames L0 R0 L1 R1 become L0 L1 R0 R1,
        // because frame f of channel c moves from index f*channels+c to index c*frames+f.
        for (int64_t frame = 0; frame < frames; ++frame) {
            for (int64_t channel = 0; channel < channels; ++channel) {
                buffer->setData(channel * frames + frame, descriptor.data[frame * channels + channel]);
            }
        }
    }
    // appendBuffer may write a default loop end back into the caller's descriptor.
    return appendBuffer(std::move(buffer), descriptor.sampleDescriptor);
}

// Adds a buffer that plays the last loaded frames under another root, range and set of points,
// without copying the frames.
bool TSCoreSampler::shareLastSampleData(TSSampleDescriptor descriptor) {
    if (data->sampleBuffers.empty()) return false;
    std::shared_ptr<KeyedSampleBuffer> buffer;
    try {
        buffer = std::make_shared<KeyedSampleBuffer>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    buffer->shareFrames(*data->sampleBuffers.back());
    return appendBuffer(std::move(buffer), descriptor);
}

int64_t TSCoreSampler::countLoadedSampleValues() const {
    int64_t count = 0;
    const float* previous = nullptr;
    // Sharing buffers follow the one they share with.
    for (const auto& buffer : data->sampleBuffers) {
        // A, a buffer sharing with A, then B counts A's values once plus B's.
        if (buffer->samples.get() != previous) count += buffer->storedValueCount();
        previous = buffer->samples.get();
    }
    return count;
}

// Gives a buffer whose frames are in place its root, ranges and points, and appends it.
bool TSCoreSampler::appendBuffer(std::shared_ptr<KeyedSampleBuffer> buffer, TSSampleDescriptor& sd) {
    // A buffer rejected here is freed when the shared pointer goes out of scope.
    if (!isPositiveFinite(sd.noteFrequency)) return false;
    buffer->minimumNoteNumber = sd.minimumNoteNumber;
    buffer->maximumNoteNumber = sd.maximumNoteNumber;
    buffer->minimumVelocity = sd.minimumVelocity;
    buffer->maximumVelocity = sd.maximumVelocity;
    buffer->noteFrequency = sd.noteFrequency;
    buffer->noteNumber = sd.noteNumber;
    const float lastFrame = static_cast<float>(static_cast<int64_t>(buffer->sampleCount) - 1);
    // A loop end of 0 means the last frame.
    if (sd.loopEndPoint == 0.0f) sd.loopEndPoint = lastFrame;
    // Start and end points are taken only when positive; otherwise the whole sample is used.
    if (sd.startPoint > 0.0f) buffer->startPoint = sd.startPoint;
    if (sd.endPoint > 0.0f) buffer->endPoint = sd.endPoint;
    buffer->startPoint = clampedPoint(buffer->startPoint, 0.0f, lastFrame);
    // The end point is clamped to at least the start, so the range is never inverted.
    buffer->endPoint = clampedPoint(buffer->endPoint, buffer->startPoint, lastFrame);

    buffer->isLooping = sd.isLooping;
    if (buffer->isLooping) {
        float loopStart = sd.loopStartPoint;
        // A loop point of 1 or below is a fraction of the end point: with end point 999, a loop
        // start of 0.5 becomes 499.5.
        if (loopStart <= 1.0f) loopStart *= buffer->endPoint;
        float loopEnd = sd.loopEndPoint;
        if (loopEnd <= 1.0f) loopEnd *= buffer->endPoint;
        loopStart = clampedPoint(loopStart, buffer->startPoint, buffer->endPoint);
        // Equal to the clamp above, but with a NaN loop end falling back to the end point rather
        // than the start.
        loopEnd = std::isnan(loopEnd) ? buffer->endPoint
                                      : std::clamp(loopEnd, buffer->startPoint, buffer->endPoint);
        if (loopEnd > loopStart) {
            buffer->loopStartPoint = loopStart;
            buffer->loopEndPoint = loopEnd;
        } else {
            // An empty or inverted loop would wrap forever on one spot: play straight through.
            buffer->isLooping = false;
        }
    }

    try {
        data->sampleBuffers.push_back(std::move(buffer));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The decoded frames arrive interleaved and loadSampleData copies them, so the decoded file can be
// dropped on return.
bool TSCoreSampler::loadCompressedSampleFile(const SampleFileDescriptor& descriptor) {
    auto file = audio::WavPackReader::read(descriptor.path);
    // The sample count is an int32, so longer files are refused.
    if (!file || file->frameCount > INT32_MAX || file->channelCount <= 0) return false;
    SampleDataDescriptor sampleData;
    sampleData.sampleDescriptor = descriptor.sampleDescriptor;
    sampleData.sampleRate = static_cast<float>(file->sampleRate);
    sampleData.isInterleaved = true;
    sampleData.channelCount = file->channelCount;
    sampleData.sampleCount = static_cast<int32_t>(file->frameCount);
    sampleData.data = file->samples.data();
    return loadSampleData(sampleData);
}

// Maps each note to every buffer whose root, taken as the equal-tempered frequency of its note
// number, lies nearest the note's loading frequency. Ties keep all of the nearest buffers.
std::unique_ptr<SampleSet> TSCoreSampler::makeSimpleKeyMap() const {
    std::vector<std::shared_ptr<const KeyedSampleBuffer>> buffers(data->sampleBuffers.begin(),
                                                                  data->sampleBuffers.end());
    std::array<std::vector<const KeyedSampleBuffer*>, 128> keyMap;
    if (!buffers.empty()) {
        std::vector<float> distances(buffers.size());
        for (size_t note = 0; note < 128; ++note) {
            const float frequency = data->loadingNoteFrequencies[note];
            // A buffer more than this distance from the note never becomes the nearest.
            float smallest = 1000000.0f;
            for (size_t i = 0; i < buffers.size(); ++i) {
                distances[i] = std::fabs(equalTemperedFrequency(buffers[i]->noteNumber) - frequency);
                smallest = std::min(smallest, distances[i]);
            }
            for (size_t i = 0; i < buffers.size(); ++i) {
                if (distances[i] == smallest) keyMap[note].push_back(buffers[i].get());
            }
        }
    }
    return std::make_unique<SampleSet>(std::move(buffers), std::move(keyMap), true);
}

// Maps each note to every buffer whose note range covers the note's loading frequency, with both
// ends included and compared in equal temperament.
std::unique_ptr<SampleSet> TSCoreSampler::makeKeyMap() const {
    std::vector<std::shared_ptr<const KeyedSampleBuffer>> buffers(data->sampleBuffers.begin(),
                                                                  data->sampleBuffers.end());
    std::array<std::vector<const KeyedSampleBuffer*>, 128> keyMap;
    for (size_t note = 0; note < 128; ++note) {
        const float frequency = data->loadingNoteFrequencies[note];
        for (const auto& buffer : buffers) {
            const float low = equalTemperedFrequency(buffer->minimumNoteNumber);
            const float high = equalTemperedFrequency(buffer->maximumNoteNumber);
            if (low <= frequency && frequency <= high) keyMap[note].push_back(buffer.get());
        }
    }
    return std::make_unique<SampleSet>(std::move(buffers), std::move(keyMap), true);
}

// The buffers already in an installed set stay alive through that set's shared pointers.
std::unique_ptr<SampleSet> TSCoreSampler::releaseAllSamples() {
    data->sampleBuffers.clear();
    return std::make_unique<SampleSet>();
}

// Loading frequencies only shape key maps built afterwards; playing frequencies set the pitch of
// notes started afterwards.
void TSCoreSampler::setLoadingNoteFrequency(int noteNumber, float frequency) {
    if (noteNumber < 0 || noteNumber > 127 || !isPositiveFinite(frequency)) return;
    data->loadingNoteFrequencies[static_cast<size_t>(noteNumber)] = frequency;
}

void TSCoreSampler::freeRetiredSampleSets() {
    freeSets(data->retiredSets.takeAll());
}

void TSCoreSampler::freeSets(SampleSet* first) {
    while (first) {
        SampleSet* next = first->retiredNext;
        delete first;
        first = next;
    }
}

// Takes ownership of the set. The set it replaces waits among the replaced sets until no sounding
// voice plays from it.
void TSCoreSampler::installSampleSet(SampleSet* set) {
    SampleSet* replaced = data->sampleSet;
    data->sampleSet = set;
    if (replaced) {
        replaced->retiredNext = data->replacedSets;
        data->replacedSets = replaced;
    }
    retireUnusedSampleSets();
}

bool TSCoreSampler::isPlayedFromReplacedSet(const SampleSet& set) const {
    const SampleSet* current = data->sampleSet;
    for (const int index : sounding_) {
        const EngineVoice& voice = data->voices[static_cast<size_t>(index)];
        for (const KeyedSampleBuffer* buffer : {voice.sampleBuffer, voice.pendingSampleBuffer}) {
            // A set stays needed while a sounding voice plays, or waits to play, a buffer of that
            // set that the current set does not hold.
            if (buffer && set.contains(buffer) && !(current && current->contains(buffer))) return true;
        }
    }
    return false;
}

void TSCoreSampler::retireUnusedSampleSets() {
    // Walks the list through a pointer to each link, so a set can be unlinked in place without
    // tracking the previous set.
    SampleSet** link = &data->replacedSets;
    while (*link) {
        SampleSet* set = *link;
        if (isPlayedFromReplacedSet(*set)) {
            link = &set->retiredNext;
            continue;
        }
        *link = set->retiredNext;
        // A retired set is only freed when freeRetiredSampleSets takes the whole list.
        data->retiredSets.push(set);
    }
}

void TSCoreSampler::setPlayingNoteFrequency(int noteNumber, float frequency) {
    if (noteNumber < 0 || noteNumber > 127 || !isPositiveFinite(frequency)) return;
    data->noteFrequencies[static_cast<size_t>(noteNumber)] = frequency;
}

void TSCoreSampler::setNoteFrequency(int noteNumber, float frequency) {
    setLoadingNoteFrequency(noteNumber, frequency);
    setPlayingNoteFrequency(noteNumber, frequency);
}

void TSCoreSampler::unloadAllSamples() {
    installSampleSet(releaseAllSamples().release());
    freeRetiredSampleSets();
}

void TSCoreSampler::buildSimpleKeyMap() {
    installSampleSet(makeSimpleKeyMap().release());
    freeRetiredSampleSets();
}

void TSCoreSampler::buildKeyMap() {
    installSampleSet(makeKeyMap().release());
    freeRetiredSampleSets();
}

// Returns null when there is no set, the note is out of range, or no entry matches the velocity.
const KeyedSampleBuffer* TSCoreSampler::lookupSample(unsigned noteNumber, unsigned velocity) const {
    const SampleSet* set = data->sampleSet;
    if (!set || noteNumber > 127) return nullptr;
    const auto& list = set->keyMap(noteNumber);
    // A single entry plays at any velocity.
    if (list.size() == 1) return list.front();
    const auto v = static_cast<int32_t>(velocity);
    for (const KeyedSampleBuffer* buffer : list) {
        // An entry with a negative velocity bound matches every velocity and wins if it comes
        // first.
        if (buffer->minimumVelocity < 0 || buffer->maximumVelocity < 0) return buffer;
        if (buffer->minimumVelocity <= v && v <= buffer->maximumVelocity) return buffer;
    }
    return nullptr;
}

// The key is recorded even when no note can start, so the pedal tracker and held-key checks stay
// correct.
void TSCoreSampler::playNote(unsigned noteNumber, unsigned velocity) {
    if (noteNumber > 127) return;
    // Velocity 100 plays at volume 100/127, about 0.787.
    velocity = std::min(velocity, 127u);
    auto& tracker = data->pedalTracker;
    // Read before this key is marked down, so it tells whether another key was already held.
    const bool anyKeyHeld = tracker.isAnyKeyDown();
    tracker.keyDown(noteNumber);

    const SampleSet* set = data->sampleSet;
    if (isStoppingAllVoices || !set || !set->isKeyMapValid() || set->empty()) return;

    const float frequency = data->noteFrequencies[noteNumber];
    const float volume = static_cast<float>(velocity) / 127.0f;

    // A monophonic core plays only voice 0.
    if (isMonophonic) {
        auto& voice = data->voices[0];
        if (isLegato && anyKeyHeld) {
            // The sounding voice glides to the new note, keeping its sample and volume.
            if (voice.noteNumber >= 0) {
                voice.restartNewNoteLegato(noteNumber, sampleRate, frequency);
            } else if (const auto* buffer = lookupSample(noteNumber, velocity)) {
                startVoice(0, noteNumber, buffer, frequency, volume);
            }
            return;
        }
        const auto* buffer = lookupSample(noteNumber, velocity);
        if (!buffer) return;
        if (voice.noteNumber >= 0) {
            voice.restartNewNote(noteNumber, buffer, sampleRate, frequency, volume);
        } else {
            startVoice(0, noteNumber, buffer, frequency, volume);
        }
        return;
    }

    // A note that already sounds restarts on its own voice instead of taking a second one.
    if (EngineVoice* voice = voiceOfNote(noteNumber)) {
        if (const auto* buffer = lookupSample(noteNumber, velocity)) voice->restartSameNote(buffer, volume);
        return;
    }
    const int free = sounding_.firstFree();
    // When every voice sounds, the note is dropped.
    if (free < 0) return;
    if (const auto* buffer = lookupSample(noteNumber, velocity))
        startVoice(free, noteNumber, buffer, frequency, volume);
}

void TSCoreSampler::startVoice(int index, unsigned noteNumber, const KeyedSampleBuffer* buffer,
                               float frequency, float volume) {
    EngineVoice& voice = data->voices[static_cast<size_t>(index)];
    // A free voice is not walked by the render: it takes the flag the walk last gave every voice.
    voice.restartVoiceLFO = voicesRestartVoiceLFO_;
    voice.start(noteNumber, buffer, sampleRate, frequency, volume);
    sounding_.add(index);
}

// Returns the first sounding voice in voice order that holds the note.
EngineVoice* TSCoreSampler::voiceOfNote(unsigned noteNumber) {
    for (const int index : sounding_) {
        EngineVoice& voice = data->voices[static_cast<size_t>(index)];
        if (voice.noteNumber == static_cast<int32_t>(noteNumber)) return &voice;
    }
    return nullptr;
}

void TSCoreSampler::stopVoice(EngineVoice& voice) {
    voice.stop();
    // The voice's index comes from its place in the voices array.
    sounding_.remove(static_cast<int>(&voice - data->voices.data()));
}

void TSCoreSampler::stopNote(unsigned noteNumber, bool immediate) {
    if (noteNumber > 127) return;
    // With the pedal down, keyUp returns false and the note keeps sounding; an immediate stop
    // skips the pedal check.
    if (!immediate && !data->pedalTracker.keyUp(noteNumber)) return;
    if (immediate) {
        stopVoiceOfNote(noteNumber);
        return;
    }
    releaseNote(noteNumber);
}

void TSCoreSampler::releaseNote(unsigned noteNumber) {
    EngineVoice* voice = voiceOfNote(noteNumber);
    if (!voice) return;

    // Returns the lowest held key, or -1 when none is held.
    const int heldKey = data->pedalTracker.firstKeyDown();
    // A monophonic voice returns to a key that is still held instead of releasing.
    if (isMonophonic && heldKey >= 0) {
        const auto key = static_cast<unsigned>(heldKey);
        const float frequency = data->noteFrequencies[key];
        if (isLegato) {
            voice->restartNewNoteLegato(key, sampleRate, frequency);
            return;
        }
        // Returning to a held key has no velocity of its own, so it plays at returnVelocity.
        if (const auto* buffer = lookupSample(key, returnVelocity)) {
            voice->restartNewNote(key, buffer, sampleRate, frequency,
                                  static_cast<float>(returnVelocity) / 127.0f);
            return;
        }
        // No sample for the held key: let the note end instead of sounding on.
    }
    voice->release(loopThruRelease);
}

void TSCoreSampler::sustainPedal(bool down) {
    auto& tracker = data->pedalTracker;
    if (down) {
        tracker.pedalDown();
        return;
    }
    // Every note whose key is up but which still sounds is released before the pedal is marked up.
    for (unsigned note = 0; note < 128; ++note) {
        if (tracker.isNoteSustaining(note)) releaseNote(note);
    }
    tracker.pedalUp();
}

void TSCoreSampler::stopAllVoices() {
    // Until restartVoices, new notes are ignored and every voice prepared reports finished.
    isStoppingAllVoices = true;
    for (const int index : sounding_)
        data->voices[static_cast<size_t>(index)].stop();
    sounding_.clear();
}

void TSCoreSampler::restartVoices() {
    isStoppingAllVoices = false;
}

int TSCoreSampler::soundingVoiceCount() const {
    return sounding_.count();
}

void TSCoreSampler::stopVoiceOfNote(unsigned noteNumber) {
    if (EngineVoice* voice = voiceOfNote(noteNumber)) stopVoice(*voice);
}

void TSCoreSampler::render(unsigned, unsigned frameCount, float* leftOutput, float* rightOutput) {
    // With nothing to render, the vibrato phase and the LFO restart flag still move on as one
    // chunk would move them.
    if (rendersNoVoice()) {
        advanceWithoutVoices(1);
        return;
    }
    const VoiceChunkParameters chunk = beginChunk(static_cast<int>(frameCount));
    // Longer blocks go voice by voice, because the chunk stages only hold chunkLimit frames.
    if (chunk.frameCount > EngineVoice::chunkLimit) {
        renderVoiceByVoice(chunk, leftOutput, rightOutput);
        voicesRestartVoiceLFO_ = restartVoiceLFO;
        return;
    }
    renderChunks(&chunk, 1, leftOutput, rightOutput);
}

VoiceChunkParameters TSCoreSampler::beginChunk(int frameCount) {
    auto& lfo = data->globalLFO;
    // The global vibrato is read once per chunk, which is why it steps at the envelope rate.
    lfo.setFrequency(vibratoFrequency);
    // Without depth the vibrato only keeps its phase moving: adding 0 times its value
    // would leave the pitch as it is.
    const float pitch =
        vibratoDepth != 0.0f ? pitchOffset + vibratoDepth * lfo.getSample() : (lfo.advance(), pitchOffset);
    // A cutoffMultiple of -1 tells the render paths that filtering is off.
    return {frameCount,
            masterVolume,
            pitch,
            isFilterEnabled ? cutoffMultiple : -1.0f,
            keyTracking,
            filterEnvelopeStrength,
            filterEnvelopeVelocityScaling,
            linearResonance,
            pitchADSRSemitones,
            voiceVibratoDepth,
            voiceVibratoFrequency,
            glideRate};
}

// Marks each sounding voice's note in a 128-bit set: note 70 sets bit 6 of the second word, and a
// second voice on note 70 finds that bit already set.
bool TSCoreSampler::voicesShareANote() const {
    uint64_t notes[2] = {0, 0};
    for (const int index : sounding_) {
        const auto note = static_cast<unsigned>(data->voices[static_cast<size_t>(index)].noteNumber);
        const uint64_t bit = uint64_t{1} << (note % 64);
        if (notes[note / 64] & bit) return true;
        notes[note / 64] |= bit;
    }
    return false;
}

void TSCoreSampler::renderChunks(const VoiceChunkParameters* chunks, int chunkCount, float* leftOutput,
                                 float* rightOutput) {
    // Every voice is prepared before it renders, and a stop only reaches voices
    // already rendered (the first holder of a note is never later in order): the
    // result is that of preparing and rendering voice by voice. Each chunk's frames
    // follow the previous chunk's.
    std::array<int, maxChunksPerRun> offsets;
    // Chunks of 16, 16 and 8 frames start at offsets 0, 16 and 32.
    for (int c = 0, offset = 0; c < chunkCount; offset += chunks[c].frameCount, ++c)
        offsets[static_cast<size_t>(c)] = offset;
    // The voices sounding as the chunks begin, in order.
    std::array<int, CoreSamplerData::voiceCount> walked;
    size_t walkedCount = 0;
    for (const int index : sounding_)
        walked[walkedCount++] = index;
    // When notes are shared, stopping a note stops its first voice, which may belong to another
    // batch. Voices can only run through several chunks on their own when every note is unique.
    const bool apart = chunkCount > 1 && !voicesShareANote();
    // The chunks of one run share one filter setting, so the first chunk shows whether filtering
    // is on.
    if (apart && chunks[0].cutoffMultiple < 0.0f) {
        // Voices sounding apart and unfiltered render one after another through all the
        // chunks: a voice's state and the samples it reads stay in the nearest cache, and
        // each output frame still takes the voices in order.
        for (size_t k = 0; k < walkedCount; ++k) {
            EngineVoice& voice = data->voices[static_cast<size_t>(walked[k])];
            for (int c = 0; c < chunkCount; ++c) {
                const auto offset = static_cast<size_t>(offsets[static_cast<size_t>(c)]);
                // Once a voice stops it renders no further chunks.
                if (!renderUnfiltered(voice, chunks[c], leftOutput + offset, rightOutput + offset)) continue;
                stopVoiceOfNote(static_cast<unsigned>(voice.noteNumber));
                break;
            }
        }
    } else if (apart) {
        // Filtered, a batch goes through all the chunks, then the next: its filters run side
        // by side, and the rest is as above.
        for (size_t first = 0; first < walkedCount; first += batchSize) {
            // The last batch may be partial: 70 voices in batches of 32 give 32, 32 and 6.
            const size_t count = std::min(batchSize, walkedCount - first);
            for (int c = 0; c < chunkCount; ++c) {
                const auto offset = static_cast<size_t>(offsets[static_cast<size_t>(c)]);
                renderBatch(walked.data() + first, count, chunks[c], leftOutput + offset,
                            rightOutput + offset);
            }
        }
    } else {
        // The end of one voice may stop another of the same note in any batch: the chunks
        // render one after another, each through every voice.
        for (int c = 0; c < chunkCount; ++c) {
            const auto offset = static_cast<size_t>(offsets[static_cast<size_t>(c)]);
            for (size_t first = 0; first < walkedCount; first += batchSize) {
                const size_t count = std::min(batchSize, walkedCount - first);
                renderBatch(walked.data() + first, count, chunks[c], leftOutput + offset,
                            rightOutput + offset);
            }
        }
    }
    // The flag walked voices just took; a voice started later takes this value in startVoice.
    voicesRestartVoiceLFO_ = restartVoiceLFO;
}

// What the voices' loop would leave changed, without the loop.
void TSCoreSampler::advanceWithoutVoices(int chunkCount) {
    // The vibrato's phase moves as reading its value would move it.
    auto& lfo = data->globalLFO;
    lfo.setFrequency(vibratoFrequency);
    // One LFO step per chunk, as beginChunk takes.
    for (int chunk = 0; chunk < chunkCount; ++chunk)
        lfo.advance();
    voicesRestartVoiceLFO_ = restartVoiceLFO;
}

[[gnu::always_inline]] inline bool TSCoreSampler::prepareVoice(EngineVoice& voice,
                                                               const VoiceChunkParameters& chunk) {
    voice.restartVoiceLFO = restartVoiceLFO;
    // While all voices are stopping, every voice reports finished without being prepared.
    return isStoppingAllVoices || voice.prepareChunk(chunk);
}

void TSCoreSampler::renderBatch(const int* batch, size_t count, const VoiceChunkParameters& chunk,
                                float* leftOutput, float* rightOutput) {
    // In monophonic legato, the end of the sample does not stop the voice; only a finished
    // amplitude envelope does.
    const bool monoLegato = isMonophonic && isLegato;
    // Indexed by position in the batch, so the voices stop in batch order after the whole batch
    // has rendered.
    std::array<bool, batchSize> stopping{};
    if (chunk.cutoffMultiple < 0.0f) {
        // Without filters a voice's stages need not wait for the others'.
        for (size_t k = 0; k < count; ++k) {
            auto& voice = data->voices[static_cast<size_t>(batch[k])];
            // Stopped in an earlier chunk.
            if (voice.noteNumber < 0) continue;
            stopping[k] = renderUnfiltered(voice, chunk, leftOutput, rightOutput);
        }
        stopEndedVoices(batch, count, stopping.data());
        return;
    }
    // With filters each stage runs for the whole batch before the next: the filters of the
    // batch run side by side, its voices stay in the processor's nearest cache from stage to
    // stage, and the outputs still take the voices in order.
    // The voices that render the chunk, in order.
    std::array<EngineVoice*, batchSize> rendering;
    std::array<size_t, batchSize> place;
    int renderingCount = 0;
    std::array<FilterSettings, batchSize> settings;
    std::array<EngineVoice*, batchSize> filtered;
    int filteredCount = 0;
    for (size_t k = 0; k < count; ++k) {
        auto& voice = data->voices[static_cast<size_t>(batch[k])];
        // Stopped in an earlier chunk.
        if (voice.noteNumber < 0) continue;
        // A voice whose envelope has finished reads nothing this chunk and is stopped at the end.
        if (prepareVoice(voice, chunk)) {
            stopping[k] = true;
            continue;
        }
        // place maps each rendering voice back to its position in the batch, for the stopping
        // flags.
        place[static_cast<size_t>(renderingCount)] = k;
        rendering[static_cast<size_t>(renderingCount++)] = &voice;
        // Only filters whose cutoff or resonance changed get new coefficients.
        if (!voice.isFilterActive || !voice.filterSettingsChanged()) continue;
        settings[static_cast<size_t>(filteredCount)] = voice.filterSettings();
        filtered[static_cast<size_t>(filteredCount++)] = &voice;
    }
    // Coefficients for all the changed filters are computed together, then each voice copies its
    // left filter's coefficients to its right filter.
    setParametersSideBySide(settings.data(), filteredCount);
    for (int k = 0; k < filteredCount; ++k)
        filtered[static_cast<size_t>(k)]->takeFilterSettings(settings[static_cast<size_t>(k)]);

    std::array<StereoFilterRun, batchSize> runs;
    int runCount = 0;
    for (int k = 0; k < renderingCount; ++k) {
        EngineVoice& voice = *rendering[static_cast<size_t>(k)];
        if (voice.readChunk(chunk.frameCount, leftOutput, rightOutput) && !monoLegato)
            stopping[place[static_cast<size_t>(k)]] = true;
        // Unfiltered voices, or voices with no frames, add no run, so runCount can stay below
        // renderingCount.
        runCount += voice.addFilterRun(runs.data() + runCount);
    }
    // Unfiltered voices added their frames as they read them.
    if (runCount > 0) {
        filterSideBySide(runs.data(), runCount);
        // Outputs take the voices in batch order, as in the unfiltered path.
        for (int k = 0; k < renderingCount; ++k)
            rendering[static_cast<size_t>(k)]->addChunk(leftOutput, rightOutput);
    }
    stopEndedVoices(batch, count, stopping.data());
}

// Prepares and reads one voice for one chunk with no filter stage between. Returns whether the
// voice is to stop.
bool TSCoreSampler::renderUnfiltered(EngineVoice& voice, const VoiceChunkParameters& chunk, float* leftOutput,
                                     float* rightOutput) {
    voice.restartVoiceLFO = restartVoiceLFO;
    if (isStoppingAllVoices || voice.prepareChunk(chunk)) return true;
    return voice.readChunk(chunk.frameCount, leftOutput, rightOutput) && !(isMonophonic && isLegato);
}

// Stops each flagged voice through its note, which stops the first sounding voice holding that
// note.
void TSCoreSampler::stopEndedVoices(const int* batch, size_t count, const bool* stopping) {
    for (size_t k = 0; k < count; ++k) {
        if (stopping[k])
            stopVoiceOfNote(static_cast<unsigned>(data->voices[static_cast<size_t>(batch[k])].noteNumber));
    }
}

// Prepares every sounding voice, applying its filter settings at once, then reads each one for the
// whole block. The walk uses the set of voices that were sounding when it began.
void TSCoreSampler::renderVoiceByVoice(const VoiceChunkParameters& chunk, float* leftOutput,
                                       float* rightOutput) {
    const SoundingVoices walked = sounding_;
    std::array<bool, CoreSamplerData::voiceCount> finished{};
    for (const int index : walked) {
        auto& voice = data->voices[static_cast<size_t>(index)];
        finished[static_cast<size_t>(index)] = prepareVoice(voice, chunk);
        if (!finished[static_cast<size_t>(index)] && voice.isFilterActive) voice.applyFilterSettings();
    }
    const bool monoLegato = isMonophonic && isLegato;
    for (const int index : walked) {
        auto& voice = data->voices[static_cast<size_t>(index)];
        // The note is kept before getSamples, so the stop looks up the note the voice played this
        // block.
        const int heldNote = voice.noteNumber;
        bool toStop = finished[static_cast<size_t>(index)];
        if (!toStop && voice.getSamples(chunk.frameCount, leftOutput, rightOutput) && !monoLegato)
            toStop = true;
        if (toStop) stopVoiceOfNote(static_cast<unsigned>(heldNote));
    }
}

// Every voice is rebuilt, not only the sounding ones, so a voice started later uses the new
// timings.
void TSCoreSampler::updateAmpEnvelopes() {
    for (auto& voice : data->voices)
        voice.ampEnvelope.updateParams();
}

void TSCoreSampler::updateFilterEnvelopes() {
    for (auto& voice : data->voices)
        voice.filterEnvelope.updateParams();
}

void TSCoreSampler::updatePitchEnvelopes() {
    for (auto& voice : data->voices)
        voice.pitchEnvelope.updateParams();
}

// Setters store seconds as steps: 0.5 s at 3000 steps per second is 1500 steps. Getters divide
// back, and a NaN is ignored.
#define TS_ENVELOPE_DURATION(Name, block, field, update)                                                     \
    void TSCoreSampler::set##Name(float value) {                                                             \
        if (std::isnan(value)) return;                                                                       \
        data->block.field = value * data->block.updateRate;                                                  \
        update();                                                                                            \
    }                                                                                                        \
    float TSCoreSampler::get##Name() const {                                                                 \
        return data->block.field / data->block.updateRate;                                                   \
    }

// Sustain levels are stored as given, with no conversion.
#define TS_ENVELOPE_LEVEL(Name, block, update)                                                               \
    void TSCoreSampler::set##Name(float value) {                                                             \
        if (std::isnan(value)) return;                                                                       \
        data->block.sustainFraction = value;                                                                 \
        update();                                                                                            \
    }                                                                                                        \
    float TSCoreSampler::get##Name() const {                                                                 \
        return data->block.sustainFraction;                                                                  \
    }

// Each line defines a setter and getter pair; each setter rebuilds the tables of its own envelope
// kind for every voice.
TS_ENVELOPE_DURATION(ADSRAttackDurationSeconds, ampEnvelopeParameters, attackSteps, updateAmpEnvelopes)
TS_ENVELOPE_DURATION(ADSRHoldDurationSeconds, ampEnvelopeParameters, holdSteps, updateAmpEnvelopes)
TS_ENVELOPE_DURATION(ADSRDecayDurationSeconds, ampEnvelopeParameters, decaySteps, updateAmpEnvelopes)
TS_ENVELOPE_LEVEL(ADSRSustainFraction, ampEnvelopeParameters, updateAmpEnvelopes)
TS_ENVELOPE_DURATION(ADSRReleaseHoldDurationSeconds, ampEnvelopeParameters, releaseHoldSteps,
                     updateAmpEnvelopes)
TS_ENVELOPE_DURATION(ADSRReleaseDurationSeconds, ampEnvelopeParameters, releaseSteps, updateAmpEnvelopes)
TS_ENVELOPE_DURATION(FilterAttackDurationSeconds, filterEnvelopeParameters, attackSteps,
                     updateFilterEnvelopes)
TS_ENVELOPE_DURATION(FilterDecayDurationSeconds, filterEnvelopeParameters, decaySteps, updateFilterEnvelopes)
TS_ENVELOPE_LEVEL(FilterSustainFraction, filterEnvelopeParameters, updateFilterEnvelopes)
TS_ENVELOPE_DURATION(FilterReleaseDurationSeconds, filterEnvelopeParameters, releaseSteps,
                     updateFilterEnvelopes)
TS_ENVELOPE_DURATION(PitchAttackDurationSeconds, pitchEnvelopeParameters, attackSteps, updatePitchEnvelopes)
TS_ENVELOPE_DURATION(PitchDecayDurationSeconds, pitchEnvelopeParameters, decaySteps, updatePitchEnvelopes)
TS_ENVELOPE_LEVEL(PitchSustainFraction, pitchEnvelopeParameters, updatePitchEnvelopes)
TS_ENVELOPE_DURATION(PitchReleaseDurationSeconds, pitchEnvelopeParameters, releaseSteps, updatePitchEnvelopes)

#undef TS_ENVELOPE_DURATION
#undef TS_ENVELOPE_LEVEL

} // namespace tessaly
