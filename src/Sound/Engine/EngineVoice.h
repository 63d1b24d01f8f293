#pragma once

#include "Sound/Engine/AmpEnvelopeGenerator.h"
#include "Sound/Engine/KeyedSampleBuffer.h"
#include "Sound/Engine/ModEnvelopeGenerator.h"
#include "Sound/Engine/VoiceLowPassFilter.h"
#include "Sound/Engine/WaveTableOscillator.h"

#include <cstdint>
#include <limits>

namespace tessaly {

// What every voice prepares a chunk with, as prepToGetSamples takes it.
struct VoiceChunkParameters {
    int frameCount;
    float masterVolume;
    float pitchOffset;
    float cutoffMultiple;
    float keyTracking;
    float cutoffEnvelopeStrength;
    float cutoffEnvelopeVelocityScaling;
    float resonance;
    float pitchADSRSemitones;
    float voiceLFODepth;
    float voiceLFOFrequency;
    // The core's glide rate for the chunk (seconds per octave; 0, no glide).
    float glideRate;
};

// One note of the sampler: reads its buffer at a pitch-dependent rate, loops
// it, shapes it with its envelopes, glides and vibrates, and filters it. The
// core prepares it once per chunk of at most 16 frames, then renders the chunk.
class EngineVoice {
public:
    void init(double rate);
    void start(unsigned note, const KeyedSampleBuffer* buffer, float rate, float frequency, float volume);
    void restartNewNote(unsigned note, const KeyedSampleBuffer* buffer, float rate, float frequency,
                        float volume);
    void restartNewNoteLegato(unsigned note, float rate, float frequency);
    void restartSameNote(const KeyedSampleBuffer* buffer, float volume);
    void release(bool loopThruRelease);
    void stop();

    // Returns true when the amplitude envelope has finished.
    bool prepToGetSamples(int frameCount, float masterVolume, float pitchOffset, float cutoffMultiple,
                          float keyTracking, float cutoffEnvelopeStrength,
                          float cutoffEnvelopeVelocityScaling, float resonance, float pitchADSRSemitones,
                          float voiceLFODepth, float voiceLFOFrequency);
    // The stages of prepToGetSamples. The core runs each for a batch of
    // voices before the next, so that the filter coefficients of several
    // voices are computed side by side. prepareChunk returns what
    // prepToGetSamples does.
    bool prepareChunk(const VoiceChunkParameters& parameters);
    // With the filter active: whether the chunk's filter settings differ from
    // those the filters took last, the settings the filters take, then the result.
    bool filterSettingsChanged() const {
        return !(static_cast<double>(chunkCutoff) == leftFilter.lastCutoff &&
                 static_cast<double>(chunkResonance) == leftFilter.lastResonance);
    }
    FilterSettings filterSettings() { return {&leftFilter, chunkCutoff, chunkResonance, false}; }
    void takeFilterSettings(const FilterSettings& settings) {
        // Both channels take the same coefficients: computed once, copied across.
        if (settings.computed) rightFilter.copyCoefficients(leftFilter);
    }
    // Both together, for one voice.
    void applyFilterSettings();

    // Adds the chunk into the outputs; returns true when the sample has ended.
    bool getSamples(int frameCount, float* leftOutput, float* rightOutput);

    // The stages of getSamples for a chunk of at most chunkLimit frames. The
    // core runs each for a batch of voices before the next, so that the
    // filters of several voices run side by side.
    static constexpr int chunkLimit = VoiceLowPassFilter::maxRun;
    // Reads and scales the chunk's frames: into the filters' input when they are
    // active, else added straight into the outputs. Returns true when the sample has ended.
    bool readChunk(int frameCount, float* leftOutput, float* rightOutput);
    // Gives the run the chunk's filters make (none when they are off); returns how many.
    int addFilterRun(StereoFilterRun* run) {
        if (!isFilterActive || chunkFrames == 0) return 0;
        *run = {&leftFilter, &rightFilter, &filterInput[0][0], &chunkValues[0][0], chunkFrames};
        return 1;
    }
    // Adds the filtered chunk, once its run has gone through the filters, into the outputs.
    void addChunk(float* leftOutput, float* rightOutput);

    float sampleRate = 44100.0f;
    bool isLooping = false;
    double samplePosition = 0.0;
    double sampleIncrement = 1.0;
    double pitchMultiplier = 1.0;
    const KeyedSampleBuffer* sampleBuffer = nullptr;
    VoiceLowPassFilter leftFilter;
    VoiceLowPassFilter rightFilter;
    AmpEnvelopeGenerator ampEnvelope;
    ModEnvelopeGenerator filterEnvelope;
    ModEnvelopeGenerator pitchEnvelope;
    WaveTableOscillator vibratoLFO;
    bool restartVoiceLFO = false;
    const float* glideRate = nullptr;
    int32_t noteNumber = -1;
    float noteFrequency = 0.0f;
    float glideSemitones = 0.0f;
    float pitchEnvelopeSemitones = 0.0f;
    float vibratoSemitones = 0.0f;
    float noteVolume = 0.0f;
    float previousNoteVolume = 0.0f;
    const KeyedSampleBuffer* pendingSampleBuffer = nullptr;
    float gain = 0.0f;
    float ampValue = 0.0f;
    float ampTarget = 0.0f;
    float ampIncrement = 0.0f;
    int32_t ampRampFrames = 0;
    bool isFilterActive = false;
    bool hasStartedVibrato = false;

private:
    // The values of a chunk's frames, read in one of two ways: added into the outputs (a
    // mono value into both) when adds, else stored into filterInput.
    // A whole chunk that neither ends nor wraps, several frames at a time.
    template <bool isMono, bool adds>
    [[gnu::always_inline]] inline void readWholeChunk(double increment, float* leftOutput,
                                                      float* rightOutput);
    // Any other chunk, frame by frame, each tested for the end and the loop.
    [[gnu::noinline]] bool readChunkFrameByFrame(int frameCount, float* leftOutput, float* rightOutput);
    template <bool isMono, bool adds>
    int readFrameByFrame(int length, float* leftOutput, float* rightOutput, bool& ended);
    // Finds readLimit, after the buffer or the looping changed.
    void findReadLimit();
    bool readSilence(int frameCount);

    // A filtered chunk between the stages, left and right frame by frame: the values
    // read, then what the filters give, which goes to the outputs.
    alignas(16) float filterInput[chunkLimit][2];
    alignas(16) float chunkValues[chunkLimit][2];
    int chunkFrames = 0;
    // The filter settings prepareChunk found for the chunk.
    float chunkCutoff = 0.0f;
    float chunkResonance = 0.0f;

    // The position a whole chunk must end before to be read without a test per frame: the
    // end point, or the loop's end while looping; -infinity without sample data.
    double readLimit = -std::numeric_limits<double>::infinity();

    // The pitch deviation of the last chunk and its ratio in single precision.
    float lastSemitones = 0.0f;
    float pitchRatio = 1.0f;

    void applyGlide(unsigned note, float frequency);
    void restartVibratoIfDue();
    // The fade-out, new attack and envelope restarts shared by both restarts.
    void restartWith(const KeyedSampleBuffer* buffer, float volume);
    void clearAmplitudeRamp();
    void setRates(float rate);
    void setIncrement(const KeyedSampleBuffer* buffer);
};

} // namespace tessaly
