/*
 * Gives a voice's filter or pitch modulation an attack, decay, sustain and release. Each voice has
 * its own segment table and runner, built from parameters shared by all voices. updateParams must
 * run after those parameters change.
 */
#pragma once

#include "Sound/Engine/EnvelopeSegmentRunner.h"
#include "Sound/Engine/ModEnvelopeParameters.h"

namespace tessaly {

// Attack, decay, sustain and release of a voice's filter cutoff or pitch.
class ModEnvelopeGenerator {
public:
    // The order of these entries is the playing order: the runner moves from each entry to the
    // next and wraps to idleSegment, entry 0, after release.
    enum Segment {
        idleSegment,
        restartFadeSegment,
        attackSegment,
        decaySegment,
        sustainSegment,
        releaseSegment
    };

    explicit ModEnvelopeGenerator(const ModEnvelopeParameters* parameters = nullptr)
        : parameters(parameters) {}

    void init();
    void updateParams();
    void start() { runner.startAt(attackSegment); }
    // Fades from the current level to 0, then continues into the attack.
    void restart() { runner.continueAt(restartFadeSegment); }
    void release();
    void reset() { runner.setSegments(&segmentTable, idleSegment); }
    float getSample() { return static_cast<float>(runner.step()); }
    int currentSegment() const { return runner.segmentIndex; }
    bool isIdle() const { return runner.segmentIndex == idleSegment; }

    const ModEnvelopeParameters* parameters;
    EnvelopeSegmentRunner runner;
    EnvelopeSegmentRunner::SegmentTable segmentTable;
};

} // namespace tessaly
