// Playback control: the looping ring buffer on the device, MixBlock with the
// Song's ticks at exact frame positions, the mixing thread that refills every
// block the device has finished, and StartPlayback/StopPlayback.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>           // std::nothrow: a mixer that cannot be made is a null one
#include <system_error>  // std::thread reports a failed creation only by throwing
#include <thread>

#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"
#include "mixer/mixer_state.h"

// Constants ------------------------------------------------------------------

static const int32_t kPollMilliseconds = 5;
static const int32_t kBytesPerFrame = 4;
static const int32_t kDefaultBpm = 125;  // an XM's tempo when its header gives none usable

// State ----------------------------------------------------------------------

static void* DefaultAllocate(size_t bytes) {
    return std::calloc(1, bytes);
}
static void DefaultRelease(void* memory) {
    std::free(memory);
}

// The default mixer: the demo's and the tools' one player.
static Mixer* defaultMixer = nullptr;

// Helpers --------------------------------------------------------------------

static void ReleaseBuffers(Mixer* mixer) {
    if (mixer->mixMemory) mixer->release(mixer->mixMemory);
    if (mixer->ring) mixer->release(mixer->ring);
    mixer->mixMemory = nullptr;
    mixer->mixBuffer = nullptr;
    mixer->ring = nullptr;
}

// Blocks of fresh sound ahead of a device at this position (the block it plays
// included): all blocks mixed so far minus the blocks it has entered.
static int32_t LeadAt(const Mixer* mixer, uint64_t deviceBytes) {
    uint64_t deviceBlock = deviceBytes / kBytesPerFrame / uint64_t(mixer->blockFrames);
    return int32_t(int64_t(mixer->blocksMixed) - int64_t(deviceBlock));
}

// The stereo width around the centre of each frame, then the gain.
static void SpreadAndScale(float* frames, int32_t frameCount, float width, float gain) {
    for (int32_t i = 0; i < frameCount; i++) {
        const float left = frames[2 * i];
        const float right = frames[2 * i + 1];
        const float centre = (left + right) * 0.5f;
        const float side = (left - right) * 0.5f * width;
        frames[2 * i] = (centre + side) * gain;
        frames[2 * i + 1] = (centre - side) * gain;
    }
}

