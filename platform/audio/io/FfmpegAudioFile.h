#pragma once

#include "audio/AudioFile.h"

namespace audio {

// An audio file decoded through ffmpeg (aac, adts, ac3, mp4, m4a), each read by the one
// demuxer its extension names: ffmpeg never guesses the format from the content. Compressed
// streams only state their length approximately, so the file is decoded once when opened and
// its frames are kept.
class FfmpegAudioFile : public AudioFile {
public:
    // The name of ffmpeg's demuxer for a lower-case extension; null for an extension ffmpeg
    // does not read for us.
    static const char* containerFor(const std::string& extension);

    // Null (and the reason in *reason) when the demuxer cannot open the file, ffmpeg cannot
    // decode it, or it is longer than a sample may be.
    static std::shared_ptr<FfmpegAudioFile> open(const std::string& path, const char* container,
                                                 std::string* reason);

    const std::string& path() const override { return path_; }
    double sampleRate() const override { return sampleRate_; }
    int64_t frameCount() const override { return static_cast<int64_t>(channels_.front().size()); }
    int channelCount() const override { return static_cast<int>(channels_.size()); }

    std::optional<std::vector<std::vector<float>>> readChannels(foundation::Error* error = nullptr) override;

private:
    FfmpegAudioFile(std::string path, double sampleRate, std::vector<std::vector<float>> channels);

    std::string path_;
    double sampleRate_;
    std::vector<std::vector<float>> channels_;
};

} // namespace audio
