#pragma once

#include <optional>

namespace audio {

// The volume of the system's default output, read from the ALSA mixer of the
// default device (with a sound server, its master volume): 0 when muted or turned
// all the way down, 1 at full volume; nothing when there is no such mixer.
class SystemOutputVolume {
public:
    static std::optional<double> read();
};

} // namespace audio
