/*
 * Checks TakeEventsReader, which fills in the events of a take listed from its file. A listed take
 * starts with no events and eventsRead false; request gives a handle and later calls back on the
 * main queue once the events are in, and the tests pump that queue while they wait. Requests after
 * the read, dropped handles, a rename during the read and an unreadable file are covered too.
 */
#include "RecordingFixture.h"

#include "Recording/Takes/TakeEventsReader.h"

#include <filesystem>

using namespace tessaly;
using Event = RecordingEvent;
namespace fs = std::filesystem;

namespace {

class TakeEventsReaderTest : public RecordingTest {
protected:
    // A saved take of one note of `seconds`, and the same file listed without its events.
    std::shared_ptr<Recording> listedTake(double seconds) {
        // One note of 60 from 0 to `seconds`; the first save in a fresh folder is named Recording
        // 1.
        auto saved = take({Event::noteOn(0.0, 60, 0.9), Event::noteOff(seconds, 60)});
        EXPECT_TRUE(saved->save());
        return Recording::listed(saved->url, Recording::fileDate(saved->url));
    }
    // Runs the main queue until `done`, as the main loop would while the reading thread works.
    template <class Done> bool runMainUntil(Done done) {
        // Each check first runs whatever is due on the main queue, where the reader's callbacks
        // arrive.
        return waitFor([&] {
            foundation::DispatchQueue::main().runDue();
            return done();
        });
    }
};

TEST_F(TakeEventsReaderTest, AListedTakeGetsItsEventsOnTheMainQueue) {
    auto listed = listedTake(1.5);
    EXPECT_FALSE(listed->eventsRead);
    EXPECT_TRUE(listed->events.empty());
    EXPECT_EQ(listed->name(), "Recording 1");
    int ready = 0;
    auto request = TakeEventsReader::request(listed, [&] { ++ready; });
    ASSERT_TRUE(request);
    ASSERT_TRUE(runMainUntil([&] { return ready > 0; }));
    EXPECT_TRUE(listed->eventsRead);
    // The events read equal those a direct load of the same file gives.
    EXPECT_EQ(listed->events, Recording::load(listed->url)->events);
    EXPECT_DOUBLE_EQ(listed->duration(), 1.5);
    // Nothing more to wait for.
    EXPECT_FALSE(TakeEventsReader::request(listed, [&] { ++ready; }));
    EXPECT_EQ(ready, 1);
}

TEST_F(TakeEventsReaderTest, EveryRequestOfATakeIsToldAndADroppedOneIsNot) {
    auto first = listedTake(1.0);
    auto second = listedTake(2.0);
    std::vector<std::string> told;
    auto one = TakeEventsReader::request(first, [&] { told.push_back("one"); });
    auto dropped = TakeEventsReader::request(first, [&] { told.push_back("dropped"); });
    auto two = TakeEventsReader::request(first, [&] { told.push_back("two"); });
    // Dropping a handle before the read keeps its callback from running.
    dropped.reset();
    bool secondRead = false;
    auto later = TakeEventsReader::request(second, [&] { secondRead = true; });
    // One file at a time, in turn: once the second is in, the first is too.
    ASSERT_TRUE(runMainUntil([&] { return secondRead; }));
    // The other two requests of the first take are told in the order they asked.
    EXPECT_EQ(told, (std::vector<std::string>{"one", "two"}));
    EXPECT_DOUBLE_EQ(first->duration(), 1.0);
    EXPECT_DOUBLE_EQ(second->duration(), 2.0);
}

TEST_F(TakeEventsReaderTest, ATakeRenamedWhileItsEventsAreReadGetsThoseOfItsNewFile) {
    auto listed = listedTake(3.0);
    bool ready = false;
    auto request = TakeEventsReader::request(listed, [&] { ready = true; });
    // The name changes while the read is pending; the events still come, from the file under its
    // new name.
    ASSERT_FALSE(listed->setName("Evening"));
    ASSERT_TRUE(runMainUntil([&] { return ready; }));
    EXPECT_EQ(listed->name(), "Evening");
    EXPECT_DOUBLE_EQ(listed->duration(), 3.0);
}

TEST_F(TakeEventsReaderTest, AFileThatCannotBeReadGivesATakeWithoutEvents) {
    std::ofstream(documentsFile("Noise.mid")) << "not a MIDI file";
    auto listed =
        Recording::listed(documentsFile("Noise.mid"), Recording::fileDate(documentsFile("Noise.mid")));
    bool ready = false;
    auto request = TakeEventsReader::request(listed, [&] { ready = true; });
    ASSERT_TRUE(runMainUntil([&] { return ready; }));
    // An unreadable file still counts as read, with no events and a duration of 0.
    EXPECT_TRUE(listed->eventsRead);
    EXPECT_TRUE(listed->events.empty());
    EXPECT_EQ(listed->duration(), 0);
}

} // namespace
