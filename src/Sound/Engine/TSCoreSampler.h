#pragma once

#include "Sound/Engine/CoreSamplerData.h"
#include "Sound/Engine/SampleDataDescriptor.h"
#include "Sound/Engine/SampleFileDescriptor.h"
#include "Sound/Engine/SampleSet.h"
#include "Sound/Engine/SoundingVoices.h"

#include <cstdint>
#include <memory>

namespace tessaly {

// The polyphonic sample player: sample buffers, key map, 64 voices, shared
// envelope settings, global vibrato and the sustain pedal. It renders chunks
// of at most 16 frames.
//
// Two sides: the loading side (loadSampleData, the make...KeyMap builders,
// releaseAllSamples, freeRetiredSampleSets) may allocate and runs off the
// render thread; everything else is the playing side, which allocates nothing
// and, once rendering runs, belongs to the render thread. A key map reaches
// the playing side as an immutable SampleSet through installSampleSet(); the
// sets it replaces go back to the loading side to be freed. The plain forms
// (buildSimpleKeyMap, unloadAllSamples, setNoteFrequency) do both sides at
// once, for a caller that owns the whole core.
class TSCoreSampler {
public:
    static constexpr int voiceCount = CoreSamplerData::voiceCount;
    static_assert(voiceCount == SoundingVoices::capacity, "one bit per voice");

    // Ready to play at 44100 Hz even before init().
    TSCoreSampler();
    ~TSCoreSampler();
    TSCoreSampler(const TSCoreSampler&) = delete;
    TSCoreSampler& operator=(const TSCoreSampler&) = delete;

    // Returns 0; -1, changing nothing, for a rate that is not a positive number.
    int init(double rate);

    // Loading side.
    // Appends one buffer; false (nothing appended) for a sample that cannot be played.
    bool loadSampleData(SampleDataDescriptor& descriptor);
    // Appends one buffer that plays the frames of the one appended last (no copy),
    // with this descriptor's root, ranges, loop and points; false when none was.
    bool shareLastSampleData(TSSampleDescriptor descriptor);
    // Floats held by the loaded buffers, frames that buffers share counted once.
    int64_t countLoadedSampleValues() const;
    // Reads a WavPack file and appends it like loadSampleData.
    bool loadCompressedSampleFile(const SampleFileDescriptor& descriptor);
    std::unique_ptr<SampleSet> makeSimpleKeyMap() const;
    std::unique_ptr<SampleSet> makeKeyMap() const;
    // Forgets the loaded buffers; returns the empty set to install in place of the key map.
    std::unique_ptr<SampleSet> releaseAllSamples();
    void setLoadingNoteFrequency(int noteNumber, float frequency);
    void freeRetiredSampleSets();

    // Playing side.
    void installSampleSet(SampleSet* set);
    void setPlayingNoteFrequency(int noteNumber, float frequency);
    const KeyedSampleBuffer* lookupSample(unsigned noteNumber, unsigned velocity) const;
    void playNote(unsigned noteNumber, unsigned velocity);
    void stopNote(unsigned noteNumber, bool immediate);
    void sustainPedal(bool down);
    // Sets the stop-all state and frees every voice at once.
    void stopAllVoices();
    void restartVoices();
    void render(unsigned channelCount, unsigned frameCount, float* leftOutput, float* rightOutput);
    // The most chunks renderChunks takes at once.
    static constexpr int maxChunksPerRun = 32;
    // render() in two steps, for a run of chunks: what every voice prepares a chunk of
    // frameCount frames with (at most 16, from the fields as they are now, the global vibrato
    // read and moved on), then the chunks rendered one after another into the outputs.
    VoiceChunkParameters beginChunk(int frameCount);
    void renderChunks(const VoiceChunkParameters* chunks, int chunkCount, float* leftOutput,
                      float* rightOutput);
    // Whether render() adds nothing and only moves the global vibrato on: no voice can
    // sound, and skipsChunksWithoutVoices is on.
    bool rendersNoVoice() const { return sounding_.empty() && skipsChunksWithoutVoices; }
    // What chunkCount calls of render() do while rendersNoVoice(), with the vibrato's speed
    // unchanged between them.
    void advanceWithoutVoices(int chunkCount);
    // Hands replaced sets that no voice plays from any more to the loading side.
    void retireUnusedSampleSets();
    int soundingVoiceCount() const;

    // Both sides at once.
    void unloadAllSamples();
    void buildSimpleKeyMap();
    void buildKeyMap();
    void setNoteFrequency(int noteNumber, float frequency);

    bool isKeyMapValid() const { return data->sampleSet && data->sampleSet->isKeyMapValid(); }

