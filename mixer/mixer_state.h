// mixer_state: the Mixer record, shared by the mixer's own files (output.cpp,
// playback.cpp, mix.cpp) and by no one else: callers see Mixer only as a
// pointer (mixer.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

#include "mixer/mixer.h"

// The mix caches of one mixer: one unrolled copy and one unfolded table per
// voice (mix.cpp).
struct MixCaches;
MixCaches* MakeMixCaches();
void ReleaseMixCaches(MixCaches* caches);

// Who writes what:
// - the output part: OpenOutput/CloseOutput on the main thread while nothing
//   plays; the voices afterwards by the thread that runs MixBlock only.
// - currentSong, ring, mixMemory, mixBuffer, playing, mixingThread: the main
//   thread in StartPlayback/StopPlayback, never while the mixing thread runs.
// - writeBlock and the Song's playback fields: MixBlock, on the main thread
//   while StartPlayback primes the ring, then on the mixing thread only.
// - stopRequested: main thread writes, mixing thread reads.
// - mixerBusy, smallestLead: mixing thread writes, others read.
// - gain, width: any thread writes, MixBlock reads.
// - caches: the thread that runs MixBlock.
struct Mixer {
    // Output.
    const AudioDevice* device;
    bool deviceOpen;  // the device's open succeeded and close has not run
    bool outputOpen;  // the last OpenOutput succeeded
    int32_t outputRate;
    int32_t blockFrames;
    int32_t ringFrames;
    uint32_t rampLength;
    float rampReciprocal;
    Voice voices[kVoiceCount];
    // Playback.
    Song* currentSong;
    int32_t writeBlock;
    int16_t* ring;
    void* mixMemory;      // as allocated: blockFrames x 8 + 256 bytes
    float* mixBuffer;     // one block of float frames: the first 16-byte aligned address inside mixMemory
    bool playing;         // the device holds the ring
    bool noMixingThread;  // UseMixingThread(false): a platform without threads
    bool primeRing;       // StartPlayback fills the ring (UseRingPriming)
    uint64_t blocksMixed;
    std::thread mixingThread;
    std::atomic<bool> stopRequested;
    std::atomic<bool> mixerBusy;
    std::atomic<int32_t> smallestLead;
    std::atomic<float> gain{1.0f};
    std::atomic<float> width{1.0f};
    void* (*allocate)(size_t bytes);
    void (*release)(void* memory);
    // Mixing.
    MixCaches* caches;
};
