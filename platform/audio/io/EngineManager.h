#pragma once

#include "audio/AudioNode.h"
#include "audio/io/AudioEngine.h"
#include "foundation/Error.h"

#include <memory>

namespace audio {

// The process's shared audio engine, as the sound code uses it: one output node,
// start, stop, running. Created on first use with the SDL output device at the
// format of AudioSettings; tests and the offline renderer give it another driver
// through engine().setDriver(). Main thread only.
class EngineManager {
public:
    static AudioEngine& engine();

    static const std::shared_ptr<AudioNode>& output();
    // Null clears the output.
    static void setOutput(std::shared_ptr<AudioNode> node);

    // Starts the shared engine at the settings' format. With playback while muted on,
    // the audio session is given the playback category first.
    static bool start(foundation::Error* error = nullptr);
    static void stop();
    static bool isRunning();

    // Brings the shared engine to the format of AudioSettings (reopening a running device).
    static void applySettings();

    // Stops the engine, clears its output and puts back the SDL device driver (tests).
    static void reset();
};

} // namespace audio
