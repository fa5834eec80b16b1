// Playback control: the looping ring buffer on the device, MixBlock with the
// Song's ticks at exact frame positions, the mixing thread that refills every
// block the device has finished, and StartPlayback/StopPlayback.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>  // std::thread reports a failed creation only by throwing
#include <thread>

#include "mixer/mixer.h"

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

// Who writes what:
// - currentSong, ring, mixMemory, mixBuffer, playing, mixingThread: the main
//   thread in StartPlayback/StopPlayback, never while the mixing thread runs.
// - writeBlock and the Song's playback fields: MixBlock, on the main thread
//   while StartPlayback primes the ring, then on the mixing thread only.
// - stopRequested: main thread writes, mixing thread reads.
// - mixerBusy, smallestLead: mixing thread writes, others read.
static struct {
    Song* currentSong;
    int32_t writeBlock;
    int16_t* ring;
    void* mixMemory;      // as allocated: blockFrames x 8 + 256 bytes
    float* mixBuffer;     // one block of float frames: the first 16-byte aligned address inside mixMemory
    bool playing;         // the device holds the ring
    bool noMixingThread;  // UseMixingThread(false): a platform without threads
    uint64_t blocksMixed;
    std::thread mixingThread;
    std::atomic<bool> stopRequested;
    std::atomic<bool> mixerBusy;
    std::atomic<int32_t> smallestLead;
    std::atomic<float> gain{1.0f};   // any thread writes, MixBlock reads
    std::atomic<float> width{1.0f};  // any thread writes, MixBlock reads
    void* (*allocate)(size_t bytes) = DefaultAllocate;
    void (*release)(void* memory) = DefaultRelease;
} playback;

// Helpers --------------------------------------------------------------------

static void ReleaseBuffers() {
    if (playback.mixMemory) playback.release(playback.mixMemory);
    if (playback.ring) playback.release(playback.ring);
    playback.mixMemory = nullptr;
    playback.mixBuffer = nullptr;
    playback.ring = nullptr;
}

