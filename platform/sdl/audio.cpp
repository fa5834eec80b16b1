// The SDL back end's audio device: the default output opened for signed
// 16-bit stereo at one rate with no format changes allowed; its callback
// copies from the ring in an endless loop and counts the bytes it delivered.
// Threads: AudioOpen, AudioPlayLoop, AudioReset and AudioClose on the main
// thread while no mixing thread runs; AudioPosition and AudioCommit on the
// mixing thread; the callback on SDL's audio thread.
// Built twice: linked to SDL (the demo, with the rest of this back end), and
// as the audio device alone with SDL loaded at the first AudioOpen
// (WOBIX_SDL_LOADED: the player tool, which then starts without SDL's
// libraries; without them AudioOpen returns false, as with no device).
#include <SDL.h>

#include <atomic>
#include <cstring>

#include "platform/platform.h"
#if WOBIX_SDL_LOADED
#include "platform/loader.h"
#endif

// Constants ------------------------------------------------------------------

static const Uint16 kCallbackFrames = 512;  // about 23 ms at 22050 Hz

// State ----------------------------------------------------------------------

// buffer, bytes, offset: set under the device lock by the main thread, used by
// the callback. position: the callback (release, after copying), the mixing
// thread (acquire, before rewriting what was copied). commits: the mixing
// thread (release, after writing a block), the callback (acquire, before
// copying).
static struct {
    SDL_AudioDeviceID device;
    const uint8_t* buffer;
    uint32_t bytes;
    uint32_t offset;
    std::atomic<uint64_t> position;
    std::atomic<uint64_t> commits;
} sdlAudio;

// The SDL calls this file makes: SDL's own functions, or the ones found in
// the library at the first AudioOpen. found: all of them are there.
struct SdlCalls {
    bool tried;
    bool found;
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&SDL_LockAudioDevice) LockAudioDevice;
    decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice;
};
#if WOBIX_SDL_LOADED
static SdlCalls sdl = {};
#else
static SdlCalls sdl = {true,
                       true,
                       SDL_InitSubSystem,
                       SDL_QuitSubSystem,
                       SDL_OpenAudioDevice,
                       SDL_CloseAudioDevice,
                       SDL_PauseAudioDevice,
                       SDL_LockAudioDevice,
                       SDL_UnlockAudioDevice};
#endif

// Helpers --------------------------------------------------------------------

// True when the SDL calls can be made (loads the library the first time).
static bool FindSdl() {
#if WOBIX_SDL_LOADED
    if (sdl.tried) return sdl.found;
    sdl.tried = true;
    static const char* const names[] = {"SDL_InitSubSystem",    "SDL_QuitSubSystem",    "SDL_OpenAudioDevice",
                                        "SDL_CloseAudioDevice", "SDL_PauseAudioDevice", "SDL_LockAudioDevice",
                                        "SDL_UnlockAudioDevice"};
    LibraryFunction functions[7] = {};
    if (!LoadLibraryFunctions("libSDL2-2.0.so.0", names, functions, 7)) return false;
    sdl.InitSubSystem = reinterpret_cast<decltype(sdl.InitSubSystem)>(functions[0]);
    sdl.QuitSubSystem = reinterpret_cast<decltype(sdl.QuitSubSystem)>(functions[1]);
    sdl.OpenAudioDevice = reinterpret_cast<decltype(sdl.OpenAudioDevice)>(functions[2]);
    sdl.CloseAudioDevice = reinterpret_cast<decltype(sdl.CloseAudioDevice)>(functions[3]);
    sdl.PauseAudioDevice = reinterpret_cast<decltype(sdl.PauseAudioDevice)>(functions[4]);
    sdl.LockAudioDevice = reinterpret_cast<decltype(sdl.LockAudioDevice)>(functions[5]);
    sdl.UnlockAudioDevice = reinterpret_cast<decltype(sdl.UnlockAudioDevice)>(functions[6]);
    sdl.found = true;
#endif
    return sdl.found;
}

static void SDLCALL FillFromRing(void*, Uint8* stream, int length) {
    if (!sdlAudio.buffer || sdlAudio.bytes == 0) {
        std::memset(stream, 0, size_t(length));
        return;
    }
    sdlAudio.commits.load(std::memory_order_acquire);
    uint32_t left = uint32_t(length);
    while (left > 0) {
        uint32_t run = sdlAudio.bytes - sdlAudio.offset;
        if (run > left) run = left;
        std::memcpy(stream, sdlAudio.buffer + sdlAudio.offset, run);
        stream += run;
        left -= run;
        sdlAudio.offset += run;
        if (sdlAudio.offset == sdlAudio.bytes) sdlAudio.offset = 0;
    }
    sdlAudio.position.fetch_add(uint64_t(length), std::memory_order_release);
}

// Public functions -----------------------------------------------------------

bool AudioOpen(int32_t rate) {
    if (sdlAudio.device) AudioClose();
    if (!FindSdl()) return false;
    if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted = {};
    wanted.freq = rate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = kCallbackFrames;
    wanted.callback = FillFromRing;
    SDL_AudioSpec obtained = {};
    sdlAudio.device = sdl.OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (sdlAudio.device == 0) {
        sdl.QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void AudioPlayLoop(const int16_t* buffer, uint32_t bytes) {
    if (!sdlAudio.device) return;
    sdl.LockAudioDevice(sdlAudio.device);
    sdlAudio.buffer = reinterpret_cast<const uint8_t*>(buffer);
    sdlAudio.bytes = bytes - bytes % 4;
    sdlAudio.offset = 0;
    sdlAudio.position.store(0, std::memory_order_release);
    sdl.UnlockAudioDevice(sdlAudio.device);
    sdl.PauseAudioDevice(sdlAudio.device, 0);
}

uint64_t AudioPosition() {
    return sdlAudio.position.load(std::memory_order_acquire);
}

void AudioReset() {
    if (!sdlAudio.device) return;
    sdl.PauseAudioDevice(sdlAudio.device, 1);
    sdl.LockAudioDevice(sdlAudio.device);  // the callback is not running once this returns
    sdlAudio.buffer = nullptr;
    sdlAudio.bytes = 0;
    sdlAudio.offset = 0;
    sdl.UnlockAudioDevice(sdlAudio.device);
}

void AudioClose() {
    if (!sdlAudio.device) return;
    AudioReset();
    sdl.CloseAudioDevice(sdlAudio.device);
    sdlAudio.device = 0;
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioCommit() {
    sdlAudio.commits.fetch_add(1, std::memory_order_release);
}

// Audio refill: the mixing thread keeps the ring filled here; the device's
// callback only copies.
bool PlatformHasThreads() {
    return true;
}
void RegisterAudioRefill(AudioRefill) {}
