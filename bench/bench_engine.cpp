// bench_engine: the cost of one engine tick (XmTick) with all 32 channels
// busy: notes every row, effects with per-tick work, volume and panning
// envelopes and auto-vibrato on every instrument. At 125 BPM a tick comes every
// 20 ms, so this is the engine's share of the mixing thread. Also reports
// how many C++ allocations the ticks made (none expected).
#include <benchmark/benchmark.h>

// The counting operator new and delete below wrap malloc and free; GCC takes
// the pair, inlined into library templates, for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "mixer/mixer.h"
#include "module/song.h"
#include "stream/stream.h"

// State ---------------------------------------------------------------------------
static std::atomic<long> allocations{0};
// The Song's storage, static so that the measured code is the only allocator in sight.
static int16_t pcm[10008];
static Instrument instruments[4];
static NoteCell cells[64 * 32];

// Helpers -------------------------------------------------------------------------
void* operator new(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

// Effects with work on every tick, one per channel in turn.
static const uint8_t kEffects[][2] = {{0, 0x37},  {1, 0x02},  {3, 0x08},  {4, 0x8F},  {6, 0x01},  {7, 0x4F},
                                      {10, 0x12}, {25, 0x21}, {27, 0x32}, {29, 0x21}, {14, 0x93}, {17, 0x01}};

// Public functions ----------------------------------------------------------------
static void BM_XmTick32Channels(benchmark::State& state) {
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    UseAudioDevice(OfflineAudioDevice());
    if (!OpenOutput(22050)) {
        state.SkipWithError("output did not open");
        return;
    }
    for (int16_t& point : pcm) point = 1000;
    static Sample sample = {};
    sample.data = pcm;
    sample.length = 10000;
    sample.loopStart = 2000;
    sample.loopLength = 8000;
    sample.loopType = kLoopPingPong;
    sample.volume = 64;
    sample.panning = 128;
    for (Instrument& instrument : instruments) {
        instrument.sampleCount = 1;
        instrument.samples[0] = &sample;
        for (int32_t i = 1; i < kMaxSamplesPerInstrument; i++) instrument.samples[i] = EmptySample();
        instrument.volumeEnvelope[0] = {0, 64};
        instrument.volumeEnvelope[1] = {40, 20};
        instrument.volumeEnvelope[2] = {80, 50};
        instrument.volumePointCount = 3;
        instrument.volumeEnvelopeFlags = kEnvelopeOn | kEnvelopeLoop;
        instrument.volumeLoopStart = 1;
        instrument.volumeLoopEnd = 2;
        instrument.panningEnvelope[0] = {0, 0};
        instrument.panningEnvelope[1] = {30, 64};
        instrument.panningPointCount = 2;
        instrument.panningEnvelopeFlags = kEnvelopeOn;
        instrument.vibratoType = 0;
        instrument.vibratoDepth = 8;
        instrument.vibratoRate = 4;
        instrument.fadeout = 256;
    }
    for (int32_t row = 0; row < 64; row++) {
        for (int32_t channel = 0; channel < 32; channel++) {
            const uint8_t* effect = kEffects[(row + channel) % 12];
            cells[row * 32 + channel] =
                NoteCell{(uint8_t)(30 + (row + channel) % 40), (uint8_t)(1 + channel % 4), 0, effect[0], effect[1]};
        }
    }
    Pattern pattern = {64, cells};
    Song song = {};
    song.patterns = &pattern;
    song.patternCount = 1;
    song.instruments = instruments;
    song.instrumentCount = 4;
    song.songLength = 1;
    song.channelCount = 32;
    song.flags = 1;
    song.globalVolume = 64;
    song.speed = 6;
    song.nextRow = -1;
    song.nextOrder = -1;
    SetTempo(&song, 125);
    ResetChannels(&song);
    const long before = allocations.load();
    for (auto _ : state) {
        XmTick(&song);
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = (double)(allocations.load() - before);
}
BENCHMARK(BM_XmTick32Channels);

BENCHMARK_MAIN();
