/*
 * Tests NotificationCenter on top of ManualClockTest, which starts each test with nothing pending
 * on the main queue, so queued deliveries run only when runDue is called. Observers match by name,
 * where an empty name matches every name, and by sender, where a null sender matches any sender.
 * They are called in the order they were added, directly from post unless a queue was given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManualClockFixture.h"
#include "foundation/NotificationCenter.h"

using foundation::Notification;
using foundation::NotificationCenter;

class NotificationCenterTest : public ManualClockTest {
protected:
    NotificationCenter center;
};

TEST_F(NotificationCenterTest, DeliversByNameAndSender) {
    int senderA = 0, senderB = 0;
    std::vector<std::string> seen;
    center.addObserver("mainViewChanged", nullptr, [&](const Notification&) { seen.push_back("any"); });
    center.addObserver("mainViewChanged", &senderA, [&](const Notification&) { seen.push_back("A"); });
    center.addObserver("", nullptr, [&](const Notification& n) { seen.push_back("all:" + n.name); });

    center.post("mainViewChanged", &senderB);
    center.post("keyboardViewDidScroll");
    center.post("mainViewChanged", &senderA);

    // A post from senderB reaches the "any" observer and the catch-all but not the A observer; the
    // other name reaches only the catch-all; senderA's post reaches all three in registration
    // order.
    EXPECT_EQ(seen, (std::vector<std::string>{"any", "all:mainViewChanged", "all:keyboardViewDidScroll",
                                              "any", "A", "all:mainViewChanged"}));
}

TEST_F(NotificationCenterTest, PassesUserInfo) {
    int value = 0;
    center.addObserver("n", nullptr,
                       [&](const Notification& n) { value = std::any_cast<int>(n.userInfo.at("k")); });
    center.post("n", nullptr, {{"k", 42}});
    EXPECT_EQ(value, 42);
}

TEST_F(NotificationCenterTest, RemovedObserverIsNotCalledEvenWithinTheSamePost) {
    int calls = 0;
    NotificationCenter::ObserverToken second = 0;
    // The lambda captures second by reference, so it reads the token assigned on the next line at
    // the time it runs.
    center.addObserver("n", nullptr, [&](const Notification&) { center.removeObserver(second); });
    second = center.addObserver("n", nullptr, [&](const Notification&) { ++calls; });
    center.post("n");
    center.post("n");
    // Zero calls: the removal takes effect at once, even for the post that is already under way.
    EXPECT_EQ(calls, 0);
}

TEST_F(NotificationCenterTest, ObserverWithQueueIsCalledOnThatQueue) {
    int calls = 0;
    center.addObserver(
        "n", nullptr, [&](const Notification&) { ++calls; }, &main());
    center.post("n");
    // A queued observer is not called inside post; it runs when the main queue runs its due work.
    EXPECT_EQ(calls, 0);
    main().runDue();
    EXPECT_EQ(calls, 1);
}
