#pragma once

#include "widgetkit/AppIntent.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace audio {
class AudioPlayer;
}

namespace tessaly {

// The resources of the notes' short samples: this prefix, the note number and ".m4a".
inline constexpr const char* shortSamplePrefix = "Short Samples/Grand Piano/";

// Plays one note's short piano sample for half a second, without the application's sound
// engine. Performances overlap: each has its own player, and the audio session stays active
// until the last one stops.
class PlayNoteIntent : public widgetkit::AudioPlaybackIntent {
public:
    // The system makes the intent this way before it sets the note: note 69.
    PlayNoteIntent();
#ifndef TESSALY_PLAY_NOTE_INTENT_IN_APP
    explicit PlayNoteIntent(int note);
#endif

    static const std::string& staticTitle();
    static widgetkit::AppIntentType type();

    int note() const {
        return note_.value();
    }
    void setNote(int note) {
        note_.setValue(note);
    }

    const std::string& title() const override {
        return staticTitle();
    }
    std::vector<std::pair<widgetkit::IntentParameterDescription, std::string>>
    parameterValues() const override;
    // Plays, sleeps 0.5 s, stops, sleeps 0.05 s. The stop runs even when playing or the first
    // sleep failed, and the first error is returned.
    std::optional<foundation::Error> perform(widgetkit::IntentTask& task) override;

    // Main actor.
    std::optional<foundation::Error> play(std::int64_t identifier) const;
    static std::optional<foundation::Error> stop(std::int64_t identifier);

    // One player per sounding performance, by its identifier. Main actor only.
    static std::map<std::int64_t, std::shared_ptr<audio::AudioPlayer>>& players();

private:
    widgetkit::IntegerIntentParameter note_;
};

} // namespace tessaly
