#pragma once

#include <cstdint>

namespace tessaly {

// How one sample is to be played: its root, the notes and velocities it
// covers, its loop and its start and end points. Loop points of at most 1 are
// fractions of the end point; start and end points of 0 mean the whole sample.
struct TSSampleDescriptor {
    int32_t noteNumber = 0;
    float noteFrequency = 0.0f;
    int32_t minimumNoteNumber = 0;
    int32_t maximumNoteNumber = 0;
    int32_t minimumVelocity = 0;
    int32_t maximumVelocity = 0;
    bool isLooping = false;
    float loopStartPoint = 0.0f;
    float loopEndPoint = 0.0f;
    float startPoint = 0.0f;
    float endPoint = 0.0f;
};

} // namespace tessaly
