#include "Sound/Engine/EngineVoice.h"

#include "Sound/Engine/WholeChunkReading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaly {

namespace {
// Reference pitch of the cutoff's key tracking, close to middle C.
constexpr float keyTrackingReference = 262.626f;
constexpr int lfoTableSize = 256;
} // namespace

void EngineVoice::init(double rate) {
    sampleRate = static_cast<float>(rate);
    leftFilter.init(rate);
    rightFilter.init(rate);
    ampEnvelope.init();
    filterEnvelope.init();
    pitchEnvelope.init();
    vibratoLFO.table.resize(lfoTableSize);
    vibratoLFO.table.fillSine(1.0f);
    vibratoLFO.init(lfoTableSize, rate * 0.0625, 5.0f);
    restartVoiceLFO = false;
    gain = 0.0f;
    clearAmplitudeRamp();
}

void EngineVoice::clearAmplitudeRamp() {
    ampValue = 0.0f;
    ampTarget = 0.0f;
    ampIncrement = 0.0f;
    ampRampFrames = 0;
}

void EngineVoice::setRates(float rate) {
    sampleRate = rate;
    leftFilter.setSampleRate(rate);
    rightFilter.setSampleRate(rate);
}

void EngineVoice::setIncrement(const KeyedSampleBuffer* buffer) {
    if (!buffer || !(buffer->noteFrequency > 0.0f)) return;
    sampleIncrement = (static_cast<double>(buffer->sampleRate) / sampleRate) *
                      (static_cast<double>(noteFrequency) / buffer->noteFrequency);
}

void EngineVoice::applyGlide(unsigned note, float frequency) {
    glideSemitones = 0.0f;
    if (glideRate && *glideRate != 0.0f && noteFrequency != 0.0f && noteFrequency != frequency) {
        glideSemitones = static_cast<float>(-12.0 * std::log2(frequency / noteFrequency));
        if (std::fabs(glideSemitones) < 0.01f) glideSemitones = 0.0f;
    }
    noteFrequency = frequency;
    noteNumber = static_cast<int32_t>(note);
}

void EngineVoice::restartVibratoIfDue() {
    if (restartVoiceLFO || !hasStartedVibrato) {
        vibratoLFO.phase = 0.0f;
        hasStartedVibrato = true;
    }
}

void EngineVoice::start(unsigned note, const KeyedSampleBuffer* buffer, float rate, float frequency,
                        float volume) {
    sampleBuffer = buffer;
    // A buffer left pending by an earlier restart would keep its key map from being freed.
    pendingSampleBuffer = nullptr;
    samplePosition = buffer->startPoint;
    // The increment needs the new note's frequency before the glide rule stores it.
    sampleIncrement = (static_cast<double>(buffer->sampleRate) / rate) *
                      (static_cast<double>(frequency) / buffer->noteFrequency);
    pitchMultiplier = 1.0;
    lastSemitones = 0.0f;
    pitchRatio = 1.0f;
    isLooping = buffer->isLooping;
    noteVolume = volume;
    ampEnvelope.start();
    clearAmplitudeRamp();
    setRates(rate);
    filterEnvelope.start();
    pitchEnvelope.start();
    pitchEnvelopeSemitones = 0.0f;
    vibratoSemitones = 0.0f;
    applyGlide(note, frequency);
    restartVibratoIfDue();
}

void EngineVoice::restartNewNote(unsigned note, const KeyedSampleBuffer* buffer, float rate, float frequency,
                                 float volume) {
    setRates(rate);
    applyGlide(note, frequency);
    setIncrement(sampleBuffer);
    pitchEnvelopeSemitones = 0.0f;
    vibratoSemitones = 0.0f;
    restartWith(buffer, volume);
}

void EngineVoice::restartNewNoteLegato(unsigned note, float rate, float frequency) {
    setRates(rate);
    applyGlide(note, frequency);
    setIncrement(sampleBuffer);
}

void EngineVoice::restartSameNote(const KeyedSampleBuffer* buffer, float volume) {
    restartWith(buffer, volume);
}

void EngineVoice::restartWith(const KeyedSampleBuffer* buffer, float volume) {
    previousNoteVolume = noteVolume;
    pendingSampleBuffer = buffer;
    ampEnvelope.restart();
    noteVolume = volume;
    filterEnvelope.restart();
    pitchEnvelope.restart();
    restartVibratoIfDue();
}

void EngineVoice::release(bool loopThruRelease) {
    if (!loopThruRelease) isLooping = false;
    ampEnvelope.release();
    filterEnvelope.release();
    pitchEnvelope.release();
}

