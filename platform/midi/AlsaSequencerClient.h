#pragma once

#include <memory>

#include "midi/SequencerClient.h"

typedef struct _snd_seq snd_seq_t;

namespace midi {

// A client of the ALSA sequencer named "Tessaly" with one input port, "Tessaly Input", subscribed
// to the system announce port so that clients and ports coming and going are announced to it.
class AlsaSequencerClient final : public SequencerClient {
public:
    // None without a sequencer device, or when the client or its port cannot be made.
    static std::unique_ptr<AlsaSequencerClient> open();
    ~AlsaSequencerClient() override;

    std::vector<Source> sources() override;
    bool connectFrom(int client, int port) override;
    void disconnectFrom(int client, int port) override;
    std::vector<pollfd> pollDescriptors() override;
    bool takeSetupChanges() override;

private:
    AlsaSequencerClient(snd_seq_t* seq, int port) : seq_(seq), port_(port) {}

    snd_seq_t* seq_;
    int port_;
};

} // namespace midi
