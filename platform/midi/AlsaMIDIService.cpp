#include "midi/AlsaMIDIService.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace midi {

namespace {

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

AlsaMIDIService::AlsaMIDIService() {
    // A machine without a sequencer is normal here; checking first keeps alsa-lib from
    // printing an error about it.
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) return;
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        seq_ = nullptr;
        return;
    }
    snd_seq_set_client_name(seq_, "Tessaly");
    port_ = snd_seq_create_simple_port(seq_, "Tessaly Input",
                                       SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port_ < 0 || ::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        snd_seq_close(seq_);
        seq_ = nullptr;
        return;
    }
    snd_seq_connect_from(seq_, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    thread_ = std::thread([this] { listen(); });
}

AlsaMIDIService::~AlsaMIDIService() {
    if (thread_.joinable()) {
        char byte = 0;
        (void)::write(stopPipe_[1], &byte, 1);
        thread_.join();
    }
    for (int fd : stopPipe_)
        if (fd >= 0) ::close(fd);
    if (seq_) snd_seq_close(seq_);
}

std::vector<AlsaMIDIService::Source> AlsaMIDIService::sources() {
    std::vector<Source> result;
    if (!seq_) return result;
    int self = snd_seq_client_id(seq_);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq_, client) >= 0) {
        int id = snd_seq_client_info_get_client(client);
        if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq_, port) >= 0) {
            unsigned caps = snd_seq_port_info_get_capability(port);
            if ((caps & sourceCapabilities) != sourceCapabilities || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                continue;
            result.push_back({id, snd_seq_port_info_get_port(port), snd_seq_port_info_get_name(port)});
        }
    }
    return result;
}

std::vector<std::string> AlsaMIDIService::inputNames() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (auto& source : sources())
        names.push_back(source.name);
    return names;
}

void AlsaMIDIService::openInput(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (auto& source : sources()) {
        if (!name.empty() && source.name != name) continue;
        if (snd_seq_connect_from(seq_, port_, source.client, source.port) >= 0) connected_.push_back(source);
    }
}

void AlsaMIDIService::closeAllInputs() {
    std::lock_guard lock(mutex_);
    for (auto& source : connected_)
        snd_seq_disconnect_from(seq_, port_, source.client, source.port);
    connected_.clear();
}

void AlsaMIDIService::addListener(std::weak_ptr<MIDIServiceListener> listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(listener));
}

void AlsaMIDIService::removeAllListeners() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
}

void AlsaMIDIService::notifyListeners() {
    std::vector<std::weak_ptr<MIDIServiceListener>> listeners;
    {
        std::lock_guard lock(mutex_);
        listeners = listeners_;
    }
    for (auto& weak : listeners)
        if (auto listener = weak.lock()) listener->receivedSetupChange();
}

void AlsaMIDIService::listen() {
    std::vector<pollfd> fds;
    {
        std::lock_guard lock(mutex_);
        int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
        fds.resize(static_cast<size_t>(count) + 1);
        snd_seq_poll_descriptors(seq_, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
    }
    fds[0] = {stopPipe_[0], POLLIN, 0};
    while (true) {
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        bool changed = false;
        {
            std::lock_guard lock(mutex_);
            snd_seq_event_t* event = nullptr;
            while (snd_seq_event_input(seq_, &event) >= 0 && event) {
                // Incoming notes and controllers are not played; only the setup is watched.
                if (isSetupChange(event->type)) changed = true;
            }
        }
        if (changed) notifyListeners();
    }
}

} // namespace midi
