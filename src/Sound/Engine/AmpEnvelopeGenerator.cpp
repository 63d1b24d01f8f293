/*
 * Fills and updates the eight-entry segment table that the amplitude envelope's runner steps
 * through. init sizes the table and seeds the idle, restart-fade and sustain entries, updateParams
 * recomputes levels and lengths from the shared parameters, and release rewrites the release
 * levels from wherever the envelope stands. Entries give start level, end level, curve offset and
 * length in steps; idle and sustain, whose two levels are equal, get length -1.
 */
#include "Sound/Engine/AmpEnvelopeGenerator.h"

#include "Sound/Engine/EnvelopeCurves.h"

namespace tessaly {

void AmpEnvelopeGenerator::init() {
    segmentTable.assign(8, EnvelopeSegment{});
    // Restart fade falls from 1 to 0; its length is filled in by updateParams.
    segmentTable[idleSegment] = {0.0, 0.0, 0.0, -1};
    segmentTable[restartFadeSegment] = {1.0, 0.0, 0.0, 0};
    // Set here as well, so sustain keeps length -1 even when parameters is null and updateParams
    // returns early.
    segmentTable[sustainSegment].length = -1;
    updateParams();
    // The runner is pointed at the table only after it is filled, and starts idle.
    runner.setSegments(&segmentTable, idleSegment);
}

void AmpEnvelopeGenerator::updateParams() {
    // Does nothing before init has sized the table, or without parameters.
    if (segmentTable.size() < 8 || !parameters) return;
    const auto& p = *parameters;
    const double s = p.sustainFraction;
    // Seconds become steps by multiplying by the step rate, so changing updateRate changes this
    // length.
    segmentTable[restartFadeSegment].length = wholeSteps(p.updateRate * restartFadeSeconds);
    segmentTable[attackSegment] = {0.0, 1.0, attackCurveOffset, wholeSteps(p.attackSteps)};
    segmentTable[holdSegment] = {1.0, 1.0, 0.0, wholeSteps(p.holdSteps)};
    // Decay falls from full level to the sustain fraction; sustain and release start from that
    // same fraction.
    segmentTable[decaySegment] = {1.0, s, decayCurveOffset, wholeSteps(p.decaySteps)};
    segmentTable[sustainSegment] = {s, s, 0.0, -1};
    segmentTable[releaseHoldSegment] = {s, s, 0.0, wholeSteps(p.releaseHoldSteps)};
    segmentTable[releaseSegment] = {s, 0.0, decayCurveOffset, wholeSteps(p.releaseSteps)};
}

void AmpEnvelopeGenerator::release() {
    // On a flat segment the target is taken, otherwise the current output. Example: released at
    // 0.4 during attack, release hold stays at 0.4 and release falls from 0.4 to 0, not from the
    // sustain fraction.
    const double level = static_cast<float>(runner.isHorizontal ? runner.target : runner.output);
    segmentTable[releaseHoldSegment].initialLevel = level;
    segmentTable[releaseHoldSegment].finalLevel = level;
    segmentTable[releaseSegment].initialLevel = level;
    runner.continueAt(releaseHoldSegment);
}

} // namespace tessaly
