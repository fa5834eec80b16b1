// bench-modules OUTDIR: writes the modules `make bench` renders with every
// player: busy ones (16 to 32 channels, 16-bit samples, ping-pong and forward
// loops, volume slides so ramps run, vibrato so steps change) and a sparse
// one with one-shot samples. Each plays for more than two minutes.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "xmwrite/xm_writer.h"

namespace {

// A 16-bit waveform of n points: a few partials, so interpolation matters.
std::vector<int16_t> Wave(int n, int partials, int seed) {
    std::vector<int16_t> points(size_t(n), 0);
    for (int i = 0; i < n; i++) {
        double value = 0.0;
        for (int k = 1; k <= partials; k++) value += std::sin(2.0 * M_PI * k * (i + seed) / n * (1 + seed % 3)) / k;
        points[size_t(i)] = int16_t(std::lround(value * 14000.0));
    }
    return points;
}

struct ModuleKind {
    const char* name;
    int channels;
    int speed;
    int bpm;
    uint8_t loopBits[4];  // per instrument: 0 none, 1 forward, 2 ping-pong
    int effect;           // 0xA volume slide, 0x4 vibrato, 0x8 panning
    int noteEvery;        // a new note every so many rows per channel
};

XmModule Build(const ModuleKind& kind) {
    XmModule module;
    module.name = kind.name;
    module.channelCount = uint16_t(kind.channels);
    module.speed = uint16_t(kind.speed);
    module.bpm = uint16_t(kind.bpm);
    for (int i = 0; i < 4; i++) {
        XmInstrument instrument;
        XmSample sample;
        sample.sixteenBit = true;
        sample.points = Wave(1500 + 700 * i, 3 + i, i);
        sample.loopBits = kind.loopBits[i];
        if (sample.loopBits != 0) {
            sample.loopStart = uint32_t(200 + 100 * i);
            sample.loopLength = uint32_t(sample.points.size()) - sample.loopStart - 50;
        }
        sample.panning = uint8_t(40 + 50 * i);
        instrument.samples.push_back(sample);
        for (uint8_t& entry : instrument.noteSampleMap) entry = 0;
        module.instruments.push_back(instrument);
    }
    const char* notes[] = {"C-3", "E-4", "G-5", "A#3", "D-6", "F-2", "B-4", "C-5", "D#4", "G-3"};
    for (int p = 0; p < 4; p++) {
        XmPattern pattern;
        pattern.rowCount = 64;
        pattern.cells.resize(size_t(64 * kind.channels));
        for (int row = 0; row < 64; row++)
            for (int channel = 0; channel < kind.channels; channel++) {
                XmCell& cell = pattern.cells[size_t(row * kind.channels + channel)];
                if ((row + channel + p) % kind.noteEvery == 0) {
                    cell.note = XmNote(notes[(row / 4 + channel + p) % 10]);
                    cell.instrument = uint8_t(channel % 4 + 1);
                } else {
                    cell.effect = uint8_t(kind.effect);
                    if (kind.effect == 0xA) cell.effectParam = (row % 16 < 8) ? 0x02 : 0x20;
                    if (kind.effect == 0x4) cell.effectParam = 0x46;
                    if (kind.effect == 0x8) cell.effectParam = uint8_t((row * 37 + channel * 11) & 0xFF);
                }
            }
        module.patterns.push_back(pattern);
    }
    // Enough orders for more than two minutes at this tempo.
    double secondsPerPattern = 64.0 * kind.speed * 2.5 / kind.bpm;
    int orders = int(std::ceil(130.0 / secondsPerPattern));
    for (int i = 0; i < orders; i++) module.orders.push_back(uint8_t(i % 4));
    return module;
}

const ModuleKind kKinds[] = {
    {"busy32-pingpong-slides", 32, 3, 140, {2, 1, 2, 1}, 0xA, 8},
    {"busy24-vibrato", 24, 4, 125, {2, 2, 1, 1}, 0x4, 6},
    {"busy16-pingpong-panning", 16, 5, 150, {2, 2, 2, 2}, 0x8, 4},
    {"sparse8-oneshot", 8, 6, 125, {0, 0, 1, 0}, 0xA, 3},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-modules OUTDIR\n");
        return 2;
    }
    for (const ModuleKind& kind : kKinds) {
        std::vector<uint8_t> bytes = WriteXm(Build(kind));
        std::string path = std::string(argv[1]) + "/" + kind.name + ".xm";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
            std::fprintf(stderr, "bench-modules: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