// Blocks of fresh sound ahead of a device at this position (the block it plays
// included): all blocks mixed so far minus the blocks it has entered.
static int32_t LeadAt(uint64_t deviceBytes) {
    uint64_t deviceBlock = deviceBytes / kBytesPerFrame / uint64_t(BlockFrames());
    return int32_t(int64_t(playback.blocksMixed) - int64_t(deviceBlock));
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

static void MixingThread() {
    const AudioDevice* device = CurrentAudioDevice();
    if (device->raiseThreadPriority) device->raiseThreadPriority();
    while (!playback.stopRequested.load(std::memory_order_acquire)) {
        RefillStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
}

// Public functions -----------------------------------------------------------

Song* CurrentSong() {
    return playback.currentSong;
}
int32_t WriteBlock() {
    return playback.writeBlock;
}
const int16_t* RingBuffer() {
    return playback.ring;
}
bool MixerBusy() {
    return playback.mixerBusy.load();
}
int32_t SmallestRefillLead() {
    return playback.smallestLead.load();
}

int32_t RingBlockAt(uint64_t deviceBytes) {
    if (RingFrames() <= 0 || BlockFrames() <= 0) return 0;
    return int32_t((deviceBytes / kBytesPerFrame % uint64_t(RingFrames())) / uint64_t(BlockFrames()));
}

void SetOutputGain(float gain) {
    playback.gain.store(gain, std::memory_order_relaxed);
}
void SetStereoWidth(float width) {
    playback.width.store(width, std::memory_order_relaxed);
}
float OutputGain() {
    return playback.gain.load(std::memory_order_relaxed);
}
float StereoWidth() {
    return playback.width.load(std::memory_order_relaxed);
}

void UsePlaybackAllocator(void* (*allocate)(size_t bytes), void (*release)(void* memory)) {
    playback.allocate = allocate ? allocate : DefaultAllocate;
    playback.release = release ? release : DefaultRelease;
}

void UseMixingThread(bool on) {
    playback.noMixingThread = !on;
}

bool RefillStep() {
    const AudioDevice* device = CurrentAudioDevice();
    if (!playback.playing || !device || !device->position) return false;
    // The device published this position after reading the bytes before it.
    uint64_t bytes = device->position();
    int32_t lead = LeadAt(bytes);
    if (lead < playback.smallestLead.load(std::memory_order_relaxed))
        playback.smallestLead.store(lead, std::memory_order_relaxed);
    int32_t playingBlock = RingBlockAt(bytes);
    // Every block the device has finished, oldest first, up to the one it
    // plays; a stop request is seen only after them.
    while (playback.writeBlock != playingBlock) {
        playback.mixerBusy.store(true);
        MixBlock();
        playback.mixerBusy.store(false);
    }
    return true;
}

void MixBlock() {
    Song* song = playback.currentSong;
    if (!song || !playback.ring) return;
    int32_t blockFrames = BlockFrames();
    // Each block is mixed in the same float buffer (small enough to stay in
    // the cache) and converted into its place in the ring.
    float* frames = playback.mixBuffer;
    std::memset(frames, 0, size_t(blockFrames) * 2 * sizeof(float));

    int32_t done = 0;
    int32_t left = song->samplesLeftInTick;
    while (done < blockFrames) {
        if (left <= 0) {
            if (song->tickCallback) song->tickCallback(song);
            // A tick lasts at least one frame (SetTempo keeps it so).
            left = song->samplesPerTick > 0 ? song->samplesPerTick : 1;
        }
        int32_t n = left < blockFrames - done ? left : blockFrames - done;
        MixVoices(frames + 2 * done, n);
        done += n;
        left -= n;
    }
    song->samplesLeftInTick = left;

    const float gain = playback.gain.load(std::memory_order_relaxed);
    const float width = playback.width.load(std::memory_order_relaxed);
    if (gain != 1.0f || width != 1.0f) SpreadAndScale(frames, blockFrames, width, gain);
    int16_t* pcm = playback.ring + size_t(playback.writeBlock) * size_t(blockFrames) * 2;
    ConvertToPcm16(pcm, frames, blockFrames);
    playback.blocksMixed++;
    playback.writeBlock = playback.writeBlock + 1 == kRingBlocks ? 0 : playback.writeBlock + 1;
    const AudioDevice* device = CurrentAudioDevice();
    if (playback.playing && device->commit) device->commit();
}

bool StartPlayback(Song* song) {
    if (!song) return false;
    // Without an open device there are no sizes to build a ring from.
    if (!OutputOpen()) return false;
    StopPlayback(song);

    song->globalVolume = song->initialGlobalVolume;
    song->nextOrder = -1;
    song->nextRow = -1;
    song->speed = song->defaultSpeed;
    song->row = 0;
    song->orderPosition = 0;
    song->samplesLeftInTick = 0;
    song->tick = 0;
    song->patternDelayTicks = 0;
    SetTempo(song, song->defaultBpm >= 1 ? song->defaultBpm : kDefaultBpm);
    if (song->resetCallback) song->resetCallback(song);
    playback.currentSong = song;

    int32_t ringFrames = RingFrames();
    playback.ring = static_cast<int16_t*>(playback.allocate(size_t(ringFrames) * kBytesPerFrame));
    playback.mixMemory = playback.ring ? playback.allocate(size_t(BlockFrames()) * 8 + 256) : nullptr;
    if (!playback.ring || !playback.mixMemory) {
        ReleaseBuffers();
        playback.currentSong = nullptr;
        return false;
    }
    uintptr_t address = reinterpret_cast<uintptr_t>(playback.mixMemory);
    playback.mixBuffer = reinterpret_cast<float*>((address + 15) & ~uintptr_t(15));

    // The whole ring holds sound before the device starts; the first tick falls
    // on its first frame.
    playback.writeBlock = 0;
    playback.blocksMixed = 0;
    do MixBlock();
    while (playback.writeBlock != 0);

    const AudioDevice* device = CurrentAudioDevice();
    device->play(playback.ring, uint32_t(ringFrames) * kBytesPerFrame);
    playback.playing = true;
    playback.smallestLead.store(kRingBlocks);
    playback.stopRequested.store(false);
    if (!device->position) return true;        // the ring's owner refills it (offline)
    if (playback.noMixingThread) return true;  // the device's owner calls RefillStep

    bool started = true;
    try {
        playback.mixingThread = std::thread(MixingThread);
    } catch (const std::system_error&) {
        started = false;
    }
    if (!started) {
        StopPlayback(song);
        return false;
    }
    return true;
}

bool StopPlayback(Song* song) {
    if (!song) return false;
    playback.stopRequested.store(true, std::memory_order_release);
    while (playback.mixerBusy.load()) {
    }
    // Joining also waits for a thread that was created but has not run yet.
    if (playback.mixingThread.joinable()) playback.mixingThread.join();
    // The device gives the ring back before it is freed: a stop silences it.
    if (playback.playing) {
        CurrentAudioDevice()->reset();
        playback.playing = false;
    }
    ReleaseBuffers();
    playback.currentSong = nullptr;
    return true;
}

// The offline device ---------------------------------------------------------

static bool OfflineOpen(int32_t) {
    return true;
}
static void OfflinePlay(const int16_t*, uint32_t) {}
static void OfflineReset() {}
static void OfflineClose() {}

static const AudioDevice offlineDevice = {OfflineOpen,  OfflinePlay, nullptr, OfflineReset,
                                          OfflineClose, nullptr,     nullptr};

const AudioDevice* OfflineAudioDevice() {
    return &offlineDevice;
}
