#pragma once

#include "audio/player/PlaybackClip.h"
#include "audio/player/PlaybackSink.h"
#include "foundation/Error.h"

#include <memory>
#include <string>

namespace audio {

// The file-type hint of MPEG-4 audio files (".m4a").
inline constexpr const char* fileTypeAppleM4A = "com.apple.m4a-audio";

// Plays one audio file from its beginning through the process-wide playback sink. The file is
// read and decoded when the player is made. Used on one thread.
class AudioPlayer {
public:
    // With the MPEG-4 audio hint the file is decoded by ffmpeg; without a hint the reader picks
    // the decoder by the file's content. Null, with *error filled when given, when the file
    // cannot be read or decoded.
    static std::shared_ptr<AudioPlayer> make(const std::string& path, const std::string& fileTypeHint,
                                             foundation::Error* error = nullptr);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Starts the sound; true at once when it already plays. False, with *error filled when
    // given, when the output cannot be set up.
    bool play(foundation::Error* error = nullptr);
    // Silences the player; a later play starts from the beginning again.
    void stop();
    bool isPlaying() const { return sink_ != nullptr; }

    const PlaybackClip& clip() const { return *clip_; }
    double duration() const { return clip_->duration(); }

private:
    explicit AudioPlayer(std::shared_ptr<const PlaybackClip> clip);

    std::shared_ptr<const PlaybackClip> clip_;
    PlaybackSink::VoiceId voice_;
    // The sink the player sounds on while it plays.
    std::shared_ptr<PlaybackSink> sink_;
};

} // namespace audio
