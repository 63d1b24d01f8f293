#pragma once

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>
#include <utility>

#include "midi/SequencerClient.h"

// An in-process stand-in for the sequencer that one client sees: the sources of other clients,
// this client's subscriptions, and announcements that wake the client's poll through a pipe as
// the kernel's would. The test changes it from its own thread while the service reads it.
class FakeSequencer {
public:
    FakeSequencer() { (void)::pipe2(announcements_, O_CLOEXEC | O_NONBLOCK); }
    ~FakeSequencer() {
        for (int fd : announcements_)
            ::close(fd);
    }
    FakeSequencer(const FakeSequencer&) = delete;
    FakeSequencer& operator=(const FakeSequencer&) = delete;

    // A port of another client appears (or goes), announced as the system announce port would.
    void addSource(int client, int port, const std::string& name) {
        {
            std::lock_guard lock(mutex_);
            sources_.push_back({client, port, name});
        }
        announce();
    }
    void removeSource(const std::string& name) {
        {
            std::lock_guard lock(mutex_);
            std::erase_if(sources_, [&](const auto& source) { return source.name == name; });
        }
        announce();
    }
    void announce() {
        char byte = 1;
        (void)::write(announcements_[1], &byte, 1);
    }
    std::set<std::pair<int, int>> subscriptions() const {
        std::lock_guard lock(mutex_);
        return subscriptions_;
    }

    // The client the service is given; it shares this sequencer.
    class Client final : public midi::SequencerClient {
    public:
        explicit Client(std::shared_ptr<FakeSequencer> sequencer) : sequencer_(std::move(sequencer)) {}
        std::vector<Source> sources() override {
            std::lock_guard lock(sequencer_->mutex_);
            return sequencer_->sources_;
        }
        bool connectFrom(int client, int port) override {
            std::lock_guard lock(sequencer_->mutex_);
            bool exists = std::any_of(
                sequencer_->sources_.begin(), sequencer_->sources_.end(),
                [&](const auto& source) { return source.client == client && source.port == port; });
            return exists && sequencer_->subscriptions_.insert({client, port}).second;
        }
        void disconnectFrom(int client, int port) override {
            std::lock_guard lock(sequencer_->mutex_);
            sequencer_->subscriptions_.erase({client, port});
        }
        std::vector<pollfd> pollDescriptors() override {
            return {{sequencer_->announcements_[0], POLLIN, 0}};
        }
        bool takeSetupChanges() override {
            char bytes[64];
            bool any = false;
            while (::read(sequencer_->announcements_[0], bytes, sizeof bytes) > 0)
                any = true;
            return any;
        }

    private:
        std::shared_ptr<FakeSequencer> sequencer_;
    };

private:
    mutable std::mutex mutex_;
    std::vector<midi::SequencerClient::Source> sources_;
    std::set<std::pair<int, int>> subscriptions_;
    int announcements_[2] = {-1, -1};
};
