#pragma once

namespace tessaly {

class MIDIListenerDelegate {
public:
    virtual ~MIDIListenerDelegate() = default;
    // The set of MIDI inputs changed. Called on the main queue.
    virtual void midiInputsDidChange() = 0;
};

} // namespace tessaly
