#pragma once

namespace midi {

// Told about the MIDI service's events. Called on the service's own thread.
class MIDIServiceListener {
public:
    virtual ~MIDIServiceListener() = default;
    // The set of MIDI endpoints (or one of their properties) changed.
    virtual void receivedSetupChange() = 0;
};

} // namespace midi
