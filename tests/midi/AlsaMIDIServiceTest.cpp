#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <atomic>
#include <future>
#include <unistd.h>

#include "midi/AlsaMIDIService.h"

namespace {
struct CountingListener : midi::MIDIServiceListener {
    int changes = 0;
    void receivedSetupChange() override { ++changes; }
};
} // namespace

TEST(AlsaMIDIServiceTest, ClientWorksWithOrWithoutASequencer) {
    midi::MIDIService::setFactory(nullptr);
    auto service = midi::MIDIService::create();
    ASSERT_TRUE(service);
    auto listener = std::make_shared<CountingListener>();
    service->addListener(listener);
    service->openInput("");
    auto names = service->inputNames();
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) {
        EXPECT_TRUE(names.empty());
    }
    for (const auto& name : names)
        EXPECT_NE(name, "Tessaly Input") << "our own port is no source";
    service->closeAllInputs();
    service->removeAllListeners();
}

TEST(AlsaMIDIServiceTest, FactoryReplacesTheSystemService) {
    std::shared_ptr<midi::MIDIService> made = std::make_shared<midi::AlsaMIDIService>();
    midi::MIDIService::setFactory([&] { return made; });
    EXPECT_EQ(midi::MIDIService::create(), made);
    midi::MIDIService::setFactory(nullptr);
    EXPECT_NE(midi::MIDIService::create(), made);
}

TEST(AlsaMIDIServiceTest, LastOwnerMayLetGoWhileBeingToldOfAChange) {
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "no ALSA sequencer";
    // Holds the only reference to the service and drops it on the service's own thread.
    struct DroppingListener : midi::MIDIServiceListener {
        std::shared_ptr<midi::MIDIService> service;
        std::atomic<bool> told{false};
        std::promise<void> dropped;
        void receivedSetupChange() override {
            if (told.exchange(true)) return;
            service.reset();
            dropped.set_value();
        }
    };
    auto listener = std::make_shared<DroppingListener>();
    listener->service = std::make_shared<midi::AlsaMIDIService>();
    listener->service->addListener(listener);
    auto dropped = listener->dropped.get_future();

    snd_seq_t* other = nullptr;
    ASSERT_GE(snd_seq_open(&other, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
    snd_seq_create_simple_port(other, "Appearing Source", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                               SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    dropped.wait();
    snd_seq_close(other);
}
