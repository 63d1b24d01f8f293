#include "Sound/Engine/ModEnvelopeGenerator.h"

#include "Sound/Engine/EnvelopeCurves.h"

namespace tessaly {

void ModEnvelopeGenerator::init() {
    segmentTable.assign(6, EnvelopeSegment{});
    segmentTable[idleSegment] = {0.0, 0.0, 0.0, -1};
    segmentTable[restartFadeSegment] = {1.0, 0.0, 0.0, 0};
    segmentTable[sustainSegment].length = -1;
    updateParams();
    runner.setSegments(&segmentTable, idleSegment);
}

void ModEnvelopeGenerator::updateParams() {
    if (segmentTable.size() < 6 || !parameters) return;
    const auto& p = *parameters;
    const double s = p.sustainFraction;
    segmentTable[restartFadeSegment].length = static_cast<int32_t>(p.updateRate * restartFadeSeconds);
    segmentTable[attackSegment] = {0.0, 1.0, attackCurveOffset, static_cast<int32_t>(p.attackSteps)};
    segmentTable[decaySegment] = {1.0, s, decayCurveOffset, static_cast<int32_t>(p.decaySteps)};
    segmentTable[sustainSegment] = {s, s, 0.0, -1};
    segmentTable[releaseSegment] = {s, 0.0, decayCurveOffset, static_cast<int32_t>(p.releaseSteps)};
}

void ModEnvelopeGenerator::release() {
    const double level = static_cast<float>(runner.isHorizontal ? runner.target : runner.output);
    segmentTable[releaseSegment].initialLevel = level;
    runner.continueAt(releaseSegment);
}

} // namespace tessaly