    // Envelope settings: durations in seconds, levels as fractions.
    void setADSRAttackDurationSeconds(float value);
    float getADSRAttackDurationSeconds() const;
    void setADSRHoldDurationSeconds(float value);
    float getADSRHoldDurationSeconds() const;
    void setADSRDecayDurationSeconds(float value);
    float getADSRDecayDurationSeconds() const;
    void setADSRSustainFraction(float value);
    float getADSRSustainFraction() const;
    void setADSRReleaseHoldDurationSeconds(float value);
    float getADSRReleaseHoldDurationSeconds() const;
    void setADSRReleaseDurationSeconds(float value);
    float getADSRReleaseDurationSeconds() const;
    void setFilterAttackDurationSeconds(float value);
    float getFilterAttackDurationSeconds() const;
    void setFilterDecayDurationSeconds(float value);
    float getFilterDecayDurationSeconds() const;
    void setFilterSustainFraction(float value);
    float getFilterSustainFraction() const;
    void setFilterReleaseDurationSeconds(float value);
    float getFilterReleaseDurationSeconds() const;
    void setPitchAttackDurationSeconds(float value);
    float getPitchAttackDurationSeconds() const;
    void setPitchDecayDurationSeconds(float value);
    float getPitchDecayDurationSeconds() const;
    void setPitchSustainFraction(float value);
    float getPitchSustainFraction() const;
    void setPitchReleaseDurationSeconds(float value);
    float getPitchReleaseDurationSeconds() const;

    float sampleRate = 44100.0f;
    std::unique_ptr<CoreSamplerData> data;
    bool isFilterEnabled = false;
    bool restartVoiceLFO = false;
    float masterVolume = 1.0f;
    float pitchOffset = 0.0f;
    float vibratoDepth = 0.0f;
    float vibratoFrequency = 5.0f;
    float voiceVibratoDepth = 0.0f;
    float voiceVibratoFrequency = 5.0f;
    float glideRate = 0.0f;
    bool isMonophonic = false;
    bool isLegato = false;
    float cutoffMultiple = 4.0f;
    float keyTracking = 1.0f;
    float filterEnvelopeStrength = 20.0f;
    float filterEnvelopeVelocityScaling = 0.0f;
    float linearResonance = 0.5f;
    float pitchADSRSemitones = 0.0f;
    bool loopThruRelease = false;
    bool isStoppingAllVoices = false;
    // While no voice sounds, a chunk adds nothing to the outputs: render() then only moves
    // on what moves with time (the global vibrato) instead of going through every voice.
    // Off, such chunks take the voices' loop too, with the same result (tests compare both).
    bool skipsChunksWithoutVoices = true;

private:
    bool appendBuffer(std::shared_ptr<KeyedSampleBuffer> buffer, TSSampleDescriptor& descriptor);
    void stopVoiceOfNote(unsigned noteNumber);
    // The first sounding voice (in voice order) that holds the note, or null.
    EngineVoice* voiceOfNote(unsigned noteNumber);
    void startVoice(int index, unsigned noteNumber, const KeyedSampleBuffer* buffer, float frequency,
                    float volume);
    void stopVoice(EngineVoice& voice);
    // Voices that render their stages together.
    static constexpr size_t batchSize = 8;
    // Prepares a sounding voice; returns whether it has finished.
    bool prepareVoice(EngineVoice& voice, const VoiceChunkParameters& chunk);
    // Renders the chunk of count voices, given by their indices in order, that still sound.
    void renderBatch(const int* batch, size_t count, const VoiceChunkParameters& chunk, float* leftOutput,
                     float* rightOutput);
    // A sounding voice's chunk without filters, both stages; returns whether the voice is to
    // stop (its envelope or, unless monophonic legato, its sample has ended).
    bool renderUnfiltered(EngineVoice& voice, const VoiceChunkParameters& chunk, float* leftOutput,
                          float* rightOutput);
    // Stops, in order, the voices of the batch that ended their note this chunk: the first
    // voice (in voice order) of each one's note.
    void stopEndedVoices(const int* batch, size_t count, const bool* stopping);
    // Whether two sounding voices hold the same note (only a monophonic voice returning to a
    // held key leaves it so): the end of one then stops the other.
    bool voicesShareANote() const;
    // Renders chunks longer than a voice's stages take, one voice after another.
    void renderVoiceByVoice(const VoiceChunkParameters& chunk, float* leftOutput, float* rightOutput);
    void releaseNote(unsigned noteNumber);
    void updateAmpEnvelopes();
    void updateFilterEnvelopes();
    void updatePitchEnvelopes();
    bool isPlayedFromReplacedSet(const SampleSet& set) const;
    static void freeSets(SampleSet* first);

    // The voices that sound. A voice starts sounding through startVoice() and stops
    // through stopVoice() or a stop of all voices, which keep this in step.
    SoundingVoices sounding_;
    // The restartVoiceLFO the render walk last gave the voices (each chunk, the core's
    // value): a voice starts its next note with it.
    bool voicesRestartVoiceLFO_ = false;
};

} // namespace tessaly
