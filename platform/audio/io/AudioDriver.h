#pragma once

#include "audio/io/AudioFormat.h"
#include "foundation/Error.h"

namespace audio {

class AudioEngine;

// Where an engine's output goes: a sound device or memory. A started driver calls
// the engine's render entry points (on a thread of its own or on demand) until it
// is stopped. start() and stop() run on the engine's control thread.
class AudioDriver {
public:
    virtual ~AudioDriver() = default;

    // Begins pulling engine at format; false, with *error filled when given, on failure.
    virtual bool start(AudioEngine& engine, const AudioFormat& format, foundation::Error* error) = 0;
    // Ends pulling: once it returns, no render call of this driver is running or will run.
    virtual void stop() = 0;
    // Whether the driver pulls on a clock of its own, as a sound device does, rather than
    // when asked: the engine then lets its output fade out before stopping it.
    virtual bool pullsOnItsOwn() const { return false; }
};

} // namespace audio
