// Render speed in multiples of real time: the embedded tune, and a 32-channel
// module built with xmwrite (every channel sounding, ping-pong and forward
// loops, volume slides so ramps run), through the demo's MixBlock path on the
// offline device at 22050 Hz.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"
#include "music/music.h"
#include "music/music_internal.h"
#include "songrender/songrender.h"  // LoadSongFromMemory
#include "stream/stream.h"
#include "xmwrite/xm_writer.h"

namespace {

const int32_t kRate = 22050;

std::vector<uint8_t> EmbeddedTune() {
    std::ifstream in(WOBIX_SOURCE_DIR "/data/102.xm", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Busy32Channels() {
    XmModule module;
    module.channelCount = 32;
    module.speed = 3;
    module.bpm = 140;
    module.orders = {0};
    for (int kind = 0; kind < 2; kind++) {
        XmInstrument instrument;
        XmSample sample;
        sample.sixteenBit = true;
        for (int i = 0; i < 2000; i++) sample.points.push_back(int16_t((i * 37 % 2000) * 16 - 16000));
        sample.loopBits = uint8_t(kind + 1);  // forward, ping-pong
        sample.loopStart = 500;
        sample.loopLength = 1500;
        instrument.samples.push_back(sample);
        module.instruments.push_back(instrument);
    }
    XmPattern pattern;
    pattern.rowCount = 64;
    pattern.cells.resize(64 * 32);
    const char* notes[] = {"C-3", "E-4", "G-5", "A#3", "D-6", "F-2", "B-4", "C-5"};
    for (int row = 0; row < 64; row++)
        for (int channel = 0; channel < 32; channel++) {
            XmCell& cell = pattern.cells[size_t(row) * 32 + channel];
            if ((row + channel) % 8 == 0) {
                cell.note = XmNote(notes[(row / 8 + channel) % 8]);
                cell.instrument = uint8_t(channel % 2 + 1);
            } else {
                cell.effect = 0xA;  // volume slide: the volume changes every tick
                cell.effectParam = (row % 16 < 8) ? 0x01 : 0x10;
            }
        }
    module.patterns.push_back(pattern);
    return WriteXm(module);
}

// Renders `seconds` of the module per iteration; reports x real time.
void RenderModule(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    Song* song = LoadSongFromMemory(DefaultPlayer(), bytes.data(), int64_t(bytes.size()), nullptr);
    if (!song) {
        state.SkipWithError("module did not load");
        return;
    }
    UseAudioDevice(OfflineAudioDevice());
    OpenOutput(DefaultMixer(), kRate);
    StartPlayback(song);
    const int blocksPerIteration = 500;  // 10 s of sound
    int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < blocksPerIteration; i++) MixBlock();
        frames += int64_t(blocksPerIteration) * BlockFrames();
    }
    benchmark::DoNotOptimize(RingBuffer()[0]);
    FreeSong(song);
    state.counters["xRealTime"] =
        benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);  // seconds of sound per second
}

void BM_RenderEmbeddedTune(benchmark::State& state) {
    RenderModule(state, EmbeddedTune());
}
void BM_Render32Channels(benchmark::State& state) {
    RenderModule(state, Busy32Channels());
}

BENCHMARK(BM_RenderEmbeddedTune)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render32Channels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
