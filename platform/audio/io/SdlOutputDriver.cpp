#include "audio/io/SdlOutputDriver.h"

#include "audio/io/AudioEngine.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

// SDL counts a buffer's frames in 16 bits; a power of two keeps the 16-frame blocks whole.
constexpr int maximumBufferFrames = 32768;

} // namespace

SdlOutputDriver::SdlOutputDriver(std::chrono::milliseconds watchInterval) : watchInterval_(watchInterval) {}

SdlOutputDriver::~SdlOutputDriver() {
    stop();
}

bool SdlOutputDriver::start(AudioEngine& engine, const AudioFormat& format, foundation::Error* error) {
    stop();
    std::unique_lock lock(mutex_);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) {
            *error = {};
            error->domain = "audio.SdlOutputDriver";
            error->code = 1;
            error->localizedDescription = std::string("The sound system is not available: ") + SDL_GetError();
        }
        return false;
    }
    engine_ = &engine;
    format_ = format;
    if (!openDevice(error)) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    started_ = true;
    watcher_ = std::thread([this] { watch(); });
    return true;
}

void SdlOutputDriver::stop() {
    std::unique_lock lock(mutex_);
    if (!started_) return;
    started_ = false;
    lock.unlock();
    stopRequested_.notify_all();
    watcher_.join();
    lock.lock();
    closeDevice();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

uint32_t SdlOutputDriver::deviceId() const {
    std::lock_guard lock(mutex_);
    return device_;
}

void SdlOutputDriver::closeDeviceForTesting() {
    std::lock_guard lock(mutex_);
    closeDevice();
}

void SdlOutputDriver::fill(void* driver, uint8_t* stream, int length) {
    auto* self = static_cast<SdlOutputDriver*>(driver);
    int frames = length / static_cast<int>(sizeof(float) * AudioEngine::channelCount);
    self->engine_->renderInterleaved(reinterpret_cast<float*>(stream), frames);
}

bool SdlOutputDriver::openDevice(foundation::Error* error) {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(std::lround(format_.sampleRate));
    wanted.format = AUDIO_F32SYS;
    wanted.channels = AudioEngine::channelCount;
    wanted.samples = static_cast<Uint16>(std::min(format_.bufferFrames, maximumBufferFrames));
    wanted.callback = &SdlOutputDriver::fill;
    wanted.userdata = this;
    // No changes allowed: SDL converts to whatever the hardware wants, so the engine
    // always renders at the rate and buffer length it was given.
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        if (error) {
            *error = {};
            error->domain = "audio.SdlOutputDriver";
            error->code = 2;
            error->localizedDescription =
                std::string("The audio device could not be opened: ") + SDL_GetError();
        }
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlOutputDriver::closeDevice() {
    if (device_ == 0) return;
    // Waits for a callback in progress, so the engine is not rendered after this.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SdlOutputDriver::watch() {
    std::unique_lock lock(mutex_);
    while (!stopRequested_.wait_for(lock, watchInterval_, [this] { return !started_; })) {
        if (device_ != 0 && SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) continue;
        closeDevice();
        // The device that went away took the sound with it; the next one starts in the middle of
        // it, so it fades in.
        engine_->fadeInAfterReopen();
        // Failing now is not final: the next watch tries again.
        openDevice(nullptr);
    }
}

} // namespace audio
