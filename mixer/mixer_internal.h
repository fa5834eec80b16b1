// mixer/mixer_internal.h: for mixer/'s own files and its tests, not for the layers above.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mixer/mixer.h"

// Output state -------------------------------------------------------------
// The device UseAudioDevice gave.
const AudioDevice* CurrentAudioDevice(const Mixer* mixer);
const AudioDevice* CurrentAudioDevice();
bool OutputOpen(const Mixer* mixer);
bool OutputOpen();  // true after a successful OpenOutput
int32_t RingFrames(const Mixer* mixer);
int32_t RingFrames();
uint32_t RampLength(const Mixer* mixer);
uint32_t RampLength();
float RampReciprocal(const Mixer* mixer);
float RampReciprocal();

// Block mixer --------------------------------------------------------------
void ConvertToPcm16(int16_t* output, const float* input, int32_t frameCount);
// Mixing paths: the portable reference and the wide paths of x86-64 (SSE2 on
// every such processor, AVX2 and AVX-512 where present). All give the same
// frames bit for bit; the widest one the processor has is used unless
// WOBIX_MIX_PATH (scalar, sse2, avx2, avx512) names another available one.
// UseMixPath switches (false, changing nothing, when the processor lacks the
// path); not while mixing.
enum : int32_t { kMixPathScalar = 0, kMixPathSse2 = 1, kMixPathAvx2 = 2, kMixPathAvx512 = 3, kMixPathCount = 4 };
bool MixPathAvailable(int32_t path);
bool UseMixPath(int32_t path);
int32_t CurrentMixPath();
const char* MixPathName(int32_t path);

// Playback state -------------------------------------------------------------
// The ring block MixBlock writes next, and the ring.
int32_t WriteBlock(const Mixer* mixer);
int32_t WriteBlock();
const int16_t* RingBuffer(const Mixer* mixer);
const int16_t* RingBuffer();
// The ring block a device position (bytes since play) falls in.
int32_t RingBlockAt(const Mixer* mixer, uint64_t deviceBytes);
int32_t RingBlockAt(uint64_t deviceBytes);
// Refill margin kept by the mixing thread: the smallest number of blocks of
// fresh sound seen ahead of the device at a poll, before refilling, since
// StartPlayback (99 when it always keeps up; 0 or less: the device overran).
int32_t SmallestRefillLead(const Mixer* mixer);
int32_t SmallestRefillLead();
// Tests: the allocator for the ring and the mix buffer (zeroed memory; null:
// allocation failed). Null restores the default.
void UsePlaybackAllocator(Mixer* mixer, void* (*allocate)(size_t bytes), void (*release)(void* memory));
void UsePlaybackAllocator(void* (*allocate)(size_t bytes), void (*release)(void* memory));
