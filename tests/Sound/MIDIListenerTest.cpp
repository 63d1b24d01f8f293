/*
 * Tests MIDIListener against a fake MIDI service, installed through the MIDIService factory, and a
 * delegate that counts calls. start obtains the service, opens input, records the current input
 * names and registers for setup changes. A later setup change compares the names and tells the
 * delegate only through main-queue work, which the manual clock runs on demand. The tests also
 * check that a vanished delegate or listener is not called.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "Sound/MIDIListener.h"
#include "tests/foundation/ManualClockFixture.h"

using namespace tessaly;

namespace {

// Records opens and listeners instead of touching real MIDI hardware; names is what inputNames
// reports.
class FakeMIDIService : public midi::MIDIService {
public:
    std::vector<std::string> names;
    std::vector<std::string> opened;
    std::vector<std::weak_ptr<midi::MIDIServiceListener>> listeners;

    std::vector<std::string> inputNames() override { return names; }
    void openInput(const std::string& name) override { opened.push_back(name); }
    void closeAllInputs() override { opened.clear(); }
    void addListener(std::weak_ptr<midi::MIDIServiceListener> listener) override {
        listeners.push_back(listener);
    }
    void removeAllListeners() override { listeners.clear(); }

    // What the service does when the system's MIDI setup changes.
    void announce() {
        for (auto& weak : listeners)
            if (auto listener = weak.lock()) listener->receivedSetupChange();
    }
};

struct CountingDelegate : MIDIListenerDelegate {
    int changes = 0;
    void midiInputsDidChange() override { ++changes; }
};

class MIDIListenerTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        service = std::make_shared<FakeMIDIService>();
        // The factory hands every caller this fixture's single fake, so the listener's midi is the
        // very object the test controls.
        midi::MIDIService::setFactory([this] { return service; });
        listener = MIDIListener::create();
        delegate = std::make_shared<CountingDelegate>();
        listener->delegate = delegate;
    }
    void TearDown() override {
        // Clearing the factory keeps later tests from calling a lambda that holds this destroyed
        // fixture.
        midi::MIDIService::setFactory(nullptr);
        ManualClockTest::TearDown();
    }

    std::shared_ptr<FakeMIDIService> service;
    std::shared_ptr<MIDIListener> listener;
    std::shared_ptr<CountingDelegate> delegate;
};

} // namespace

TEST_F(MIDIListenerTest, StartOpensEverySourceAndRemembersNamesWithoutTellingTheDelegate) {
    service->names = {"Keyboard"};
    EXPECT_FALSE(listener->isConnected());
    listener->start();
    EXPECT_EQ(listener->midi, service);
    // A single open with an empty name is expected, not one open per listed input.
    EXPECT_EQ(service->opened, (std::vector<std::string>{""}));
    EXPECT_EQ(listener->previousInputNames, (std::vector<std::string>{"Keyboard"}));
    EXPECT_EQ(service->listeners.size(), 1u);
    main().runDue();
    EXPECT_EQ(delegate->changes, 0);
}

TEST_F(MIDIListenerTest, ConnectedMeansMoreThanOneInput) {
    listener->start();
    for (const auto& [names, connected] : {std::pair{std::vector<std::string>{}, false},
                                           {std::vector<std::string>{"A"}, false},
                                           {std::vector<std::string>{"A", "B"}, true}}) {
        // The names change after start and the answer follows them, so isConnected queries the
        // service each time rather than using the remembered names.
        service->names = names;
        EXPECT_EQ(listener->isConnected(), connected) << names.size();
    }
    listener->midi = nullptr;
    EXPECT_FALSE(listener->isConnected());
}

TEST_F(MIDIListenerTest, OnlyChangedNamesReachTheDelegateOnTheMainQueue) {
    service->names = {"A", "B"};
    listener->start();

    service->announce();
    main().runDue();
    EXPECT_EQ(delegate->changes, 0) << "same names";

    service->names = {"B", "A"};
    service->announce();
    EXPECT_EQ(delegate->changes, 0) << "handled on the main queue, not on the service's thread";
    main().runDue();
    EXPECT_EQ(delegate->changes, 1) << "another order is a change";
    EXPECT_EQ(listener->previousInputNames, (std::vector<std::string>{"B", "A"}));

    service->names = {"B"};
    service->announce();
    main().runDue();
    EXPECT_EQ(delegate->changes, 2);
}

TEST_F(MIDIListenerTest, VanishedDelegateOrListenerIsNotCalled) {
    listener->start();
    service->names = {"New"};
    // With the delegate gone, the names are still recorded. With the listener gone, the work
    // already queued must run without touching it.
    delegate.reset();
    service->announce();
    main().runDue();
    EXPECT_EQ(listener->previousInputNames, (std::vector<std::string>{"New"}));

    service->names = {"Other"};
    service->announce();
    listener.reset();
    EXPECT_NO_FATAL_FAILURE(main().runDue());
}
