/*
 * Shapes one voice's amplitude with eight segments that an EnvelopeSegmentRunner steps through,
 * one step per getSample call. init must run first; start enters attack, restart passes through
 * restart fade, release moves to release hold and reset returns to idle. parameters is not owned
 * and may be null.
 */
#pragma once

#include "Sound/Engine/AmpEnvelopeParameters.h"
#include "Sound/Engine/EnvelopeSegmentRunner.h"

namespace tessaly {

// Attack, hold, decay, sustain, release-hold and release of a voice's amplitude.
class AmpEnvelopeGenerator {
public:
    // The enumerators index segmentTable; init sizes it to eight, one per value.
    enum Segment {
        idleSegment,
        restartFadeSegment,
        attackSegment,
        holdSegment,
        decaySegment,
        sustainSegment,
        releaseHoldSegment,
        releaseSegment
    };

    explicit AmpEnvelopeGenerator(const AmpEnvelopeParameters* parameters = nullptr)
        : parameters(parameters) {}

    void init();
    void updateParams();
    void start() { runner.startAt(attackSegment); }
    void restart() { runner.continueAt(restartFadeSegment); }
    void release();
    void reset() { runner.setSegments(&segmentTable, idleSegment); }
    float getSample() { return static_cast<float>(runner.step()); }
    int currentSegment() const { return runner.segmentIndex; }
    bool isIdle() const { return runner.segmentIndex == idleSegment; }
    bool isPreStarting() const { return runner.segmentIndex == restartFadeSegment; }

    // Null keeps updateParams from changing the table.
    const AmpEnvelopeParameters* parameters;
    EnvelopeSegmentRunner runner;
    EnvelopeSegmentRunner::SegmentTable segmentTable;
};

} // namespace tessaly