void EngineVoice::stop() {
    noteNumber = -1;
    ampEnvelope.reset();
    clearAmplitudeRamp();
    filterEnvelope.reset();
    pitchEnvelope.reset();
}

bool EngineVoice::prepToGetSamples(int frameCount, float masterVolume, float pitchOffset,
                                   float cutoffMultiple, float keyTracking, float cutoffEnvelopeStrength,
                                   float cutoffEnvelopeVelocityScaling, float resonance,
                                   float pitchADSRSemitones, float voiceLFODepth, float voiceLFOFrequency) {
    if (prepareChunk({frameCount, masterVolume, pitchOffset, cutoffMultiple, keyTracking,
                      cutoffEnvelopeStrength, cutoffEnvelopeVelocityScaling, resonance, pitchADSRSemitones,
                      voiceLFODepth, voiceLFOFrequency, glideRate ? *glideRate : 0.0f}))
        return true;
    if (isFilterActive) applyFilterSettings();
    return false;
}

void EngineVoice::applyFilterSettings() {
    FilterSettings settings = filterSettings();
    setParametersSideBySide(&settings, 1);
    takeFilterSettings(settings);
}

bool EngineVoice::prepareChunk(const VoiceChunkParameters& parameters) {
    const int frameCount = parameters.frameCount;
    const float masterVolume = parameters.masterVolume;
    const float pitchOffset = parameters.pitchOffset;
    const float cutoffMultiple = parameters.cutoffMultiple;
    const float keyTracking = parameters.keyTracking;
    const float cutoffEnvelopeStrength = parameters.cutoffEnvelopeStrength;
    const float cutoffEnvelopeVelocityScaling = parameters.cutoffEnvelopeVelocityScaling;
    const float resonance = parameters.resonance;
    const float pitchADSRSemitones = parameters.pitchADSRSemitones;
    const float voiceLFODepth = parameters.voiceLFODepth;
    const float voiceLFOFrequency = parameters.voiceLFOFrequency;
    if (ampEnvelope.isIdle()) return true;

    if (ampEnvelope.isPreStarting()) {
        gain = previousNoteVolume * masterVolume;
        ampTarget = ampEnvelope.getSample();
        if (!ampEnvelope.isPreStarting()) {
            gain = noteVolume * masterVolume;
            ampTarget = ampEnvelope.getSample();
            if (pendingSampleBuffer) {
                sampleBuffer = pendingSampleBuffer;
                pendingSampleBuffer = nullptr;
                setIncrement(sampleBuffer);
                samplePosition = sampleBuffer->startPoint;
                isLooping = sampleBuffer->isLooping;
            }
        }
    } else {
        gain = noteVolume * masterVolume;
        ampTarget = ampEnvelope.getSample();
    }
    ampRampFrames = frameCount;
    if (frameCount < 1) {
        ampValue = ampTarget;
        ampIncrement = 0.0f;
    } else {
        ampIncrement = (ampTarget - ampValue) / static_cast<float>(frameCount);
    }

    const float rate = parameters.glideRate;
    if (rate != 0.0f && glideSemitones != 0.0f) {
        const float step = (static_cast<float>(frameCount) / sampleRate) * 12.0f / rate;
        if (glideSemitones > 0.0f) {
            glideSemitones -= step;
            if (glideSemitones < 0.0f) glideSemitones = 0.0f;
        } else {
            glideSemitones += step;
            if (glideSemitones > 0.0f) glideSemitones = 0.0f;
        }
    }

    pitchEnvelopeSemitones = pitchEnvelope.getSample() * pitchADSRSemitones;
    vibratoLFO.setFrequency(voiceLFOFrequency);
    // Without depth the vibrato only keeps its phase moving.
    vibratoSemitones =
        voiceLFODepth != 0.0f ? vibratoLFO.getSample() * voiceLFODepth : (vibratoLFO.advance(), 0.0f);

    const float semitones = glideSemitones + pitchOffset + pitchEnvelopeSemitones + vibratoSemitones;
    // The exponentials cost more than the rest of the chunk: reuse them while the pitch holds.
    if (semitones != lastSemitones) {
        lastSemitones = semitones;
        pitchMultiplier = std::pow(2.0, semitones / 12.0);
        pitchRatio = std::exp2(semitones / 12.0f);
    }

    if (cutoffMultiple < 0.0f) {
        isFilterActive = false;
        return false;
    }
    isFilterActive = true;
    const float ratio = pitchRatio;
    const float envelope = filterEnvelope.getSample();
    chunkCutoff = ((ratio * noteFrequency - keyTrackingReference) * keyTracking + keyTrackingReference) *
                  (cutoffMultiple + 1.0f +
                   ((1.0f - cutoffEnvelopeVelocityScaling) + noteVolume * cutoffEnvelopeVelocityScaling) *
                       cutoffEnvelopeStrength * envelope);
    chunkResonance = resonance;
    return false;
}

