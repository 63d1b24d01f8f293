/*
 * Holds the process-wide sink in a function-local static, created as the SDL sink on the first
 * call to shared; setShared(nullptr) brings that sink back on the next call.
 */
#include "audio/player/PlaybackSink.h"

#include "audio/player/EnginePlaybackSink.h"

namespace audio {

namespace {

std::shared_ptr<PlaybackSink>& installed() {
    static std::shared_ptr<PlaybackSink> sink;
    return sink;
}

} // namespace

std::shared_ptr<PlaybackSink> PlaybackSink::shared() {
    auto& sink = installed();
    if (!sink) sink = EnginePlaybackSink::withSoundDevice();
    return sink;
}

void PlaybackSink::setShared(std::shared_ptr<PlaybackSink> sink) {
    installed() = std::move(sink);
}

} // namespace audio
