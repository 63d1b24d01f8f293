/*
 * Reads the playback level of the mixer element named Master on ALSA's default device, afresh on
 * each call. It opens a mixer, attaches and loads it, and the unique_ptr closes it when read
 * returns.
 */
#include "audio/io/SystemOutputVolume.h"

#include <alsa/asoundlib.h>

#include <memory>

namespace audio {

namespace {

struct MixerCloser {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};

// A machine without sound hardware is normal here; ALSA's complaints about it are not.
void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

snd_mixer_elem_t* findMaster(snd_mixer_t* mixer) {
    snd_mixer_selem_id_t* id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, "Master");
    return snd_mixer_find_selem(mixer, id);
}

} // namespace

std::optional<double> SystemOutputVolume::read() {
    // A function-local static installs the silent error handler once, on the first call, even if
    // several threads call at the same time.
    static const bool quiet = (snd_lib_error_set_handler(&quietAlsaErrors), true);
    (void)quiet;

    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0) return std::nullopt;
    std::unique_ptr<snd_mixer_t, MixerCloser> mixer(raw);
    if (snd_mixer_attach(raw, "default") < 0 || snd_mixer_selem_register(raw, nullptr, nullptr) < 0 ||
        snd_mixer_load(raw) < 0)
        return std::nullopt;

    snd_mixer_elem_t* master = findMaster(raw);
    if (!master || !snd_mixer_selem_has_playback_volume(master)) return std::nullopt;
    // A switched-off front-left playback switch counts as volume 0, whatever the level is set to.
    if (snd_mixer_selem_has_playback_switch(master)) {
        int on = 1;
        if (snd_mixer_selem_get_playback_switch(master, SND_MIXER_SCHN_FRONT_LEFT, &on) == 0 && !on)
            return 0.0;
    }
    long minimum = 0, maximum = 0, value = 0;
    // Rejecting maximum <= minimum rules out a zero-width range, which would divide by zero below.
    if (snd_mixer_selem_get_playback_volume_range(master, &minimum, &maximum) < 0 || maximum <= minimum ||
        snd_mixer_selem_get_playback_volume(master, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
        return std::nullopt;
    // Maps the raw level linearly: with a range of 0 to 87 and a value of 58 the result is 58/87 ≈
    // 0.67.
    return double(value - minimum) / double(maximum - minimum);
}

} // namespace audio