namespace {
// One channel's value between frames i and next, scaled by the gain. Single
// precision: the result is stored as float, and the conversions of double
// arithmetic cost more than the rest of a frame.
inline float interpolate(const float* samples, int32_t i, int32_t next, float frac, float gain) {
    return ((1.0f - frac) * samples[i] + frac * samples[next]) * gain;
}

// Whether two filters would give the same output for the same input.
bool sameState(const VoiceLowPassFilter& a, const VoiceLowPassFilter& b) {
    return a.feedback == b.feedback && a.drive == b.drive && a.inputDrive == b.inputDrive &&
           a.bandPass == b.bandPass && a.lowPass == b.lowPass;
}
} // namespace

template <bool isMono>
int EngineVoice::readFrames(int length, float* leftValues, float* rightValues, bool& ended) {
    const KeyedSampleBuffer& buffer = *sampleBuffer;
    const double increment = pitchMultiplier * sampleIncrement;
    // Most chunks are whole, neither reach the end nor wrap, and ramp over
    // all their frames or none: those frames need no test. The position only
    // grows, and the sums' rounding stays far inside the slack.
    if (length == wholechunk::frames && (ampRampFrames >= length || ampRampFrames == 0) && increment >= 0.0) {
        // A loaded buffer ends inside its frames; the bound keeps every read there whatever its fields say.
        const double endPoint =
            std::min(static_cast<double>(buffer.endPoint), static_cast<double>(buffer.sampleCount - 1));
        const bool loops = buffer.isLooping && isLooping;
        const double limit = loops ? std::min(endPoint, static_cast<double>(buffer.loopEndPoint)) : endPoint;
        const double reach = samplePosition + length * increment;
        if (reach + 1.0e-9 * (std::fabs(reach) + 1.0) < limit) {
            readWholeChunk<isMono>(increment, leftValues, rightValues);
            return length;
        }
    }
    return readFrameByFrame<isMono>(length, leftValues, rightValues, ended);
}

template <bool isMono>
void EngineVoice::readWholeChunk(double increment, float* leftValues, float* rightValues) {
    const float* left = sampleBuffer->samples.get();
    const float* right = isMono ? left : left + sampleBuffer->sampleCount;
    wholechunk::ReadPoints points;
    wholechunk::findReadPoints(samplePosition, increment, points);
    samplePosition += wholechunk::frames * increment;
    alignas(16) float gains[wholechunk::frames];
    // Adding 0 leaves the amplitude as it is: a held level needs no ramp.
    if (ampRampFrames > 0 && ampIncrement != 0.0f) {
        float amplitude = ampValue;
        for (float& frameGain : gains) {
            amplitude += ampIncrement;
            frameGain = gain * amplitude;
        }
        ampValue = amplitude;
    } else {
        std::fill_n(gains, wholechunk::frames, gain * ampValue);
    }
    ampRampFrames = ampRampFrames > 0 ? ampRampFrames - wholechunk::frames : 0;
    wholechunk::interpolate(left, points, gains, leftValues);
    if constexpr (!isMono) wholechunk::interpolate(right, points, gains, rightValues);
}

