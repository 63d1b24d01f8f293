/*
 * Lists and connects sequencer sources under mutex_. One thread polls the client's descriptors
 * plus a stop pipe and tells listeners when the client reports a setup change. The constructor
 * starts that thread only when a client exists and the pipe opens. The destructor wakes the thread
 * through the pipe and joins it, or detaches it when a listener destroys the service from that
 * same thread.
 */
#include "midi/AlsaMIDIService.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "midi/AlsaSequencerClient.h"

namespace midi {

AlsaMIDIService::AlsaMIDIService() : AlsaMIDIService(AlsaSequencerClient::open()) {}

AlsaMIDIService::AlsaMIDIService(std::unique_ptr<SequencerClient> client) : client_(std::move(client)) {
    if (!client_) return;
    if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without a stop pipe the thread could never be woken, so the service carries on with no
        // client and no inputs.
        client_.reset();
        return;
    }
    thread_ = std::thread([this] { listen(); });
}

AlsaMIDIService::~AlsaMIDIService() {
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
        // Destroyed by a listener on the listening thread, which cannot wait for itself.
        *destroyedWhileNotifying_ = true;
        thread_.detach();
    } else if (thread_.joinable()) {
        char byte = 0;
        (void)::write(stopPipe_[1], &byte, 1);
        thread_.join();
    }
    for (int fd : stopPipe_)
        if (fd >= 0) ::close(fd);
}

std::vector<std::string> AlsaMIDIService::inputNames() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    if (!client_) return names;
    for (auto& source : client_->sources())
        names.push_back(source.name);
    return names;
}

void AlsaMIDIService::openInput(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!client_) return;
    for (auto& source : client_->sources()) {
        if (!name.empty() && source.name != name) continue;
        // Only subscriptions that succeed are recorded for closeAllInputs.
        if (client_->connectFrom(source.client, source.port)) connected_.push_back(source);
    }
}

void AlsaMIDIService::closeAllInputs() {
    std::lock_guard lock(mutex_);
    for (auto& source : connected_)
        client_->disconnectFrom(source.client, source.port);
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
        // A copy, so listeners run without mutex_ held and may call back into the service.
        listeners = listeners_;
    }
    for (auto& weak : listeners)
        if (auto listener = weak.lock()) listener->receivedSetupChange();
}

void AlsaMIDIService::listen() {
    std::vector<pollfd> fds{{stopPipe_[0], POLLIN, 0}};
    {
        std::lock_guard lock(mutex_);
        auto client = client_->pollDescriptors();
        fds.insert(fds.end(), client.begin(), client.end());
    }
    while (true) {
        // An interrupted poll is retried; any other failure ends the thread.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        bool changed = false;
        {
            std::lock_guard lock(mutex_);
            changed = client_->takeSetupChanges();
        }
        if (!changed) continue;
        bool destroyed = false;
        destroyedWhileNotifying_ = &destroyed;
        notifyListeners();
        // This service is gone: touch no member and leave.
        if (destroyed) return;
        destroyedWhileNotifying_ = nullptr;
    }
}

} // namespace midi
