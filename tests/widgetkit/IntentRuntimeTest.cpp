/*
 * Checks IntentRuntime with a probe intent that records the thread its body runs on and the thread
 * its main-actor step runs on, then sleeps for a set time. Each test starts performances through
 * the fixture's perform helper, which returns a shared Outcome that the completion fills in, then
 * spins the main queue until it changes. Sleep deadlines follow the manual clock, so tests wait
 * until the expected number of tasks sleep before advancing it.
 */
#include "widgetkit/IntentRuntime.h"
#include "widgetkit/AppIntent.h"

#include "tests/foundation/ManualClockFixture.h"
#include "tests/widgetkit/RunMainUntil.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using widgetkit_testing::runMainUntil;

// Records where its parts ran; sleeps as long as it is told.
class ProbeIntent : public widgetkit::AppIntent {
public:
    explicit ProbeIntent(double seconds) : seconds_(seconds) {}

    const std::string& title() const override {
        static const std::string title = "Probe";
        return title;
    }
    std::vector<std::pair<widgetkit::IntentParameterDescription, std::string>>
    parameterValues() const override {
        return {};
    }
    // Returns early with the main-actor step's error if it has one; otherwise it returns whatever
    // the sleep returns.
    std::optional<foundation::Error> perform(widgetkit::IntentTask& task) override {
        performThread = std::this_thread::get_id();
        // The step's result is awaited here, so the main queue has to be run by the test thread
        // for perform to go on.
        if (auto error = task.onMainActor([&] {
                mainActorThread = std::this_thread::get_id();
                return std::optional<foundation::Error>();
            }))
            return error;
        return task.sleep(seconds_);
    }

    std::thread::id performThread, mainActorThread;

private:
    double seconds_;
};

class IntentRuntimeTest : public ManualClockTest {
protected:
    struct Outcome {
        bool done = false;
        std::optional<foundation::Error> error;
    };
    std::shared_ptr<Outcome> perform(std::shared_ptr<ProbeIntent> intent) {
        auto outcome = std::make_shared<Outcome>();
        // The Outcome is shared into the completion, so it outlives this call.
        runtime.perform(std::move(intent), [outcome](const auto& error) {
            outcome->error = error;
            outcome->done = true;
        });
        return outcome;
    }
    widgetkit::IntentRuntime runtime;
};

TEST_F(IntentRuntimeTest, PerformRunsOnItsOwnTaskAndHopsToTheMainQueue) {
    auto intent = std::make_shared<ProbeIntent>(0);
    auto outcome = perform(intent);
    ASSERT_TRUE(runMainUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->error);
    // The main-actor step ran on the test thread, which serves the main queue, while perform
    // itself ran on another thread.
    EXPECT_EQ(intent->mainActorThread, std::this_thread::get_id());
    EXPECT_NE(intent->performThread, std::this_thread::get_id());
    EXPECT_EQ(runtime.activePerformances(), 0);
}

TEST_F(IntentRuntimeTest, SleepsFollowTheProcessClockAndOverlap) {
    auto longer = perform(std::make_shared<ProbeIntent>(1.0));
    auto shorter = perform(std::make_shared<ProbeIntent>(0.5));
    // Both sleepers must have taken their deadlines before the clock moves.
    ASSERT_TRUE(runMainUntil([&] { return runtime.sleepingTasks() == 2; }));
    EXPECT_EQ(runtime.activePerformances(), 2);
    clock->advance(0.5);
    ASSERT_TRUE(runMainUntil([&] { return shorter->done; }));
    EXPECT_FALSE(longer->done);
    ASSERT_TRUE(runMainUntil([&] { return runtime.sleepingTasks() == 1; }));
    // After 0.99 s in all, just short of the longer sleep's 1.0 s, running due work must not
    // finish it; the next 0.01 s does.
    clock->advance(0.49);
    main().runDue();
    EXPECT_FALSE(longer->done);
    clock->advance(0.01);
    ASSERT_TRUE(runMainUntil([&] { return longer->done; }));
    EXPECT_FALSE(longer->error);
}

TEST_F(IntentRuntimeTest, CancelWakesSleepersWithTheCancellationError) {
    // An hour-long sleep, so within the test only the cancellation can end it.
    auto outcome = perform(std::make_shared<ProbeIntent>(3600));
    ASSERT_TRUE(runMainUntil([&] { return runtime.sleepingTasks() == 1; }));
    runtime.cancelAll();
    ASSERT_TRUE(runMainUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->domain, widgetkit::intentRuntimeErrorDomain);
    EXPECT_EQ(outcome->error->code, widgetkit::intentCancelledErrorCode);
}

} // namespace