template <bool isMono>
int EngineVoice::readFrameByFrame(int length, float* leftValues, float* rightValues, bool& ended) {
    const KeyedSampleBuffer& buffer = *sampleBuffer;
    // Locals, not members: the compiler would otherwise store and reload the
    // voice's state around every store of a value.
    const float* left = buffer.samples.get();
    const float* right = isMono ? left : left + buffer.sampleCount;
    const int32_t lastFrame = buffer.sampleCount - 1;
    // A loaded buffer ends inside its frames; the bound keeps every read there whatever its fields say.
    const double endPoint = std::min(static_cast<double>(buffer.endPoint), static_cast<double>(lastFrame));
    const bool loops = buffer.isLooping && isLooping;
    const double loopStart = buffer.loopStartPoint;
    const double loopEnd = buffer.loopEndPoint;
    const double loopLength = loopEnd - loopStart;
    const double increment = pitchMultiplier * sampleIncrement;
    const float chunkGain = gain;
    float amplitude = ampValue;
    const float amplitudeStep = ampIncrement;
    int32_t rampFrames = ampRampFrames;
    double position = samplePosition;
    int produced = 0;
    for (; produced < length; ++produced) {
        if (rampFrames > 0) {
            amplitude += amplitudeStep;
            --rampFrames;
        }
        // Past the end point (or at a position that is no number) the note ends.
        if (!(position <= endPoint)) {
            ended = true;
            break;
        }
        const auto i = static_cast<int32_t>(position);
        const auto frac = static_cast<float>(position - static_cast<double>(i));
        // Only at the last frame is there no next one, and there frac is 0:
        // reading the last frame again adds nothing, as the silence after it would.
        const int32_t next = i < lastFrame ? i + 1 : i;
        const float g = chunkGain * amplitude;
        leftValues[produced] = interpolate(left, i, next, frac, g);
        if constexpr (!isMono) rightValues[produced] = interpolate(right, i, next, frac, g);
        position += increment;
        if (loops && position > loopEnd) {
            // fmod keeps the position inside the loop however far one frame overshoots it.
            position = loopStart + std::fmod(position - loopEnd, loopLength);
        }
    }
    ampValue = amplitude;
    ampRampFrames = rampFrames;
    samplePosition = position;
    return produced;
}

bool EngineVoice::readSilence(int frameCount) {
    // Nothing to read: the frames are silent until the position passes the end point.
    chunkFrames = 0;
    for (int frame = 0; frame < frameCount; ++frame) {
        if (ampRampFrames > 0) {
            ampValue += ampIncrement;
            --ampRampFrames;
        }
        if (samplePosition > sampleBuffer->endPoint) return true;
        samplePosition += pitchMultiplier * sampleIncrement;
    }
    return false;
}

bool EngineVoice::readChunk(int frameCount) {
    const KeyedSampleBuffer& buffer = *sampleBuffer;
    if (!buffer.samples || buffer.sampleCount <= 0) return readSilence(frameCount);
    const bool mono = buffer.channelCount == 1;
    // A mono sample through two filters in the same state: one filter does for both.
    filtersAgree = isFilterActive && mono && sameState(leftFilter, rightFilter);
    rightIsLeft = mono && (!isFilterActive || filtersAgree);
    bool ended = false;
    // With the filters on, the values read are their input; otherwise they go to the outputs as they are.
    auto& values = isFilterActive ? filterInput : chunkValues;
    chunkFrames = mono ? readFrames<true>(frameCount, values[0], values[0], ended)
                       : readFrames<false>(frameCount, values[0], values[1], ended);
    return ended;
}

void EngineVoice::addChunk(float* leftOutput, float* rightOutput) {
    const float* left = chunkValues[0];
    const float* right = rightIsLeft ? chunkValues[0] : chunkValues[1];
    if (chunkFrames == chunkLimit) {
        // A whole chunk, the usual case: four frames at a time.
        using Float4 = float __attribute__((vector_size(16)));
        for (int k = 0; k < chunkLimit; k += 4) {
            Float4 leftSum, rightSum, leftValue, rightValue;
            std::memcpy(&leftSum, leftOutput + k, sizeof leftSum);
            std::memcpy(&rightSum, rightOutput + k, sizeof rightSum);
            std::memcpy(&leftValue, left + k, sizeof leftValue);
            std::memcpy(&rightValue, right + k, sizeof rightValue);
            leftSum += leftValue;
            rightSum += rightValue;
            std::memcpy(leftOutput + k, &leftSum, sizeof leftSum);
            std::memcpy(rightOutput + k, &rightSum, sizeof rightSum);
        }
    } else {
        for (int k = 0; k < chunkFrames; ++k) {
            leftOutput[k] += left[k];
            rightOutput[k] += right[k];
        }
    }
    // The right filter catches up with the left one, which ran for both: they
    // agreed on their coefficients, and now share the state again.
    if (filtersAgree) rightFilter.takeState(leftFilter);
    chunkFrames = 0;
}

bool EngineVoice::getSamples(int frameCount, float* leftOutput, float* rightOutput) {
    if (!sampleBuffer) return true;
    bool ended = false;
    for (int first = 0; first < frameCount && !ended; first += chunkLimit) {
        ended = readChunk(std::min(chunkLimit, frameCount - first));
        FilterLane lanes[maxLanes];
        filterSideBySide(lanes, addFilterLanes(lanes));
        addChunk(leftOutput + first, rightOutput + first);
    }
    return ended;
}

} // namespace tessaly
