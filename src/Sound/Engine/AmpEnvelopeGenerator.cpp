#include "Sound/Engine/AmpEnvelopeGenerator.h"

#include "Sound/Engine/EnvelopeCurves.h"

namespace tessaly {

void AmpEnvelopeGenerator::init() {
    segmentTable.assign(8, EnvelopeSegment{});
    segmentTable[idleSegment] = {0.0, 0.0, 0.0, -1};
    segmentTable[restartFadeSegment] = {1.0, 0.0, 0.0, 0};
    segmentTable[sustainSegment].length = -1;
    updateParams();
    runner.setSegments(&segmentTable, idleSegment);
}

void AmpEnvelopeGenerator::updateParams() {
    if (segmentTable.size() < 8 || !parameters) return;
    const auto& p = *parameters;
    const double s = p.sustainFraction;
    segmentTable[restartFadeSegment].length = static_cast<int32_t>(p.updateRate * restartFadeSeconds);
    segmentTable[attackSegment] = {0.0, 1.0, attackCurveOffset, static_cast<int32_t>(p.attackSteps)};
    segmentTable[holdSegment] = {1.0, 1.0, 0.0, static_cast<int32_t>(p.holdSteps)};
    segmentTable[decaySegment] = {1.0, s, decayCurveOffset, static_cast<int32_t>(p.decaySteps)};
    segmentTable[sustainSegment] = {s, s, 0.0, -1};
    segmentTable[releaseHoldSegment] = {s, s, 0.0, static_cast<int32_t>(p.releaseHoldSteps)};
    segmentTable[releaseSegment] = {s, 0.0, decayCurveOffset, static_cast<int32_t>(p.releaseSteps)};
}

void AmpEnvelopeGenerator::release() {
    const double level = static_cast<float>(runner.isHorizontal ? runner.target : runner.output);
    segmentTable[releaseHoldSegment].initialLevel = level;
    segmentTable[releaseHoldSegment].finalLevel = level;
    segmentTable[releaseSegment].initialLevel = level;
    runner.continueAt(releaseHoldSegment);
}

} // namespace tessaly
