/*
 * Renders one sampler voice: it reads a keyed sample buffer at a pitch-scaled rate under
 * amplitude, filter and pitch envelopes, glide and vibrato, and adds the result into stereo
 * outputs, through the filter when one is active. A note begins with start or one of the restarts
 * and ends with release and stop. For each render block, prepToGetSamples first sets the chunk's
 * gain, amplitude ramp, pitch multiplier and cutoff; getSamples then reads chunks of up to
 * chunkLimit frames, through a whole-chunk fast path when it stays below readLimit and frame by
 * frame otherwise. A restart fades the old note through the restart-fade segment at the old volume
 * and swaps in the pending buffer when that segment ends.
 */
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

// The vibrato table holds 256 entries of one sine cycle.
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

// glideSemitones is the offset that keeps the pitch at the old note; prepareChunk walks it to 0.
// Example: 440 Hz to 880 Hz gives -12, so the new note starts an octave down, at the old pitch.
void EngineVoice::applyGlide(unsigned note, float frequency) {
    glideSemitones = 0.0f;
    // No glide without a rate, on a voice's first note, or for an unchanged frequency; a change
    // below 0.01 semitone is dropped.
    if (glideRate && *glideRate != 0.0f && noteFrequency != 0.0f && noteFrequency != frequency) {
        glideSemitones = static_cast<float>(-12.0 * std::log2(frequency / noteFrequency));
        if (std::fabs(glideSemitones) < 0.01f) glideSemitones = 0.0f;
    }
    noteFrequency = frequency;
    noteNumber = static_cast<int32_t>(note);
}

// With restartVoiceLFO the phase returns to 0 on every start and restart; otherwise only on the
// voice's first note.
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
    // Reading begins at the buffer's start point, not at frame 0.
    samplePosition = buffer->startPoint;
    // The increment needs the new note's frequency before the glide rule stores it.
    sampleIncrement = (static_cast<double>(buffer->sampleRate) / rate) *
                      (static_cast<double>(frequency) / buffer->noteFrequency);
    pitchMultiplier = 1.0;
    lastSemitones = 0.0f;
    pitchRatio = 1.0f;
    isLooping = buffer->isLooping;
    // Must follow the assignments above: the limit depends on sampleBuffer and isLooping.
    findReadLimit();
    noteVolume = volume;
    ampEnvelope.start();
    // The envelope's first chunk ramps up from 0 rather than from the previous note's last
    // amplitude.
    clearAmplitudeRamp();
    setRates(rate);
    filterEnvelope.start();
    pitchEnvelope.start();
    pitchEnvelopeSemitones = 0.0f;
    vibratoSemitones = 0.0f;
    // noteFrequency still holds the previous note here, so a new note on a reused voice can glide
    // from it.
    applyGlide(note, frequency);
    restartVibratoIfDue();
}

void EngineVoice::restartNewNote(unsigned note, const KeyedSampleBuffer* buffer, float rate, float frequency,
                                 float volume) {
    setRates(rate);
    applyGlide(note, frequency);
    // Uses the buffer still playing and the new frequency; the new buffer waits in
    // pendingSampleBuffer until the restart fade ends.
    setIncrement(sampleBuffer);
    pitchEnvelopeSemitones = 0.0f;
    vibratoSemitones = 0.0f;
    restartWith(buffer, volume);
}

// Legato: no envelope restarts and no buffer change, only the new pitch and its glide.
void EngineVoice::restartNewNoteLegato(unsigned note, float rate, float frequency) {
    setRates(rate);
    applyGlide(note, frequency);
    setIncrement(sampleBuffer);
}

void EngineVoice::restartSameNote(const KeyedSampleBuffer* buffer, float volume) {
    restartWith(buffer, volume);
}

void EngineVoice::restartWith(const KeyedSampleBuffer* buffer, float volume) {
    // The restart fade scales by this old volume, so the old note fades out at its own loudness.
    previousNoteVolume = noteVolume;
    pendingSampleBuffer = buffer;
    ampEnvelope.restart();
    noteVolume = volume;
    filterEnvelope.restart();
    pitchEnvelope.restart();
    restartVibratoIfDue();
}

void EngineVoice::release(bool loopThruRelease) {
    // Without looping through the release, the read limit moves from the loop end out to the end
    // point.
    if (!loopThruRelease) isLooping = false;
    findReadLimit();
    ampEnvelope.release();
    filterEnvelope.release();
    pitchEnvelope.release();
}

// The idle envelope makes the next prepareChunk return true, so the voice renders nothing more.
void EngineVoice::stop() {
    noteNumber = -1;
    ampEnvelope.reset();
    clearAmplitudeRamp();
    filterEnvelope.reset();
    pitchEnvelope.reset();
}

