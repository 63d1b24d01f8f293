#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "midi/MIDIService.h"

typedef struct _snd_seq snd_seq_t;

namespace midi {

// The MIDI service over the ALSA sequencer. Sources are the readable, subscribable ports of
// other clients; setup changes come from the system announce port and are delivered on a
// thread of the client's own. Without a sequencer device the client lists no inputs.
class AlsaMIDIService final : public MIDIService {
public:
    AlsaMIDIService();
    ~AlsaMIDIService() override;

    std::vector<std::string> inputNames() override;
    void openInput(const std::string& name) override;
    void closeAllInputs() override;
    void addListener(std::weak_ptr<MIDIServiceListener> listener) override;
    void removeAllListeners() override;

private:
    struct Source {
        int client;
        int port;
        std::string name;
    };
    std::vector<Source> sources(); // call with mutex_ held
    void listen();
    void notifyListeners();

    std::mutex mutex_;
    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::vector<Source> connected_;
    std::vector<std::weak_ptr<MIDIServiceListener>> listeners_;
    std::thread thread_;
};

} // namespace midi