static void MixingThread(Mixer* mixer) {
    const AudioDevice* device = mixer->device;
    if (device->raiseThreadPriority) device->raiseThreadPriority(device->user);
    while (!mixer->stopRequested.load(std::memory_order_acquire)) {
        RefillStep(mixer);
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
}

// Public functions -----------------------------------------------------------

Song* CurrentSong(const Mixer* mixer) {
    return mixer->currentSong;
}
int32_t WriteBlock(const Mixer* mixer) {
    return mixer->writeBlock;
}
const int16_t* RingBuffer(const Mixer* mixer) {
    return mixer->ring;
}
bool MixerBusy(const Mixer* mixer) {
    return mixer->mixerBusy.load();
}
int32_t SmallestRefillLead(const Mixer* mixer) {
    return mixer->smallestLead.load();
}

int32_t RingBlockAt(const Mixer* mixer, uint64_t deviceBytes) {
    if (mixer->ringFrames <= 0 || mixer->blockFrames <= 0) return 0;
    return int32_t((deviceBytes / kBytesPerFrame % uint64_t(mixer->ringFrames)) / uint64_t(mixer->blockFrames));
}

void SetOutputGain(Mixer* mixer, float gain) {
    mixer->gain.store(gain, std::memory_order_relaxed);
}
void SetStereoWidth(Mixer* mixer, float width) {
    mixer->width.store(width, std::memory_order_relaxed);
}

void UsePlaybackAllocator(Mixer* mixer, void* (*allocate)(size_t bytes), void (*release)(void* memory)) {
    mixer->allocate = allocate ? allocate : DefaultAllocate;
    mixer->release = release ? release : DefaultRelease;
}

void UseMixingThread(Mixer* mixer, bool on) {
    mixer->noMixingThread = !on;
}

bool RefillStep(Mixer* mixer) {
    const AudioDevice* device = mixer->device;
    if (!mixer->playing || !device || !device->position) return false;
    // The device published this position after reading the bytes before it.
    uint64_t bytes = device->position(device->user);
    int32_t lead = LeadAt(mixer, bytes);
    if (lead < mixer->smallestLead.load(std::memory_order_relaxed))
        mixer->smallestLead.store(lead, std::memory_order_relaxed);
    int32_t playingBlock = RingBlockAt(mixer, bytes);
    // Every block the device has finished, oldest first, up to the one it
    // plays; a stop request is seen only after them.
    while (mixer->writeBlock != playingBlock) {
        mixer->mixerBusy.store(true);
        MixBlock(mixer);
        mixer->mixerBusy.store(false);
    }
    return true;
}

void MixBlock(Mixer* mixer) {
    Song* song = mixer->currentSong;
    if (!song || !mixer->ring) return;
    int32_t blockFrames = mixer->blockFrames;
    // Each block is mixed in the same float buffer (small enough to stay in
    // the cache) and converted into its place in the ring.
    float* frames = mixer->mixBuffer;
    std::memset(frames, 0, size_t(blockFrames) * 2 * sizeof(float));

    int32_t done = 0;
    int32_t left = song->samplesLeftInTick;
    while (done < blockFrames) {
        if (left <= 0) {
            if (song->tickCallback) song->tickCallback(song, song->tickUser);
            // A tick lasts at least one frame (SetTempo keeps it so).
            left = song->samplesPerTick > 0 ? song->samplesPerTick : 1;
        }
        int32_t n = left < blockFrames - done ? left : blockFrames - done;
        MixVoices(mixer, frames + 2 * done, n);
        done += n;
        left -= n;
    }
    song->samplesLeftInTick = left;

    const float gain = mixer->gain.load(std::memory_order_relaxed);
    const float width = mixer->width.load(std::memory_order_relaxed);
    if (gain != 1.0f || width != 1.0f) SpreadAndScale(frames, blockFrames, width, gain);
    int16_t* pcm = mixer->ring + size_t(mixer->writeBlock) * size_t(blockFrames) * 2;
    ConvertToPcm16(pcm, frames, blockFrames);
    mixer->blocksMixed++;
    mixer->writeBlock = mixer->writeBlock + 1 == kRingBlocks ? 0 : mixer->writeBlock + 1;
    const AudioDevice* device = mixer->device;
    if (mixer->playing && device->commit) device->commit(device->user);
}

bool StartPlayback(Mixer* mixer, Song* song) {
    if (!song) return false;
    // Without an open device there are no sizes to build a ring from.
    if (!mixer->outputOpen) return false;
    StopPlayback(mixer, song);

    song->globalVolume = song->initialGlobalVolume;
    song->nextOrder = -1;
    song->nextRow = -1;
    song->speed = song->defaultSpeed;
    song->row = 0;
    song->orderPosition = 0;
    song->samplesLeftInTick = 0;
    song->tick = 0;
    song->patternDelayTicks = 0;
    SetTempo(mixer, song, song->defaultBpm >= 1 ? song->defaultBpm : kDefaultBpm);
    if (song->resetCallback) song->resetCallback(song, song->resetUser);
    mixer->currentSong = song;

    int32_t ringFrames = mixer->ringFrames;
    mixer->ring = static_cast<int16_t*>(mixer->allocate(size_t(ringFrames) * kBytesPerFrame));
    mixer->mixMemory = mixer->ring ? mixer->allocate(size_t(mixer->blockFrames) * 8 + 256) : nullptr;
    if (!mixer->ring || !mixer->mixMemory) {
        ReleaseBuffers(mixer);
        mixer->currentSong = nullptr;
        return false;
    }
    uintptr_t address = reinterpret_cast<uintptr_t>(mixer->mixMemory);
    mixer->mixBuffer = reinterpret_cast<float*>((address + 15) & ~uintptr_t(15));

    // The whole ring holds sound before the device starts; the first tick falls
    // on its first frame.
    mixer->writeBlock = 0;
    mixer->blocksMixed = 0;
    if (mixer->primeRing) {
        do MixBlock(mixer);
        while (mixer->writeBlock != 0);
    }

    const AudioDevice* device = mixer->device;
    device->play(device->user, mixer->ring, uint32_t(ringFrames) * kBytesPerFrame);
    mixer->playing = true;
    mixer->smallestLead.store(kRingBlocks);
    mixer->stopRequested.store(false);
    if (!device->position) return true;      // the ring's owner refills it (offline)
    if (mixer->noMixingThread) return true;  // the device's owner calls RefillStep

    bool started = true;
    try {
        mixer->mixingThread = std::thread(MixingThread, mixer);
    } catch (const std::system_error&) {
        started = false;
    }
    if (!started) {
        StopPlayback(mixer, song);
        return false;
    }
    return true;
}

bool StopPlayback(Mixer* mixer, Song* song) {
    if (!song) return false;
    mixer->stopRequested.store(true, std::memory_order_release);
    while (mixer->mixerBusy.load()) {
    }
    // Joining also waits for a thread that was created but has not run yet.
    if (mixer->mixingThread.joinable()) mixer->mixingThread.join();
    // The device gives the ring back before it is freed: a stop silences it.
    if (mixer->playing) {
        mixer->device->reset(mixer->device->user);
        mixer->playing = false;
    }
    ReleaseBuffers(mixer);
    mixer->currentSong = nullptr;
    return true;
}

const int16_t* LastMixedBlock(const Mixer* mixer) {
    if (!mixer->ring || mixer->blocksMixed == 0) return nullptr;
    const int32_t block = mixer->writeBlock == 0 ? kRingBlocks - 1 : mixer->writeBlock - 1;
    return mixer->ring + size_t(block) * size_t(mixer->blockFrames) * 2;
}

const float* LastMixedFloats(const Mixer* mixer) {
    if (!mixer->mixBuffer || mixer->blocksMixed == 0) return nullptr;
    return mixer->mixBuffer;
}

void UseRingPriming(Mixer* mixer, bool on) {
    mixer->primeRing = on;
}

// Mixers ---------------------------------------------------------------------

static void SetUpMixer(Mixer* mixer) {
    mixer->allocate = DefaultAllocate;
    mixer->release = DefaultRelease;
    mixer->primeRing = true;
}

Mixer* MakeMixer() {
    Mixer* mixer = new (std::nothrow) Mixer{};
    if (!mixer) return nullptr;
    mixer->caches = MakeMixCaches();
    if (!mixer->caches) {
        delete mixer;
        return nullptr;
    }
    SetUpMixer(mixer);
    return mixer;
}

void ReleaseMixer(Mixer* mixer) {
    if (!mixer || mixer == defaultMixer) return;
    if (mixer->currentSong) StopPlayback(mixer, mixer->currentSong);
    CloseOutput(mixer);
    ReleaseMixCaches(mixer->caches);
    delete mixer;
}

Mixer* DefaultMixer() {
    // Made on first use and kept for the life of the process (never released,
    // so it outlives every static that might still play at exit).
    static Mixer* const mixer = [] {
        Mixer* made = new Mixer{};
        made->caches = MakeMixCaches();
        SetUpMixer(made);
        defaultMixer = made;
        return made;
    }();
    return mixer;
}

// The default mixer ------------------------------------------------------------

Song* CurrentSong() {
    return CurrentSong(DefaultMixer());
}
int32_t WriteBlock() {
    return WriteBlock(DefaultMixer());
}
const int16_t* RingBuffer() {
    return RingBuffer(DefaultMixer());
}
bool MixerBusy() {
    return MixerBusy(DefaultMixer());
}
int32_t SmallestRefillLead() {
    return SmallestRefillLead(DefaultMixer());
}
int32_t RingBlockAt(uint64_t deviceBytes) {
    return RingBlockAt(DefaultMixer(), deviceBytes);
}
void SetOutputGain(float gain) {
    SetOutputGain(DefaultMixer(), gain);
}
void SetStereoWidth(float width) {
    SetStereoWidth(DefaultMixer(), width);
}
void UsePlaybackAllocator(void* (*allocate)(size_t bytes), void (*release)(void* memory)) {
    UsePlaybackAllocator(DefaultMixer(), allocate, release);
}
void UseMixingThread(bool on) {
    UseMixingThread(DefaultMixer(), on);
}
bool RefillStep() {
    return RefillStep(DefaultMixer());
}
void MixBlock() {
    MixBlock(DefaultMixer());
}
bool StartPlayback(Song* song) {
    return StartPlayback(DefaultMixer(), song);
}
bool StopPlayback(Song* song) {
    return StopPlayback(DefaultMixer(), song);
}

// The offline device ---------------------------------------------------------

static bool OfflineOpen(void*, int32_t) {
    return true;
}
static void OfflinePlay(void*, const int16_t*, uint32_t) {}
static void OfflineReset(void*) {}
static void OfflineClose(void*) {}

static const AudioDevice offlineDevice = {OfflineOpen,  OfflinePlay, nullptr, OfflineReset,
                                          OfflineClose, nullptr,     nullptr, nullptr};

const AudioDevice* OfflineAudioDevice() {
    return &offlineDevice;
}
