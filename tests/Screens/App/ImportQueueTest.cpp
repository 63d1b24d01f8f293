/*
 * Tests ImportQueue on its own, on a manual clock that starts at 100 s, collecting its reports
 * into messages and instruments; each report checks that it runs on the test thread, which drives
 * the main queue. start builds the queue with the given limits, open or takeInInbox hand it work,
 * and finish blocks until afterImports fires, then runs due main-queue tasks so the posted reports
 * arrive. outside writes files beyond Documents and inDocuments writes inside it.
 */
#include "Screens/App/ImportQueue.h"
#include "Sound/Instrument.h"

#include "tests/TestSupport/Sound/SoundFixture.h"

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/FileManager.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

namespace fs = std::filesystem;

namespace tessaly {
namespace {

// An import queue whose reports are collected, on a manual clock.
class ImportQueueTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        clock = std::make_shared<foundation::ManualClock>(100.0);
        foundation::setClock(clock);
        // Main-queue tasks still pending from earlier tests are dropped so they cannot report
        // here.
        main().removeAllPending();
    }
    void TearDown() override {
        // The queue is destroyed first, then pending main work is dropped, then the global clock
        // is removed.
        queue.reset();
        main().removeAllPending();
        foundation::setClock(nullptr);
        SoundFixture::TearDown();
    }
    static foundation::MainQueue& main() { return foundation::DispatchQueue::main(); }

    ImportQueue& start(ImportLimits limits = {}) {
        queue = std::make_unique<ImportQueue>(
            ImportQueue::Reports{
                [this](const std::string& text) {
                    // Every report must arrive on the test thread, which is the one that runs the
                    // main queue.
                    EXPECT_EQ(std::this_thread::get_id(), mainThread);
                    messages.push_back(text);
                },
                [this](const std::shared_ptr<Instrument>& instrument, const std::string& path) {
                    EXPECT_EQ(std::this_thread::get_id(), mainThread)
                        << "the switch happens on the main queue";
                    instruments.push_back(instrument->title + " " + path);
                }},
            std::move(limits));
        return *queue;
    }
    // Waits until the queue has done what it was given, then runs what it posted to the main queue.
    void finish() {
        std::promise<void> done;
        queue->afterImports([&] { done.set_value(); });
        // The promise may be set from another thread; only after the wait are the posted reports
        // run with runDue.
        done.get_future().wait();
        main().runDue();
    }
    std::string outside(const std::string& relative, const std::string& content = "data") {
        // Writes under elsewhere/ in the test root, with "data" as default content, and returns
        // the path.
        return root.write("elsewhere/" + relative, content);
    }

    std::shared_ptr<foundation::ManualClock> clock;
    std::unique_ptr<ImportQueue> queue;
    std::vector<std::string> messages;
    std::vector<std::string> instruments;
    // Captured when the fixture is built, on the thread that runs the test.
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(ImportQueueTest, RefusalsAreToldAtOnceAndCopiesAreMadeOffTheMainThread) {
    auto& imports = start();
    // A text file is refused synchronously with one message; a folder holding one WAV is copied to
    // Documents/Strings and reported as instrument "Strings".
    EXPECT_FALSE(imports.open(outside("notes.txt")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("\u201cnotes.txt\u201d was not imported", 0), 0u);

    outside("Strings/C3.wav");
    EXPECT_TRUE(imports.open(root / "elsewhere/Strings"));
    finish();
    EXPECT_EQ(instruments, std::vector<std::string>{"Strings " + documents + "/Strings"});
    // A quick import never shows its progress.
    clock->advance(1);
    main().runDue();
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ImportQueueTest, AnImportStillRunningAfterHalfASecondShowsItsProgress) {
    std::atomic<bool> counting{false}, release{false};
    ImportLimits limits;
    // The free-space question comes after the count: the import waits there until released.
    limits.availableCapacity = [&](const std::string&) {
        counting = true;
        while (!release)
            std::this_thread::yield();
        // An empty optional: capacity unknown.
        return std::optional<std::uint64_t>();
    };
    auto& imports = start(limits);
    outside("Strings/C3.wav");
    EXPECT_TRUE(imports.open(root / "elsewhere/Strings"));
    while (!counting)
        std::this_thread::yield();
    // The progress message must appear exactly at progressDelay on the clock and not 0.01 s
    // before.
    clock->advance(ImportQueue::progressDelay - 0.01);
    main().runDue();
    EXPECT_TRUE(messages.empty());
    clock->advance(0.01);
    main().runDue();
    EXPECT_EQ(messages, std::vector<std::string>{"Importing \u201cStrings\u201d\u2026"});
    release = true;
    finish();
    EXPECT_EQ(instruments.size(), 1u);
}

TEST_F(ImportQueueTest, FailuresAfterTheStartAreToldAndANamesakeInDocumentsIsPlayed) {
    // Piano already exists in Documents, so it is refused, yet the Documents copy is still played.
    // Empty is copied but holds no instrument. Big.sf2 at 5000 bytes against 1000 free with no
    // margin is refused, reported as 5 kB and 1 kB.
    inDocuments("Piano/C3.wav");
    outside("Piano/C3.wav");
    outside("Empty/readme.txt");
    outside("Big.sf2", std::string(5000, 'x'));
    ImportLimits limits;
    limits.availableCapacity = [](const std::string&) { return std::optional<std::uint64_t>(1000); };
    limits.freeSpaceMargin = 0;
    auto& imports = start(limits);
    for (const char* item : {"Piano", "Empty", "Big.sf2"})
        EXPECT_TRUE(imports.open(root / "elsewhere/" + item));
    finish();
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "\u201cPiano\u201d was not imported: Documents already holds an item of that name.",
                  "\u201cEmpty\u201d was copied to Documents, but no instrument was found in it: no sound "
                  "bank, EXS instrument or sample files.",
                  "\u201cBig.sf2\u201d was not imported: it needs 5 kB and the disk holding Documents has "
                  "1 kB free.",
              }));
    EXPECT_EQ(instruments, std::vector<std::string>{"Piano " + documents + "/Piano"});
}

TEST_F(ImportQueueTest, TheInboxIsTakenInInOrderAndKeptWhileSomethingStaysInIt) {
    // A.sf2 and B.dls are imported in that order; notes.txt stays with one message, and the Inbox
    // is kept while it is not empty.
    inDocuments("Inbox/A.sf2");
    inDocuments("Inbox/B.dls");
    inDocuments("Inbox/notes.txt");
    auto& imports = start();
    imports.takeInInbox();
    finish();
    EXPECT_EQ(instruments,
              (std::vector<std::string>{"A " + documents + "/A.sf2", "B " + documents + "/B.dls"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("notes.txt"), std::string::npos);
    EXPECT_NE(messages[0].find("It stays in the Inbox folder of Documents."), std::string::npos);
    EXPECT_EQ(*foundation::files::contentsOfDirectory(documents + "/Inbox"),
              std::vector<std::string>{"notes.txt"});

    fs::remove(documents + "/Inbox/notes.txt");
    // With the Inbox now empty, a second take-in removes the folder itself.
    imports.takeInInbox();
    finish();
    EXPECT_FALSE(fs::exists(documents + "/Inbox"));
}

} // namespace
} // namespace tessaly
