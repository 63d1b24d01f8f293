#pragma once

#include "foundation/Error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace audio {

// An audio file opened for reading: wav, aif/aiff/aifc, caf, au/snd, sd2 and mp3
// through libsndfile; aac, adts, ac3, mp4 and m4a through ffmpeg.
class AudioFile {
public:
    virtual ~AudioFile() = default;

    // Opens the file at path; on failure returns null and fills error when given.
    static std::shared_ptr<AudioFile> open(const std::string& path, foundation::Error* error = nullptr);

    virtual const std::string& path() const = 0;
    virtual double sampleRate() const = 0;
    virtual int64_t frameCount() const = 0;
    virtual int channelCount() const = 0;

    // All frames as float, one vector per channel. Returns nullopt (and fills
    // error when given) when the samples cannot be decoded.
    virtual std::optional<std::vector<std::vector<float>>>
    readChannels(foundation::Error* error = nullptr) = 0;
};

} // namespace audio
