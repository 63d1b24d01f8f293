#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/io/OfflineDriver.h"
#include "foundation/Clock.h"

// Rendered after the last note, for the releases to ring out.
inline constexpr double releaseTailSeconds = 2.0;

// One timed line of a note script: "SECONDS on NOTE VELOCITY" or "SECONDS off NOTE" (velocity
// 0-1), or, where settings are allowed, "SECONDS set NAME VALUE". Blank lines are skipped.
struct NoteScriptLine {
    double seconds = 0;
    bool on = false;
    int note = 0;
    double velocity = 0;
    // A setting to change at this time instead of a note.
    std::optional<std::string> setting;
    double value = 0;
};

// The lines in time order (lines of one time keep their order); none when the file cannot be
// read or a line is not one of the forms allowed.
std::optional<std::vector<NoteScriptLine>> readNoteScript(const std::string& path,
                                                          bool allowSettings = false);

// The sampler front playing into the offline driver: loads an instrument as the application
// does, on a manual clock, and keeps what the engine puts out.
class OfflineSound {
public:
    using SampleAdded = std::function<void(int note, const std::string& path)>;

    // Loads the instrument and waits for all its samples; none (after a message on standard
    // error) when there is no instrument or its samples do not load. A sample rate of 0 keeps
    // the default.
    static std::unique_ptr<OfflineSound> load(const std::string& instrumentPath, double sampleRate,
                                              SampleAdded sampleAdded = {});
    ~OfflineSound();

    foundation::ManualClock& clock() { return *clock_; }
    // Renders the output up to `seconds` from its start.
    void renderUntil(double seconds);
    // Called after each render, for tracing.
    std::function<void()> afterRender;
    // Stops the engine and writes what was rendered as a WAV file; false after a message.
    bool finish(const std::string& wavPath);

private:
    OfflineSound() = default;

    std::shared_ptr<audio::OfflineDriver> driver_;
    std::shared_ptr<foundation::ManualClock> clock_;
    std::vector<std::vector<float>> output_ = std::vector<std::vector<float>>(2);
    double rate_ = 0;
};
