/*
 * Wraps an ALSA sequencer handle, opened in nonblocking mode, with one writable port. Sources come
 * from walking every client's ports. Connecting subscribes that port to a source. takeSetupChanges
 * drains pending input and looks only for announcements from the system announce port.
 */
#include "midi/AlsaSequencerClient.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <unistd.h>

namespace midi {

namespace {

// A source must allow both reading and read subscription.
constexpr unsigned sourceCapabilities = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

bool isSetupChange(int type) {
    switch (type) {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
        return true;
    default:
        return false;
    }
}

} // namespace

std::unique_ptr<AlsaSequencerClient> AlsaSequencerClient::open() {
    // A machine without a sequencer is normal here; checking first keeps alsa-lib from
    // printing an error about it.
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) return nullptr;
    snd_seq_t* seq = nullptr;
    // Nonblocking, so takeSetupChanges returns once the queue is empty instead of waiting.
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return nullptr;
    snd_seq_set_client_name(seq, "Tessaly");
    int port =
        snd_seq_create_simple_port(seq, "Tessaly Input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
        snd_seq_close(seq);
        return nullptr;
    }
    // The subscription that lets announcements of clients and ports coming and going reach the
    // port.
    snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    return std::unique_ptr<AlsaSequencerClient>(new AlsaSequencerClient(seq, port));
}

AlsaSequencerClient::~AlsaSequencerClient() {
    snd_seq_close(seq_);
}

std::vector<SequencerClient::Source> AlsaSequencerClient::sources() {
    std::vector<Source> result;
    int self = snd_seq_client_id(seq_);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    // Info records on the stack (alloca), freed when sources returns.
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // -1 makes the query start at the first client; the port is likewise reset to -1 for each
    // client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq_, client) >= 0) {
        int id = snd_seq_client_info_get_client(client);
        if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq_, port) >= 0) {
            unsigned caps = snd_seq_port_info_get_capability(port);
            // Skips ports that lack either capability and those marked as not for export.
            if ((caps & sourceCapabilities) != sourceCapabilities || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                continue;
            result.push_back({id, snd_seq_port_info_get_port(port), snd_seq_port_info_get_name(port)});
        }
    }
    return result;
}

bool AlsaSequencerClient::connectFrom(int client, int port) {
    return snd_seq_connect_from(seq_, port_, client, port) >= 0;
}

void AlsaSequencerClient::disconnectFrom(int client, int port) {
    snd_seq_disconnect_from(seq_, port_, client, port);
}

std::vector<pollfd> AlsaSequencerClient::pollDescriptors() {
    // Asks for the count first, then fills a vector of that size.
    std::vector<pollfd> fds(static_cast<size_t>(snd_seq_poll_descriptors_count(seq_, POLLIN)));
    snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
    return fds;
}

bool AlsaSequencerClient::takeSetupChanges() {
    bool changed = false;
    snd_seq_event_t* event = nullptr;
    // result keeps the last return value, so a -ENOSPC overrun is still known after the loop.
    int result = 0;
    // Reads until the queue is empty (a negative result such as -EAGAIN in nonblocking mode) or an
    // error occurs.
    while ((result = snd_seq_event_input(seq_, &event)) >= 0 && event) {
        // Incoming notes and controllers are not played; only the setup is watched.
        if (isSetupChange(event->type)) changed = true;
    }
    // An overrun may have dropped an announcement among the incoming notes.
    return changed || result == -ENOSPC;
}

} // namespace midi
