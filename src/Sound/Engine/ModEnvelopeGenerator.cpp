/*
 * Builds a voice's six-entry segment table from the shared parameters and drives the runner
 * through it. Attack, decay and sustain follow each other, release continues from the level it
 * interrupts, and the runner wraps back to idle after release.
 */
#include "Sound/Engine/ModEnvelopeGenerator.h"

#include "Sound/Engine/EnvelopeCurves.h"

namespace tessaly {

void ModEnvelopeGenerator::init() {
    segmentTable.assign(6, EnvelopeSegment{});
    segmentTable[idleSegment] = {0.0, 0.0, 0.0, -1};
    // A linear fade from the current level to 0. Its length is set by updateParams; at 3000 steps
    // per second it lasts 30 steps.
    segmentTable[restartFadeSegment] = {1.0, 0.0, 0.0, 0};
    segmentTable[sustainSegment].length = -1;
    updateParams();
    runner.setSegments(&segmentTable, idleSegment);
}

void ModEnvelopeGenerator::updateParams() {
    // Does nothing before init has sized the table or while no parameters are attached.
    if (segmentTable.size() < 6 || !parameters) return;
    const auto& p = *parameters;
    const double s = p.sustainFraction;
    segmentTable[restartFadeSegment].length = wholeSteps(p.updateRate * restartFadeSeconds);
    segmentTable[attackSegment] = {0.0, 1.0, attackCurveOffset, wholeSteps(p.attackSteps)};
    segmentTable[decaySegment] = {1.0, s, decayCurveOffset, wholeSteps(p.decaySteps)};
    segmentTable[sustainSegment] = {s, s, 0.0, -1};
    segmentTable[releaseSegment] = {s, 0.0, decayCurveOffset, wholeSteps(p.releaseSteps)};
}

void ModEnvelopeGenerator::release() {
    // Release starts from whatever level the envelope has reached, even partway through the
    // attack.
    const double level = static_cast<float>(runner.isHorizontal ? runner.target : runner.output);
    segmentTable[releaseSegment].initialLevel = level;
    runner.continueAt(releaseSegment);
}

} // namespace tessaly
