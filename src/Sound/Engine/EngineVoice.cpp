#include "Sound/Engine/EngineVoice.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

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

    const float rate = glideRate ? *glideRate : 0.0f;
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
    const float cutoff =
        ((ratio * noteFrequency - keyTrackingReference) * keyTracking + keyTrackingReference) *
        (cutoffMultiple + 1.0f +
         ((1.0f - cutoffEnvelopeVelocityScaling) + noteVolume * cutoffEnvelopeVelocityScaling) *
             cutoffEnvelopeStrength * envelope);
    // Both channels take the same coefficients: computed once, copied across.
    if (leftFilter.setParameters(cutoff, resonance)) rightFilter.copyCoefficients(leftFilter);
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
    return a.a0 == b.a0 && a.a1 == b.a1 && a.a2 == b.a2 && a.b1 == b.b1 && a.b2 == b.b2 && a.x1 == b.x1 &&
           a.x2 == b.x2 && a.y1 == b.y1 && a.y2 == b.y2;
}
} // namespace

template <bool isMono, bool isFiltered, bool filtersAgree>
bool EngineVoice::renderFrames(int frameCount, float* leftOutput, float* rightOutput) {
    const KeyedSampleBuffer& buffer = *sampleBuffer;
    // Locals, not members: the compiler would otherwise store and reload the
    // voice's state around every output store.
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
    bool ended = false;

    // Frames go in runs of up to 16: read and scaled first, then filtered in
    // a loop of their own, whose recursion then overlaps with the reading.
    constexpr int run = VoiceLowPassFilter::maxRun;
    // The filters take the values widened: their arithmetic is double.
    using Value = std::conditional_t<isFiltered, double, float>;
    alignas(16) Value leftValues[run];
    alignas(16) Value rightValues[run];
    for (int first = 0; first < frameCount && !ended; first += run) {
        const int length = std::min(run, frameCount - first);
        // Most runs neither reach the end nor wrap, and ramp over all their
        // frames or none: those frames need no test. The position only grows,
        // and the sums' rounding stays far inside the slack.
        const double reach = position + length * increment;
        const double limit = loops ? std::min(endPoint, loopEnd) : endPoint;
        const bool plain = (rampFrames >= length || rampFrames == 0) && increment >= 0.0 &&
                           reach + 1.0e-9 * (std::fabs(reach) + 1.0) < limit;
        int produced = 0;
        if (plain) {
            // Adding 0 leaves the amplitude as it is.
            const float step = rampFrames > 0 ? amplitudeStep : 0.0f;
            rampFrames = rampFrames > 0 ? rampFrames - length : 0;
            const auto readFrame = [&](int frame, float g) {
                // Below the end point, so below the last frame: frame i + 1 exists.
                const auto i = static_cast<int32_t>(position);
                const auto frac = static_cast<float>(position - static_cast<double>(i));
                leftValues[frame] = interpolate(left, i, i + 1, frac, g);
                if constexpr (!isMono) rightValues[frame] = interpolate(right, i, i + 1, frac, g);
                position += increment;
            };
            if (step == 0.0f) {
                // A held level: the gain is the same for every frame.
                const float g = chunkGain * amplitude;
                for (; produced < length; ++produced)
                    readFrame(produced, g);
            } else {
                for (; produced < length; ++produced) {
                    amplitude += step;
                    readFrame(produced, chunkGain * amplitude);
                }
            }
        } else {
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
        }
        float* leftTarget = leftOutput + first;
        float* rightTarget = rightOutput + first;
        if constexpr (!isFiltered) {
            const float* rightSource = isMono ? leftValues : rightValues;
            for (int k = 0; k < produced; ++k) {
                leftTarget[k] += leftValues[k];
                rightTarget[k] += rightSource[k];
            }
        } else {
            alignas(16) float leftFiltered[run];
            alignas(16) float rightFiltered[run];
            leftFilter.processRun(leftValues, leftFiltered, produced);
            // A mono sample through two filters in the same state: one filter does for both.
            if constexpr (!filtersAgree)
                rightFilter.processRun(isMono ? leftValues : rightValues, rightFiltered, produced);
            const float* rightSource = filtersAgree ? leftFiltered : rightFiltered;
            for (int k = 0; k < produced; ++k) {
                leftTarget[k] += leftFiltered[k];
                rightTarget[k] += rightSource[k];
            }
        }
    }
    // The right filter catches up with the left one, which ran for both.
    if constexpr (filtersAgree) rightFilter = leftFilter;
    ampValue = amplitude;
    ampRampFrames = rampFrames;
    samplePosition = position;
    return ended;
}

bool EngineVoice::getSamples(int frameCount, float* leftOutput, float* rightOutput) {
    const KeyedSampleBuffer* buffer = sampleBuffer;
    if (!buffer) return true;
    if (!buffer->samples || buffer->sampleCount <= 0) {
        // Nothing to read: the frames are silent until the position passes the end point.
        for (int frame = 0; frame < frameCount; ++frame) {
            if (ampRampFrames > 0) {
                ampValue += ampIncrement;
                --ampRampFrames;
            }
            if (samplePosition > buffer->endPoint) return true;
            samplePosition += pitchMultiplier * sampleIncrement;
        }
        return false;
    }
    const bool mono = buffer->channelCount == 1;
    if (isFilterActive) {
        if (!mono) return renderFrames<false, true, false>(frameCount, leftOutput, rightOutput);
        return sameState(leftFilter, rightFilter)
                   ? renderFrames<true, true, true>(frameCount, leftOutput, rightOutput)
                   : renderFrames<true, true, false>(frameCount, leftOutput, rightOutput);
    }
    return mono ? renderFrames<true, false, false>(frameCount, leftOutput, rightOutput)
                : renderFrames<false, false, false>(frameCount, leftOutput, rightOutput);
}

} // namespace tessaly
