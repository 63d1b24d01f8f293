// The least any SDL program with a window and a sound device costs, the floor of the
// application's idle figures: a window that shows one black frame, a sound device whose callback
// fills each buffer with silence, and an event loop that sleeps until an event comes. With
// TESSALY_REPORT_FIRST_PRESENT set it reports its first frame as the application does.
//   tessaly-bench-bare-sdl BUFFER_FRAMES SAMPLE_RATE
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void silence(void*, Uint8* stream, int length) {
    std::memset(stream, 0, std::size_t(length));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BUFFER_FRAMES SAMPLE_RATE\n", argv[0]);
        return 2;
    }
    // The same window set-up as the application's: a framebuffer, no GPU renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tessaly-bench-bare-sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Bare SDL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                          720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        std::fprintf(stderr, "tessaly-bench-bare-sdl: no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(surface, nullptr, 0);
    SDL_UpdateWindowSurface(window);
    if (const char* report = std::getenv("TESSALY_REPORT_FIRST_PRESENT"); report && *report) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first present: %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fflush(stdout);
    }

    SDL_AudioSpec wanted{}, obtained{};
    wanted.freq = std::atoi(argv[2]);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(std::atoi(argv[1]));
    wanted.callback = silence;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        std::fprintf(stderr, "tessaly-bench-bare-sdl: no sound device: %s\n", SDL_GetError());
        return 1;
    }
    SDL_PauseAudioDevice(device, 0);

    SDL_Event event;
    while (SDL_WaitEvent(&event))
        if (event.type == SDL_QUIT) break;
    SDL_CloseAudioDevice(device);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
