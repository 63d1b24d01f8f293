#include <gtest/gtest.h>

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
