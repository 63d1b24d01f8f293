#pragma once

namespace tessaly {

class Sampler;

// Makes the sampler front append every note it starts and stops to `Recording::current`
// while it is set, stamped with that take's clock.
void captureNotesIntoCurrentRecording(Sampler& sampler);

} // namespace tessaly
