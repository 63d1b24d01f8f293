/*
 * Builds players that decode a whole file into a PlaybackClip up front. A player plays by
 * registering its voice with the process-wide PlaybackSink. play fetches PlaybackSink::shared and
 * keeps that sink while playing. As a result, stop and the destructor reach the same sink even if
 * another one is installed in the meantime.
 */
#include "audio/player/AudioPlayer.h"

#include "audio/AudioFile.h"
#include "audio/io/AudioFileError.h"
#include "audio/io/FfmpegAudioFile.h"

#include <atomic>
#include <filesystem>
#include <system_error>

namespace audio {

namespace {

std::shared_ptr<AudioFile> openFile(const std::string& path, const std::string& fileTypeHint,
                                    foundation::Error* error) {
    // Any other hint, including an empty one, leaves the choice of decoder to AudioFile::open.
    if (fileTypeHint != fileTypeAppleM4A) return AudioFile::open(path, error);
    // The hint names the decoder; a missing file is still reported as missing.
    std::error_code status;
    // Checked first because an ffmpeg failure is reported as unsupportedFormat, which would hide a
    // missing file.
    if (!std::filesystem::is_regular_file(path, status)) {
        reportAudioFileError(error, AudioFileError::fileNotFound, path, "");
        return nullptr;
    }
    std::string reason;
    // The hint names the MPEG-4 container, whatever the file is called.
    auto file = FfmpegAudioFile::open(path, FfmpegAudioFile::containerFor("m4a"), &reason);
    if (!file) reportAudioFileError(error, AudioFileError::unsupportedFormat, path, reason);
    return file;
}

PlaybackSink::VoiceId nextVoice() {
    // Atomic, so players made on different threads get distinct ids; the pre-increment makes the
    // first id 1.
    static std::atomic<PlaybackSink::VoiceId> counter{0};
    return ++counter;
}

} // namespace

std::shared_ptr<AudioPlayer> AudioPlayer::make(const std::string& path, const std::string& fileTypeHint,
                                               foundation::Error* error) {
    auto file = openFile(path, fileTypeHint, error);
    if (!file) return nullptr;
    auto channels = file->readChannels(error);
    // An empty channel list also counts as a read failure and is reported here; a nullopt already
    // arrives with its error filled in.
    if (!channels || channels->empty()) {
        if (channels)
            reportAudioFileError(error, AudioFileError::readFailed, path, "The file holds no channels.");
        return nullptr;
    }
    auto clip = std::make_shared<PlaybackClip>(PlaybackClip{path, file->sampleRate(), std::move(*channels)});
    return std::shared_ptr<AudioPlayer>(new AudioPlayer(std::move(clip)));
}

AudioPlayer::AudioPlayer(std::shared_ptr<const PlaybackClip> clip)
    : clip_(std::move(clip)), voice_(nextVoice()) {}

AudioPlayer::~AudioPlayer() {
    stop();
}

bool AudioPlayer::play(foundation::Error* error) {
    // startVoice would restart the clip from its beginning, so a player that is already playing is
    // left as it is.
    if (sink_) return true;
    auto sink = PlaybackSink::shared();
    if (!sink->startVoice(voice_, clip_, error)) return false;
    // The sink is kept only after success, so isPlaying stays false when the output could not be
    // set up.
    sink_ = std::move(sink);
    return true;
}

void AudioPlayer::stop() {
    if (!sink_) return;
    // Stops the voice on the sink that started it, even if another shared sink has been installed
    // since.
    sink_->stopVoice(voice_);
    sink_.reset();
}

} // namespace audio
