#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Sound/MIDIListenerDelegate.h"
#include "midi/MIDIService.h"

namespace tessaly {

// Watches which MIDI inputs exist; incoming MIDI plays nothing. Setup changes reach it on the
// MIDI service's thread and are handled on the main queue, where all its state lives.
class MIDIListener : public midi::MIDIServiceListener, public std::enable_shared_from_this<MIDIListener> {
public:
    static std::shared_ptr<MIDIListener> create();

    std::shared_ptr<midi::MIDIService> midi; // absent until start; emptied when MIDI is closed
    std::weak_ptr<MIDIListenerDelegate> delegate;
    std::vector<std::string> previousInputNames;

    // More than one MIDI input is present.
    bool isConnected() const;
    // Opens a new MIDI client with every source connected, remembers the input names and
    // listens for setup changes.
    void start();
    void receivedSetupChange() override;

private:
    MIDIListener() = default;
    std::vector<std::string> inputNames() const;
    void handleSetupChange();
};

} // namespace tessaly
