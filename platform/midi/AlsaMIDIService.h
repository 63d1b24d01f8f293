#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "midi/MIDIService.h"
#include "midi/SequencerClient.h"

namespace midi {

// The MIDI service over the ALSA sequencer. Sources are the readable, subscribable ports of
// other clients; setup changes come from the system announce port and are delivered on a
// thread of the client's own. Without a sequencer device the client lists no inputs.
class AlsaMIDIService final : public MIDIService {
public:
    AlsaMIDIService();
    // The same service over another sequencer client (none: no inputs); for tests.
    explicit AlsaMIDIService(std::unique_ptr<SequencerClient> client);
    ~AlsaMIDIService() override;

    std::vector<std::string> inputNames() override;
    void openInput(const std::string& name) override;
    void closeAllInputs() override;
    void addListener(std::weak_ptr<MIDIServiceListener> listener) override;
    void removeAllListeners() override;

private:
    void listen();
    void notifyListeners();

    std::mutex mutex_;
    std::unique_ptr<SequencerClient> client_;
    int stopPipe_[2] = {-1, -1};
    std::vector<SequencerClient::Source> connected_;
    std::vector<std::weak_ptr<MIDIServiceListener>> listeners_;
    std::thread thread_;
    // Set by the listening thread while it tells the listeners of a change: one of them may
    // let go of the last reference to this service, and the thread must then leave at once.
    bool* destroyedWhileNotifying_ = nullptr;
};

} // namespace midi
