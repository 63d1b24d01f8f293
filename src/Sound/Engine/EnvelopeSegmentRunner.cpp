/*
 * Steps an envelope through a shared table of segments. Each segment is loaded as a flat hold, a
 * straight ramp or an exponential approach, and step() moves to the next entry when the target is
 * reached or the hold runs out, wrapping to entry 0. startAt begins a segment at its table level;
 * continueAt begins it at the current output, so the level never jumps.
 */
#include "Sound/Engine/EnvelopeSegmentRunner.h"

#include <cmath>

namespace tessaly {

void EnvelopeSegmentRunner::initSegment(double start, double end, double curveOffset, int32_t length) {
    // With a length below 1 the segment starts at its end level, so a ramp reaches its target on
    // the first step and moves on.
    output = length < 1 ? end : start;
    target = end;
    isHorizontal = end == start;
    isLinear = curveOffset <= 0.0;
    isRising = !isHorizontal && start <= end;
    if (isHorizontal) {
        holdCounter = 0;
        holdLength = length;
        return;
    }
    if (!isLinear) {
        if (length == 0) {
            stepFactor = 0.0;
            expOffset = end;
        } else {
            // Each step multiplies the distance to a point curveOffset beyond the end by
            // stepFactor. Over length steps that distance shrinks from |end-start|+curveOffset
            // down to curveOffset, which is exactly where the end level lies.
            stepFactor = std::exp(-std::log((std::fabs(end - start) + curveOffset) / curveOffset) / length);
            expOffset = (isRising ? end + curveOffset : end - curveOffset) * (1.0 - stepFactor);
        }
        return;
    }
    // A ramp adds stepFactor on every step: going from 0 to 1 over 4 steps adds 0.25 each time.
    stepFactor = length < 1 ? end - output : (end - start) / length;
}

void EnvelopeSegmentRunner::loadSegment() {
    if (tableSize() == 0) {
        initSegment(0.0, 0.0, 0.0, -1);
        return;
    }
    const auto& segment = current();
    initSegment(segment.initialLevel, segment.finalLevel, segment.curveOffset, segment.length);
}

void EnvelopeSegmentRunner::loadSegmentFrom(double value) {
    const auto& segment = current();
    // A flat table entry, such as a sustain, holds at the given value instead of at its table
    // level.
    const double end = segment.initialLevel == segment.finalLevel ? value : segment.finalLevel;
    initSegment(value, end, segment.curveOffset, segment.length);
}

void EnvelopeSegmentRunner::setSegments(const SegmentTable* table, int32_t index) {
    segments = table;
    segmentIndex = index;
    loadSegment();
}

bool EnvelopeSegmentRunner::skipEmptySegments() {
    while (segmentIndex < tableSize() && current().length == 0)
        ++segmentIndex;
    if (segmentIndex >= tableSize()) {
        segmentIndex = 0;
        loadSegment();
        return false;
    }
    return true;
}

void EnvelopeSegmentRunner::startAt(int32_t index) {
    segmentIndex = index;
    if (skipEmptySegments()) loadSegmentFrom(current().initialLevel);
}

void EnvelopeSegmentRunner::continueAt(int32_t index) {
    segmentIndex = index;
    if (skipEmptySegments()) loadSegmentFrom(output);
}

void EnvelopeSegmentRunner::moveOn() {
    ++segmentIndex;
    if (segmentIndex >= tableSize()) segmentIndex = 0;
    loadSegment();
}

} // namespace tessaly
