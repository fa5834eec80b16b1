// StartMusic: the one call that starts an embedded tune on the audio device.
#include "assets/assets.h"  // LockRawData, RawDataSize: the tune's bytes
#include "mixer/mixer.h"
#include "music/music.h"
#include "music/music_internal.h"
#include "music/platform_device.h"  // the platform's audio device as the mixer sees it
#include "platform/platform.h"  // the audio device, thread priority and the refill hook
#include "stream/stream.h"

// Constants ------------------------------------------------------------------

static const int32_t kDemoOutputRate = 22050;

// The platform's audio device; the mixing thread asks for time-critical
// priority (it competes with the frame loop).
static const AudioDevice platformAudioDevice = {
    platform_device::Open,  platform_device::Play,          platform_device::Position,
    platform_device::Reset, platform_device::Close,         platform_device::RaisePriority,
    platform_device::Commit, nullptr,
};

// State ----------------------------------------------------------------------

// The Song StartMusic started, until StopMusic (main thread only).
static Song* startedSong = nullptr;

// Helpers --------------------------------------------------------------------

// The default mixer's refill pass, as the platform's refill hook.
static bool RefillDefaultMixer() {
    return RefillStep();
}

// Who keeps the ring filled: the mixing thread where the platform runs
// threads; where it runs none (the web page), the platform's own audio and
// timer callbacks call the mixer's refill pass.
static void ChooseRefill() {
    const bool threads = PlatformHasThreads();
    UseMixingThread(threads);
    RegisterAudioRefill(threads ? nullptr : RefillDefaultMixer);
}

// Public functions -----------------------------------------------------------

// Registers the memory stream, attaches it to the resource, chooses who
// refills, opens the output at 22050 Hz, loads the module and starts
// playback, in that order. False when
// anything fails (no audio device, not an XM module): then nothing plays and
// the Song, if one was loaded, is released again.
bool StartMusic(uint16_t id) {
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    const uint8_t* base = LockRawData(id);
    uint32_t size = RawDataSize(id);
    MemoryAttach(base, base && size <= uint32_t(INT32_MAX) ? int32_t(size) : 0);
    UseAudioDevice(&platformAudioDevice);
    ChooseRefill();
    // The live preview's tune swap: the platform calls it only where resources change.
    RegisterResourceChange(SwapTuneOnChange);
    OpenOutput(kDemoOutputRate);  // StartPlayback refuses when this failed
    Song* song = LoadSong("");
    if (StartPlayback(song)) {
        startedSong = song;
        return true;
    }
    if (song) FreeSong(song);
    return false;
}

void StopMusic() {
    // Only while it still plays: a caller may have released it already.
    if (startedSong && startedSong == CurrentSong())
        FreeSong(startedSong);  // joins the mixing thread, resets the device
    startedSong = nullptr;
    CloseOutput();
}
