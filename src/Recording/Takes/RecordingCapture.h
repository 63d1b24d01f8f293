#pragma once

namespace tessaly {

class Sampler;

// Append a note's start or stop to `Recording::current` while it is set, stamped with that take's
// clock; nothing happens without a current take. The application ties them to the sampler front.
void captureNoteOn(int note, double velocity);
void captureNoteOff(int note);

// Ties the sampler front's note hooks to the two above alone: for tools and tests that record
// takes without the application.
void captureNotesIntoCurrentRecording(Sampler& sampler);

} // namespace tessaly
