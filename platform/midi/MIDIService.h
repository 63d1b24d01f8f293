#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "midi/MIDIServiceListener.h"

namespace midi {

// A client of the system's MIDI service. A machine without MIDI gives a client that lists no
// inputs; creating one never fails.
class MIDIService {
public:
    virtual ~MIDIService() = default;

    using Factory = std::function<std::shared_ptr<MIDIService>()>;
    // A new client of the system's service (or of the factory a test installed).
    static std::shared_ptr<MIDIService> create();
    // Replaces how clients are made; null restores the system's service.
    static void setFactory(Factory factory);

    // Names of the MIDI sources, in the service's order.
    virtual std::vector<std::string> inputNames() = 0;
    // Connects the source of that name to this client; an empty name connects every source.
    virtual void openInput(const std::string& name) = 0;
    virtual void closeAllInputs() = 0;
    // Listeners are held weakly; one that is gone is skipped.
    virtual void addListener(std::weak_ptr<MIDIServiceListener> listener) = 0;
    virtual void removeAllListeners() = 0;
};

} // namespace midi
