#pragma once

#include <poll.h>
#include <string>
#include <vector>

namespace midi {

// What the MIDI service needs of a sequencer client: the ALSA sequencer's in the application, an
// in-process stand-in in tests. Not thread-safe: the service calls it under its own lock.
class SequencerClient {
public:
    struct Source {
        int client;
        int port;
        std::string name;
    };

    virtual ~SequencerClient() = default;

    // Ports of other clients that can be read from and subscribed to, in the sequencer's order
    // (this client's own ports, the system's and hidden ones left out).
    virtual std::vector<Source> sources() = 0;
    // Subscribes this client's input port to the source; false when that fails or already exists.
    virtual bool connectFrom(int client, int port) = 0;
    virtual void disconnectFrom(int client, int port) = 0;
    // Descriptors that become readable when events wait.
    virtual std::vector<pollfd> pollDescriptors() = 0;
    // Takes every waiting event; true when one announced a change of clients or ports, or when
    // events were lost (an announcement may have been among them).
    virtual bool takeSetupChanges() = 0;
};

} // namespace midi
