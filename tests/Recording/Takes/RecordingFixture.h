#pragma once

// A clean state for the takes' tests: a temporary home, a manual clock, the sampler front
// with a player that writes down what it is told, no current or playing take, and the
// notifications of playback collected in order.

#include "Recording/Takes/Recording.h"
#include "Recording/Takes/RecordingCapture.h"
#include "audio/Log.h"
#include "foundation/NotificationCenter.h"
#include "tests/TestSupport/Sampler/SoundTestEnvironment.h"

#include <fstream>
#include <iterator>
#include <sstream>

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes down each call with the clock time it came at.
class ListeningPlayer final : public tessaly::Player {
public:
    std::vector<std::string> calls;

    std::shared_ptr<tessaly::Instrument> instrument() const override { return nullptr; }
    std::shared_ptr<audio::AudioNode> loadInstrument(std::shared_ptr<tessaly::Instrument>) override {
        return nullptr;
    }
    void play(int note, double velocity) override {
        std::ostringstream line;
        line << foundation::now() << " play " << note << " " << velocity;
        calls.push_back(line.str());
    }
    void stop(int note) override {
        std::ostringstream line;
        line << foundation::now() << " stop " << note;
        calls.push_back(line.str());
    }
    void unload() override {}
    double transpose() const override { return 0; }
    void setTranspose(double) override {}
};

class RecordingTest : public SoundTestEnvironment {
protected:
    void SetUp() override {
        SoundTestEnvironment::SetUp();
        audio::setLogEnabled(false);
        std::filesystem::create_directories(documents());
        player = std::make_shared<ListeningPlayer>();
        tessaly::Sampler::shared().currentPlayer = player;
        tessaly::captureNotesIntoCurrentRecording(tessaly::Sampler::shared());
        for (const char* name : {tessaly::recordingStartedPlaying, tessaly::recordingStoppedPlaying,
                                 tessaly::recordingDidPlayToEnd}) {
            observers.push_back(foundation::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const foundation::Notification& n) {
                    notifications.push_back(n.name + (n.object == watched ? "" : " (other)"));
                }));
        }
    }

    void TearDown() override {
        for (auto token : observers)
            foundation::NotificationCenter::defaultCenter().removeObserver(token);
        tessaly::Recording::current = nullptr;
        tessaly::Recording::playing = nullptr;
        audio::setLogEnabled(true);
        SoundTestEnvironment::TearDown();
    }

    // Steps the clock, then runs the main queue until nothing more is due, as the main loop
    // does: a step scheduled with no delay runs in the loop's next pass, at the same time.
    void advance(double seconds) {
        clock->advance(seconds);
        while (foundation::DispatchQueue::main().runDue() > 0) {
        }
    }

    // A take of the given events, not saved.
    static std::shared_ptr<tessaly::Recording> take(std::vector<tessaly::RecordingEvent> events) {
        auto recording = tessaly::Recording::create();
        recording->events = std::move(events);
        return recording;
    }

    std::string documentsFile(const std::string& name) const { return documents() + "/" + name; }

    std::shared_ptr<ListeningPlayer> player;
    std::vector<foundation::NotificationCenter::ObserverToken> observers;
    std::vector<std::string> notifications;
    const void* watched = nullptr; // notifications from other senders are marked
};
