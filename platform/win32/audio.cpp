// The Win32 back end's audio device: the default wave-out device, opened for
// signed 16-bit stereo PCM at one rate, playing one header over the whole
// ring in an endless loop, and its play position as a 64-bit byte count.
// Threads: AudioOpen, AudioPlayLoop, AudioReset and AudioClose run on the main
// thread while no mixing thread runs; AudioPosition runs on the mixing thread.
// The device reads the ring on its own thread: a block the position has moved
// past has been taken by the device, so the mixer may write it again.
#include <windows.h>  // with mmsystem.h: waveOut*, WAVEHDR, MMTIME

#include <atomic>  // AudioCommit
#include <cstring>
#include <mutex>  // the position counter is shared by AudioPosition and AudioPlayLoop

#include "platform/platform.h"
#include "platform/win32/position_counter.h"

// Constants -------------------------------------------------------------------------

enum : int32_t { kChannels = 2, kBitsPerSample = 16, kBytesPerFrame = 4 };
static const DWORD kLoopForever = 0xFFFFFFFF;

// State -------------------------------------------------------------------------------

struct Win32Audio {
    HWAVEOUT device;  // null when none is open
    int32_t rate;
    WAVEHDR header;  // one header over the whole ring, looping
    bool prepared;   // the header is prepared (and maybe queued) on the device
    std::mutex positionLock;
    PositionCounter counter;  // in the unit the device last reported
    UINT counterUnit;         // TIME_BYTES, or what the device gave instead
    uint64_t bytesBefore;     // bytes counted in an earlier unit (a device that switched)
};

static Win32Audio audio;

// Helpers ---------------------------------------------------------------------------

// Bytes that `units` of the given MMTIME type stand for.
static uint64_t BytesOf(uint64_t units, UINT unit) {
    if (unit == TIME_SAMPLES) return units * kBytesPerFrame;
    if (unit == TIME_MS) return units * uint64_t(audio.rate) / 1000 * kBytesPerFrame;
    return units;  // TIME_BYTES
}

// The device's current reading and its unit; false when it gives none it can
// be asked for in bytes, frames or milliseconds.
static bool ReadDevice(uint32_t* reading, UINT* unit) {
    MMTIME time;
    memset(&time, 0, sizeof time);
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(audio.device, &time, sizeof time) != MMSYSERR_NOERROR) return false;
    *unit = time.wType;
    if (time.wType == TIME_BYTES)
        *reading = time.u.cb;
    else if (time.wType == TIME_SAMPLES)
        *reading = time.u.sample;
    else if (time.wType == TIME_MS)
        *reading = time.u.ms;
    else
        return false;
    return true;
}

static void ReleaseHeader() {
    if (!audio.prepared) return;
    waveOutUnprepareHeader(audio.device, &audio.header, sizeof audio.header);
    audio.header.dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
    audio.prepared = false;
}

// Public functions ----------------------------------------------------------------------

bool AudioOpen(int32_t rate) {
    AudioClose();
    if (rate <= 0) return false;
    WAVEFORMATEX format;
    memset(&format, 0, sizeof format);
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kChannels;
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.nAvgBytesPerSec = static_cast<DWORD>(rate) * kBytesPerFrame;
    format.nBlockAlign = kBytesPerFrame;
    format.wBitsPerSample = kBitsPerSample;
    format.cbSize = 0;
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
    audio.device = device;
    audio.rate = rate;
    return true;
}

void AudioPlayLoop(const int16_t* buffer, uint32_t bytes) {
    if (!audio.device || !buffer || bytes == 0) return;
    ReleaseHeader();
    memset(&audio.header, 0, sizeof audio.header);
    audio.header.lpData = reinterpret_cast<LPSTR>(const_cast<int16_t*>(buffer));
    audio.header.dwBufferLength = bytes;
    audio.header.dwBytesRecorded = 0;
    audio.header.dwUser = 0;
    audio.header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    audio.header.dwLoops = kLoopForever;
    {
        // Counting starts at the device's reading before the write (0 on a
        // fresh or reset device).
        std::lock_guard<std::mutex> lock(audio.positionLock);
        uint32_t reading = 0;
        UINT unit = TIME_BYTES;
        if (!ReadDevice(&reading, &unit)) reading = 0;
        StartPositionCounter(&audio.counter, reading);
        audio.counterUnit = unit;
        audio.bytesBefore = 0;
    }
    if (waveOutPrepareHeader(audio.device, &audio.header, sizeof audio.header) != MMSYSERR_NOERROR) return;
    audio.prepared = true;
    waveOutWrite(audio.device, &audio.header, sizeof audio.header);
}

uint64_t AudioPosition() {
    std::lock_guard<std::mutex> lock(audio.positionLock);
    if (!audio.device) return 0;
    uint32_t reading = 0;
    UINT unit = TIME_BYTES;
    if (ReadDevice(&reading, &unit)) {
        if (unit != audio.counterUnit) {
            // A device that changes its unit mid-stream: keep what was counted.
            audio.bytesBefore += BytesOf(audio.counter.total, audio.counterUnit);
            StartPositionCounter(&audio.counter, reading);
            audio.counterUnit = unit;
        }
        AdvancePositionCounter(&audio.counter, reading);
    }
    return audio.bytesBefore + BytesOf(audio.counter.total, audio.counterUnit);
}

// The device hands the header back (waveOutReset) before it is unprepared.
void AudioReset() {
    if (!audio.device) return;
    waveOutReset(audio.device);
    ReleaseHeader();
}

void AudioClose() {
    if (!audio.device) return;
    AudioReset();
    waveOutClose(audio.device);
    audio.device = nullptr;
}

// The driver reads the ring on its own: a release fence orders the block just
// written before anything the mixing thread does next.
void AudioCommit() {
    std::atomic_thread_fence(std::memory_order_release);
}

// Audio refill: the mixing thread keeps the ring filled here; the driver only
// reads it.
bool PlatformHasThreads() {
    return true;
}
void RegisterAudioRefill(AudioRefill) {}
