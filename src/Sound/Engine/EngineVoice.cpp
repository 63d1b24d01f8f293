#include "Sound/Engine/EngineVoice.h"

#include <cmath>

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
    samplePosition = buffer->startPoint;
    // The increment needs the new note's frequency before the glide rule stores it.
    sampleIncrement = (static_cast<double>(buffer->sampleRate) / rate) *
                      (static_cast<double>(frequency) / buffer->noteFrequency);
    pitchMultiplier = 1.0;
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
    previousNoteVolume = noteVolume;
    pendingSampleBuffer = buffer;
    ampEnvelope.restart();
    noteVolume = volume;
    filterEnvelope.restart();
    pitchEnvelope.restart();
    restartVibratoIfDue();
}

void EngineVoice::restartNewNoteLegato(unsigned note, float rate, float frequency) {
    setRates(rate);
    applyGlide(note, frequency);
    setIncrement(sampleBuffer);
}

void EngineVoice::restartSameNote(const KeyedSampleBuffer* buffer, float volume) {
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

bool EngineVoice::prepToGetSamples(int frameCount, float masterVolume, float pitchOffset, float cutoffMultiple,
                                   float keyTracking, float cutoffEnvelopeStrength,
                                   float cutoffEnvelopeVelocityScaling, float resonance, float pitchADSRSemitones,
                                   float voiceLFODepth, float voiceLFOFrequency) {
    if (ampEnvelope.isIdle()) return true;

    if (ampEnvelope.isPreStarting()) {
        gain = previousNoteVolume * masterVolume;
        ampTarget = ampEnvelope.getSample();
        if (!ampEnvelope.isPreStarting()) {
            gain = noteVolume * masterVolume;
            ampTarget = ampEnvelope.getSample();
            if (pendingSampleBuffer) {
                sampleBuffer = pendingSampleBuffer;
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
    vibratoSemitones = vibratoLFO.getSample() * voiceLFODepth;

    const float semitones = glideSemitones + pitchOffset + pitchEnvelopeSemitones + vibratoSemitones;
    pitchMultiplier = std::pow(2.0, semitones / 12.0);

    if (cutoffMultiple < 0.0f) {
        isFilterActive = false;
        return false;
    }
    isFilterActive = true;
    const float ratio = std::exp2(semitones / 12.0f);
    const float envelope = filterEnvelope.getSample();
    const float cutoff =
        ((ratio * noteFrequency - keyTrackingReference) * keyTracking + keyTrackingReference) *
        (cutoffMultiple + 1.0f +
         ((1.0f - cutoffEnvelopeVelocityScaling) + noteVolume * cutoffEnvelopeVelocityScaling) *
             cutoffEnvelopeStrength * envelope);
    leftFilter.setParameters(cutoff, resonance);
    rightFilter.setParameters(cutoff, resonance);
    return false;
}

bool EngineVoice::getSamples(int frameCount, float* leftOutput, float* rightOutput) {
    const KeyedSampleBuffer* buffer = sampleBuffer;
    if (!buffer) return true;
    const float* samples = buffer->samples.get();
    const int64_t count = buffer->sampleCount;
    const double endPoint = buffer->endPoint;
    const bool loops = buffer->isLooping && isLooping;
    const double loopStart = buffer->loopStartPoint;
    const double loopEnd = buffer->loopEndPoint;
    const double loopLength = loopEnd - loopStart;
    const double increment = pitchMultiplier * sampleIncrement;
    const float* right = buffer->channelCount == 1 ? samples : samples + count;
    const bool hasData = samples && count > 0;

    for (int frame = 0; frame < frameCount; ++frame) {
        if (ampRampFrames > 0) {
            ampValue += ampIncrement;
            --ampRampFrames;
        }
        if (samplePosition > endPoint) return true;

        float leftValue = 0.0f;
        float rightValue = 0.0f;
        if (hasData) {
            const auto i = static_cast<int64_t>(samplePosition);
            const double frac = samplePosition - static_cast<double>(i);
            const double g = static_cast<double>(gain) * ampValue;
            const bool inside = i >= 0 && i < count;
            const bool nextInside = i + 1 >= 0 && i + 1 < count;
            const double l0 = inside ? samples[i] : 0.0;
            const double l1 = nextInside ? samples[i + 1] : 0.0;
            const double r0 = inside ? right[i] : 0.0;
            const double r1 = nextInside ? right[i + 1] : 0.0;
            leftValue = static_cast<float>(((1.0 - frac) * l0 + frac * l1) * g);
            rightValue = static_cast<float>(((1.0 - frac) * r0 + frac * r1) * g);
        }

        samplePosition += increment;
        if (loops && samplePosition > loopEnd) {
            // fmod keeps the position inside the loop however far one frame overshoots it.
            samplePosition = loopStart + std::fmod(samplePosition - loopEnd, loopLength);
        }

        if (isFilterActive) {
            leftValue = leftFilter.process(leftValue);
            rightValue = rightFilter.process(rightValue);
        }
        leftOutput[frame] += leftValue;
        rightOutput[frame] += rightValue;
    }
    return false;
}

} // namespace tessaly
