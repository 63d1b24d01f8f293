#pragma once

#include "Sound/Engine/EnvelopeSegment.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly {

// Runs a table of envelope segments, one step at a time.
class EnvelopeSegmentRunner {
public:
    using SegmentTable = std::vector<EnvelopeSegment>;

    void initSegment(double start, double end, double curveOffset, int32_t length);
    void loadSegment();
    void loadSegmentFrom(double value);
    void setSegments(const SegmentTable* table, int32_t index);
    // Moves past zero-length entries; returns false (and goes idle) when none is left.
    bool skipEmptySegments();
    void startAt(int32_t index);
    void continueAt(int32_t index);
    // Inline: the voices step three envelopes every chunk.
    double step() {
        if (!isHorizontal) {
            output = isLinear ? output + stepFactor : expOffset + stepFactor * output;
            if ((isRising && output >= target) || (!isRising && output <= target)) {
                output = target;
                moveOn();
            }
            return output;
        }
        output = target;
        if (holdLength >= 0 && ++holdCounter >= holdLength) moveOn();
        return output;
    }

    double output = 0.0;
    double target = 0.0;
    double expOffset = 0.0;
    double stepFactor = 0.0;
    bool isRising = false;
    bool isHorizontal = true;
    int32_t holdCounter = 0;
    int32_t holdLength = -1;
    bool isLinear = true;
    const SegmentTable* segments = nullptr;
    int32_t segmentIndex = 0;

private:
    const EnvelopeSegment& current() const { return (*segments)[static_cast<size_t>(segmentIndex)]; }
    int32_t tableSize() const { return segments ? static_cast<int32_t>(segments->size()) : 0; }
    void moveOn();
};

} // namespace tessaly
