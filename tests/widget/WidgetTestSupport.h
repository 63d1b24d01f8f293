#pragma once

#include "audio/io/AudioSession.h"
#include "audio/player/PlaybackSink.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "widgetkit/IntentRuntime.h"

#include "tests/foundation/ManualClockFixture.h"
#include "tests/widgetkit/RunMainUntil.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace widget_testing {

// Stands in for the sound device: remembers which clip each voice played and when (process
// clock) it started and stopped; can be told to fail as an output that cannot be opened.
class FakeSink : public audio::PlaybackSink {
public:
    struct Voice {
        VoiceId id;
        std::string path;
        double started;
        std::optional<double> stopped;
    };

    bool startVoice(VoiceId voice, std::shared_ptr<const audio::PlaybackClip> clip,
                    foundation::Error* error) override {
        if (failStart) {
            error->domain = "test.FakeSink";
            error->code = 7;
            error->localizedDescription = "No output device.";
            return false;
        }
        voices.push_back({voice, clip->path, foundation::now(), std::nullopt});
        return true;
    }

    void stopVoice(VoiceId voice) override {
        for (auto& v : voices)
            if (v.id == voice && !v.stopped) v.stopped = foundation::now();
    }

    std::vector<Voice> voices;
    bool failStart = false;
};

using widgetkit_testing::runMainUntil;

// Waits until count tasks sleep with their deadlines taken, then steps the manual clock. A task
// woken by the previous step still counts until it has run on, so the caller first waits for
// what that step brings about.
inline bool advanceWhenSleeping(const widgetkit::IntentRuntime& runtime, foundation::ManualClock& clock,
                                int count, double seconds) {
    if (!runMainUntil([&] { return runtime.sleepingTasks() == count; })) return false;
    clock.advance(seconds);
    return true;
}

// Intents performed on a runtime of their own, against a manual clock, a fresh audio session and
// a fake sound device.
class IntentSoundTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        audio::AudioSession::sharedInstance().reset();
        audio::PlaybackSink::setShared(sink);
    }
    void TearDown() override {
        audio::PlaybackSink::setShared(nullptr);
        audio::AudioSession::sharedInstance().reset();
        ManualClockTest::TearDown();
    }

    struct Performance {
        bool done = false;
        std::optional<foundation::Error> error;
    };

    std::shared_ptr<Performance> perform(std::shared_ptr<widgetkit::AppIntent> intent) {
        auto performance = std::make_shared<Performance>();
        runtime.perform(std::move(intent), [performance](const std::optional<foundation::Error>& error) {
            performance->error = error;
            performance->done = true;
        });
        return performance;
    }

    static bool sessionActive() { return audio::AudioSession::sharedInstance().isActive(); }

    std::shared_ptr<FakeSink> sink = std::make_shared<FakeSink>();
    widgetkit::IntentRuntime runtime;
};

} // namespace widget_testing
