// The SDL back end's audio device: the default output opened for signed
// 16-bit stereo at one rate with no format changes allowed; its callback
// copies from the ring in an endless loop and counts the bytes it delivered.
// Threads: AudioOpen, AudioPlayLoop, AudioReset and AudioClose on the main
// thread while no mixing thread runs; AudioPosition and AudioCommit on the
// mixing thread; the callback on SDL's audio thread.
#include <SDL.h>

#include <atomic>

#include "platform/platform.h"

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

// Helpers --------------------------------------------------------------------

static void SDLCALL FillFromRing(void*, Uint8* stream, int length) {
    if (!sdlAudio.buffer || sdlAudio.bytes == 0) {
        SDL_memset(stream, 0, size_t(length));
        return;
    }
    sdlAudio.commits.load(std::memory_order_acquire);
    uint32_t left = uint32_t(length);
    while (left > 0) {
        uint32_t run = sdlAudio.bytes - sdlAudio.offset;
        if (run > left) run = left;
        SDL_memcpy(stream, sdlAudio.buffer + sdlAudio.offset, run);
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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted = {};
    wanted.freq = rate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = kCallbackFrames;
    wanted.callback = FillFromRing;
    SDL_AudioSpec obtained = {};
    sdlAudio.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (sdlAudio.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void AudioPlayLoop(const int16_t* buffer, uint32_t bytes) {
    if (!sdlAudio.device) return;
    SDL_LockAudioDevice(sdlAudio.device);
    sdlAudio.buffer = reinterpret_cast<const uint8_t*>(buffer);
    sdlAudio.bytes = bytes - bytes % 4;
    sdlAudio.offset = 0;
    sdlAudio.position.store(0, std::memory_order_release);
    SDL_UnlockAudioDevice(sdlAudio.device);
    SDL_PauseAudioDevice(sdlAudio.device, 0);
}

uint64_t AudioPosition() {
    return sdlAudio.position.load(std::memory_order_acquire);
}

void AudioReset() {
    if (!sdlAudio.device) return;
    SDL_PauseAudioDevice(sdlAudio.device, 1);
    SDL_LockAudioDevice(sdlAudio.device);  // the callback is not running once this returns
    sdlAudio.buffer = nullptr;
    sdlAudio.bytes = 0;
    sdlAudio.offset = 0;
    SDL_UnlockAudioDevice(sdlAudio.device);
}

void AudioClose() {
    if (!sdlAudio.device) return;
    AudioReset();
    SDL_CloseAudioDevice(sdlAudio.device);
    sdlAudio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioCommit() {
    sdlAudio.commits.fetch_add(1, std::memory_order_release);
}