// Returns true when the voice is idle and has nothing to render.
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
    // An idle voice returns before any state changes.
    if (ampEnvelope.isIdle()) return true;

    // During the restart fade the old volume applies. If this step left the fade, the new volume
    // and one more envelope step apply at once, and the pending buffer starts from its own start
    // point.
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
                findReadLimit();
            }
        }
    } else {
        gain = noteVolume * masterVolume;
        ampTarget = ampEnvelope.getSample();
    }
    // The amplitude ramps linearly over the chunk. Example: from 0.2 to a target of 0.6 over 64
    // frames, each frame adds 0.00625; with no frames it jumps to the target.
    ampRampFrames = frameCount;
    if (frameCount < 1) {
        ampValue = ampTarget;
        ampIncrement = 0.0f;
    } else {
        ampIncrement = (ampTarget - ampValue) / static_cast<float>(frameCount);
    }

    const float rate = parameters.glideRate;
    if (rate != 0.0f && glideSemitones != 0.0f) {
        // rate is seconds per twelve semitones. Example: 64 frames at 44100 Hz with rate 0.5 take
        // 0.00145 s, about 0.035 semitone; the clamps stop the glide at 0 rather than past it.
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

    // Glide, transposition, pitch envelope and vibrato add in semitones before one conversion to a
    // ratio.
    const float semitones = glideSemitones + pitchOffset + pitchEnvelopeSemitones + vibratoSemitones;
    // The exponentials cost more than the rest of the chunk: reuse them while the pitch holds.
    if (semitones != lastSemitones) {
        lastSemitones = semitones;
        // The double multiplier scales the read position; the float ratio feeds the cutoff.
        pitchMultiplier = std::pow(2.0, semitones / 12.0);
        pitchRatio = std::exp2(semitones / 12.0f);
    }

    // A negative cutoff multiple turns the filter off; the voice still renders.
    if (cutoffMultiple < 0.0f) {
        isFilterActive = false;
        return false;
    }
    isFilterActive = true;
    const float ratio = pitchRatio;
    const float envelope = filterEnvelope.getSample();
    // With key tracking 1 the base follows the pitched note, with 0 it stays at the reference. The
    // envelope term is scaled by note volume as far as the velocity scaling asks. Example: 440 Hz,
    // ratio 1, tracking 1, multiple 3, envelope 0 gives 440 × 4 = 1760.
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
    // Example: frac 0.25 between 0.4 and 0.8 with gain 0.5 gives (0.3 + 0.2) × 0.5 = 0.25.
    return ((1.0f - frac) * samples[i] + frac * samples[next]) * gain;
}

} // namespace

void EngineVoice::findReadLimit() {
    const KeyedSampleBuffer* buffer = sampleBuffer;
    // Minus infinity makes the whole-chunk test fail, so reads go frame by frame, where an empty
    // buffer gives silence.
    if (!buffer || !buffer->samples || buffer->sampleCount <= 0) {
        readLimit = -std::numeric_limits<double>::infinity();
        return;
    }
    // A loaded buffer ends inside its frames; the bound keeps every read there whatever its fields say.
    const double endPoint =
        std::min(static_cast<double>(buffer->endPoint), static_cast<double>(buffer->sampleCount - 1));
    const bool loops = buffer->isLooping && isLooping;
    // A looping note wraps at the loop end, so the loop end caps the limit when it comes first.
    readLimit = loops ? std::min(endPoint, static_cast<double>(buffer->loopEndPoint)) : endPoint;
}

template <bool isMono, bool adds>
void EngineVoice::readWholeChunk(double increment, float* leftOutput, float* rightOutput) {
    const float* left = sampleBuffer->samples.get();
    // Stereo samples are planar: the right channel follows all left frames in the same array. A
    // mono buffer reads its one channel twice.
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
    // Stays at 0 or above, because a running ramp covers at least this chunk.
    ampRampFrames = ampRampFrames > 0 ? ampRampFrames - wholechunk::frames : 0;
    if constexpr (adds)
        wholechunk::interpolateAdding(left, right, points, gains, leftOutput, rightOutput);
    else
        wholechunk::interpolateInterleaved(left, right, points, gains, &filterInput[0][0]);
}

// Returns the frames produced; stops early and sets ended once the position passes the end point.
template <bool isMono, bool adds>
int EngineVoice::readFrameByFrame(int length, float* leftOutput, float* rightOutput, bool& ended) {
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
        const float leftValue = interpolate(left, i, next, frac, g);
        const float rightValue = isMono ? leftValue : interpolate(right, i, next, frac, g);
        if constexpr (adds) {
            leftOutput[produced] += leftValue;
            rightOutput[produced] += rightValue;
        } else {
            filterInput[produced][0] = leftValue;
            filterInput[produced][1] = rightValue;
        }
        position += increment;
        // Example: loop 1000…2000 and position 2001.5 gives 1000 + fmod(1.5, 1000) = 1001.5.
        if (loops && position > loopEnd) {
            // fmod keeps the position inside the loop however far one frame overshoots it.
            position = loopStart + std::fmod(position - loopEnd, loopLength);
        }
    }
    // The locals go back to the members so the next chunk continues from here.
    ampValue = amplitude;
    ampRampFrames = rampFrames;
    samplePosition = position;
    return produced;
}

