#pragma once

#include "audio/player/PlaybackClip.h"
#include "foundation/Error.h"

#include <cstdint>
#include <memory>

namespace audio {

// Where the file players' sound goes. Each playing player is one voice, named by an
// identifier the player chose. The process-wide sink is the sound device; tests put a sink of
// their own in its place. Called from one thread (the thread the players are used on).
class PlaybackSink {
public:
    using VoiceId = std::uint64_t;

    virtual ~PlaybackSink() = default;

    // Starts sounding clip from its beginning. False, with *error filled when given, when the
    // output cannot be set up; nothing then sounds.
    virtual bool startVoice(VoiceId voice, std::shared_ptr<const PlaybackClip> clip,
                            foundation::Error* error) = 0;
    // Silences the voice; an unknown voice is ignored.
    virtual void stopVoice(VoiceId voice) = 0;

    // The process-wide sink: the SDL sound device unless another was installed.
    static std::shared_ptr<PlaybackSink> shared();
    // Installs a sink; null puts back the sound device.
    static void setShared(std::shared_ptr<PlaybackSink> sink);
};

} // namespace audio
