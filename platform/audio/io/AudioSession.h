#pragma once

#include "foundation/Error.h"

namespace audio {

// The application's audio session. On a desktop the sound server mixes every
// application and nothing interrupts playback, so category, mode, options and
// activation are accepted and remembered without further effect; the buffer
// duration and sample rate in effect are those of AudioSettings, which drive the
// output device. Main thread only.
class AudioSession {
public:
    enum class Category { ambient, soloAmbient, playback, record, playAndRecord };
    enum class Mode { defaultMode };
    using CategoryOptions = unsigned;
    static constexpr CategoryOptions mixWithOthers = 1u << 0;

    static AudioSession& sharedInstance();

    bool setCategory(Category category, Mode mode, CategoryOptions options,
                     foundation::Error* error = nullptr);
    Category category() const { return category_; }
    Mode mode() const { return mode_; }
    CategoryOptions categoryOptions() const { return options_; }

    bool setActive(bool active, foundation::Error* error = nullptr);
    bool isActive() const { return active_; }

    // A duration that is not positive and finite is refused with an error.
    bool setPreferredIOBufferDuration(double seconds, foundation::Error* error = nullptr);
    double preferredIOBufferDuration() const { return preferredIOBufferDuration_; }
    // The buffer duration of the output device: 2^bufferLength frames at the sample rate.
    double ioBufferDuration() const;
    double sampleRate() const;

    // The system's output volume, 0-1 (0 when muted); full volume when the system
    // has no mixer to read.
    double outputVolume() const;

    bool setPrefersNoInterruptionsFromSystemAlerts(bool prefers, foundation::Error* error = nullptr);
    bool prefersNoInterruptionsFromSystemAlerts() const { return prefersNoInterruptions_; }

    // Back to a fresh session (tests).
    void reset();

private:
    AudioSession() = default;

    Category category_ = Category::soloAmbient;
    Mode mode_ = Mode::defaultMode;
    CategoryOptions options_ = 0;
    bool active_ = false;
    double preferredIOBufferDuration_ = 0.0;
    bool prefersNoInterruptions_ = false;
};

} // namespace audio