// Returns true once the position passes the buffer's end point; with chunkFrames 0, addChunk adds
// nothing for these frames.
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

bool EngineVoice::readChunk(int frameCount, float* leftOutput, float* rightOutput) {
    // Most chunks are whole, neither reach the end nor wrap, and ramp over
    // all their frames or none: those frames need no test. The position only
    // grows, and the sums' rounding stays far inside the slack.
    if (frameCount == wholechunk::frames && (ampRampFrames >= frameCount || ampRampFrames == 0)) {
        const double increment = pitchMultiplier * sampleIncrement;
        const double reach = samplePosition + frameCount * increment;
        // The small margin scales with the position: a reach of 1000 needs to stay about 1e-6
        // below the limit. A negative increment always goes frame by frame.
        if (increment >= 0.0 && reach + 1.0e-9 * (std::fabs(reach) + 1.0) < readLimit) {
            const bool mono = sampleBuffer->channelCount == 1;
            // Unfiltered, the values go to the outputs as they are read; a mono sample goes
            // through both filters, left and right.
            chunkFrames = isFilterActive ? frameCount : 0;
            if (!isFilterActive && mono)
                readWholeChunk<true, true>(increment, leftOutput, rightOutput);
            else if (!isFilterActive)
                readWholeChunk<false, true>(increment, leftOutput, rightOutput);
            else if (mono)
                readWholeChunk<true, false>(increment, leftOutput, rightOutput);
            else
                readWholeChunk<false, false>(increment, leftOutput, rightOutput);
            return false;
        }
    }
    return readChunkFrameByFrame(frameCount, leftOutput, rightOutput);
}

bool EngineVoice::readChunkFrameByFrame(int frameCount, float* leftOutput, float* rightOutput) {
    const KeyedSampleBuffer& buffer = *sampleBuffer;
    // A buffer without frames still advances its position and ramp, so the note can end.
    if (!buffer.samples || buffer.sampleCount <= 0) return readSilence(frameCount);
    const bool mono = buffer.channelCount == 1;
    bool ended = false;
    if (!isFilterActive) {
        chunkFrames = 0;
        if (mono)
            readFrameByFrame<true, true>(frameCount, leftOutput, rightOutput, ended);
        else
            readFrameByFrame<false, true>(frameCount, leftOutput, rightOutput, ended);
        return ended;
    }
    // Only frames actually read count, so a note ending mid-chunk adds no stale values.
    chunkFrames = mono ? readFrameByFrame<true, false>(frameCount, leftOutput, rightOutput, ended)
                       : readFrameByFrame<false, false>(frameCount, leftOutput, rightOutput, ended);
    return ended;
}

// chunkValues hold frames as left/right pairs. A whole chunk is split four frames at a time: picks
// 0, 2, 4, 6 of two pairs-of-pairs are the lefts, 1, 3, 5, 7 the rights. The step of four relies
// on chunkLimit being a multiple of 4.
void EngineVoice::addChunk(float* leftOutput, float* rightOutput) {
    if (chunkFrames == chunkLimit) {
        // A whole chunk, the usual case: four frames at a time.
        using Float4 = float __attribute__((vector_size(16)));
        for (int k = 0; k < chunkLimit; k += 4) {
            Float4 first, second, leftSum, rightSum;
            // memcpy places no alignment demand on the outputs or the chunk values.
            std::memcpy(&first, chunkValues[k], sizeof first);
            std::memcpy(&second, chunkValues[k + 2], sizeof second);
            std::memcpy(&leftSum, leftOutput + k, sizeof leftSum);
            std::memcpy(&rightSum, rightOutput + k, sizeof rightSum);
            leftSum += __builtin_shufflevector(first, second, 0, 2, 4, 6);
            rightSum += __builtin_shufflevector(first, second, 1, 3, 5, 7);
            std::memcpy(leftOutput + k, &leftSum, sizeof leftSum);
            std::memcpy(rightOutput + k, &rightSum, sizeof rightSum);
        }
    } else {
        for (int k = 0; k < chunkFrames; ++k) {
            leftOutput[k] += chunkValues[k][0];
            rightOutput[k] += chunkValues[k][1];
        }
    }
    // Cleared so the same values are never added twice.
    chunkFrames = 0;
}

// Returns true when the note's sample has ended, and also when there is no buffer.
bool EngineVoice::getSamples(int frameCount, float* leftOutput, float* rightOutput) {
    if (!sampleBuffer) return true;
    bool ended = false;
    // Each chunk is read, filtered and added before the next; after the chunk where the note ends,
    // the rest of the block is left untouched.
    for (int first = 0; first < frameCount && !ended; first += chunkLimit) {
        ended = readChunk(std::min(chunkLimit, frameCount - first), leftOutput + first, rightOutput + first);
        StereoFilterRun run;
        filterSideBySide(&run, addFilterRun(&run));
        addChunk(leftOutput + first, rightOutput + first);
    }
    return ended;
}

} // namespace tessaly
