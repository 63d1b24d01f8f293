#pragma once

#include "audio/AudioFile.h"

namespace audio {

// An audio file read through libsndfile (wav, aiff/aifc, caf, au/snd, sd2, mp3).
// Opening reads only the header; the samples are read when asked for, so that many
// opened files hold no file descriptors.
class SndFileAudioFile : public AudioFile {
public:
    // The major formats (SF_FORMAT_*) a file of this lower-case extension may hold; none for an
    // extension libsndfile does not read for us.
    static std::optional<std::vector<int>> containerFor(const std::string& extension);

    // Null (and the reason in *reason) when libsndfile cannot open the file, finds another
    // container than one of `containers` in it, or the file is longer than a sample may be.
    static std::shared_ptr<SndFileAudioFile> open(const std::string& path, const std::vector<int>& containers,
                                                  std::string* reason);

    const std::string& path() const override { return path_; }
    double sampleRate() const override { return sampleRate_; }
    int64_t frameCount() const override { return frameCount_; }
    int channelCount() const override { return channelCount_; }

    std::optional<std::vector<std::vector<float>>> readChannels(foundation::Error* error = nullptr) override;

private:
    SndFileAudioFile(std::string path, double sampleRate, int64_t frameCount, int channelCount);

    std::string path_;
    const double sampleRate_;
    const int64_t frameCount_;
    int channelCount_;
};

} // namespace audio
