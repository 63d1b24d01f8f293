/*
 * Exercises the ALSA-backed MIDI service in two ways: through the system service that
 * MIDIService::create makes, and over FakeSequencer, whose pipe wakes the service's own thread as
 * kernel announcements would. Listeners are told of changes on that thread, so the tests poll with
 * waitFor or block on a promise rather than expect an immediate call. The cases cover source
 * listing and subscription, which listeners get told, calls from other threads, and the last owner
 * letting go from inside a notification.
 */
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <unistd.h>

#include "FakeSequencer.h"
#include "midi/AlsaMIDIService.h"
#include "tests/TestSupport/Wait.h"

using tessaly::test::waitFor;

namespace {

// Counts atomically because notifications arrive on the service's thread while the test thread
// reads the count.
struct CountingListener : midi::MIDIServiceListener {
    std::atomic<int> changes{0};
    void receivedSetupChange() override { ++changes; }
};

bool hasSequencer() {
    // Without a readable and writable sequencer device the system service sees no sources, so
    // tests expect an empty list or skip.
    return ::access("/dev/snd/seq", R_OK | W_OK) == 0;
}

// The test keeps the sequencer pointer so it can add and remove sources and read subscriptions;
// the service reaches the same sequencer through its Client.
std::pair<std::shared_ptr<FakeSequencer>, std::shared_ptr<midi::AlsaMIDIService>> serviceOverFake() {
    auto sequencer = std::make_shared<FakeSequencer>();
    auto service =
        std::make_shared<midi::AlsaMIDIService>(std::make_unique<FakeSequencer::Client>(sequencer));
    return {sequencer, service};
}

// Gives the listener the only reference to the service, which it drops on the service's own
// thread when told of a change; `announce` brings a change about. Returns once it was dropped.
void lastOwnerLetsGoWhileBeingTold(std::shared_ptr<midi::MIDIService> service,
                                   const std::function<void()>& announce) {
    struct DroppingListener : midi::MIDIServiceListener {
        std::shared_ptr<midi::MIDIService> service;
        std::atomic<bool> told{false};
        std::promise<void> dropped;
        void receivedSetupChange() override {
            // The exchange lets only the first notification act, so a later announcement never
            // resets again or sets the promise twice, which std::promise refuses by throwing.
            if (told.exchange(true)) return;
            // Releases the only reference from within the callback, so the service may end while
            // its own thread is running.
            service.reset();
            dropped.set_value();
        }
    };
    auto listener = std::make_shared<DroppingListener>();
    listener->service = std::move(service);
    listener->service->addListener(listener);
    // The future is taken before announce because the notification can come as soon as the change
    // is made.
    auto dropped = listener->dropped.get_future();
    announce();
    // The bounded wait turns a lost notification or a stuck teardown into a failure instead of a
    // hang.
    EXPECT_EQ(dropped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

} // namespace

TEST(AlsaMIDIServiceTest, ClientWorksWithOrWithoutASequencer) {
    // A null factory brings back the system service, undoing any factory a test left set.
    midi::MIDIService::setFactory(nullptr);
    auto service = midi::MIDIService::create();
    ASSERT_TRUE(service);
    auto listener = std::make_shared<CountingListener>();
    service->addListener(listener);
    service->openInput("");
    auto names = service->inputNames();
    // With a real sequencer the list depends on the machine, so only the exclusion of the
    // service's own port is checked.
    if (!hasSequencer()) {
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

TEST(AlsaMIDIServiceTest, OpensAndClosesTheSequencersSources) {
    auto [sequencer, service] = serviceOverFake();
    sequencer->addSource(20, 0, "Keys");
    sequencer->addSource(24, 1, "Pads");
    EXPECT_EQ(service->inputNames(), (std::vector<std::string>{"Keys", "Pads"}));

    service->openInput("Pads");
    // Opening by name subscribes only the matching source, keyed by client and port.
    EXPECT_EQ(sequencer->subscriptions(), (std::set<std::pair<int, int>>{{24, 1}}));
    service->openInput("");
    // The empty name subscribes every listed source; Pads was already subscribed and the set holds
    // it once.
    EXPECT_EQ(sequencer->subscriptions(), (std::set<std::pair<int, int>>{{20, 0}, {24, 1}}));
    service->openInput("Nowhere");
    service->closeAllInputs();
    EXPECT_TRUE(sequencer->subscriptions().empty());
}

TEST(AlsaMIDIServiceTest, TellsLiveListenersOfEachAnnouncedChange) {
    auto [sequencer, service] = serviceOverFake();
    auto kept = std::make_shared<CountingListener>();
    auto gone = std::make_shared<CountingListener>();
    service->addListener(gone);
    service->addListener(kept);
    // gone is released before any announcement, so the counts show that the surviving listener is
    // still told.
    gone.reset();
    sequencer->addSource(20, 0, "Keys");
    EXPECT_TRUE(waitFor([&] { return kept->changes > 0; }));
    // Taking the count first makes the next wait require a fresh notification, not the earlier
    // one.
    int before = kept->changes;
    sequencer->removeSource("Keys");
    EXPECT_TRUE(waitFor([&] { return kept->changes > before; }));
    service->removeAllListeners();
}

TEST(AlsaMIDIServiceTest, LastOwnerMayLetGoWhileBeingToldOfAChange) {
    auto [sequencer, service] = serviceOverFake();
    lastOwnerLetsGoWhileBeingTold(std::move(service),
                                  [sequencer = sequencer] { sequencer->addSource(20, 0, "Keys"); });
}

TEST(AlsaMIDIServiceTest, CallsFromOtherThreadsMeetAnnouncementsSafely) {
    // Announcements keep coming while two threads open, list and close inputs and a third adds
    // and removes listeners; then the service goes away with announcements still arriving.
    auto [sequencer, service] = serviceOverFake();
    auto listener = std::make_shared<CountingListener>();
    std::atomic<bool> done{false};
    std::thread announcer([&, sequencer = sequencer] {
        // Each round adds one of four named sources and removes the one two steps ahead, so the
        // source list keeps changing under the callers.
        for (int i = 0; !done; ++i) {
            sequencer->addSource(30 + i % 4, 0, "Source " + std::to_string(i % 4));
            sequencer->removeSource("Source " + std::to_string((i + 2) % 4));
        }
    });
    auto caller = [&, service = service] {
        for (int i = 0; i < 200; ++i) {
            service->openInput(i % 2 ? "" : "Source 1");
            service->inputNames();
            service->closeAllInputs();
        }
    };
    std::thread first(caller), second(caller);
    std::thread listening([&, service = service] {
        for (int i = 0; i < 200; ++i) {
            service->addListener(listener);
            service->removeAllListeners();
        }
        // Leaves the listener registered so the wait below can see the announcements that follow.
        service->addListener(listener);
    });
    first.join();
    second.join();
    listening.join();
    EXPECT_TRUE(waitFor([&] { return listener->changes > 0; }));
    // Drops the test's reference while announcements still arrive; the announcer stops only
    // afterwards.
    service.reset();
    done = true;
    announcer.join();
}

TEST(AlsaMIDIServiceTest, LastOwnerMayLetGoWhileBeingToldOfAChangeByTheKernel) {
    if (!hasSequencer())
        GTEST_SKIP() << "no ALSA sequencer here: /dev/snd/seq is missing (load the snd-seq kernel module "
                        "to run this case). LastOwnerMayLetGoWhileBeingToldOfAChange and "
                        "CallsFromOtherThreadsMeetAnnouncementsSafely ran the service's threads against an "
                        "in-process fake sequencer instead. Not covered: alsa-lib opening the sequencer "
                        "and making the input port, the subscription to the system announce port, the "
                        "kernel announcing a port of another client, alsa-lib's poll descriptors and "
                        "event reading, and the query of real clients' ports.";
    // A second client of the real sequencer; creating its readable, subscribable port makes the
    // kernel announce a change to the service.
    snd_seq_t* other = nullptr;
    lastOwnerLetsGoWhileBeingTold(std::make_shared<midi::AlsaMIDIService>(), [&] {
        ASSERT_GE(snd_seq_open(&other, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
        snd_seq_create_simple_port(other, "Appearing Source",
                                   SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    });
    if (other) snd_seq_close(other);
}
