// bench-modules OUTDIR: writes the modules `make bench` renders with every
// player: busy ones (16 to 32 channels, 16-bit samples, ping-pong and forward
// loops, volume slides so ramps run, vibrato so steps change), a sparse one
// with one-shot samples, chip tunes (8 channels of 8-bit loops 8 to 64 points
// long, forward or ping-pong, with arpeggios: a voice wraps many times per
// block), a dense one (32 channels, a new note on three rows in four, long
// sustained samples) and a short cheap one (a few seconds of sparse notes over
// a large sample bank: start-up, loading and writing weigh most). Each but the
// short one plays for more than two minutes.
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

// A chip tune: every instrument one 8-bit waveform whose loop is the whole
// sample (8 to 64 points), notes every other row, arpeggios between them.
XmModule BuildChip(const char* name, uint8_t loopBits) {
    XmModule module;
    module.name = name;
    module.channelCount = 8;
    module.speed = 4;
    module.bpm = 125;
    const int lengths[] = {8, 16, 32, 64, 12, 24, 48, 40};
    for (int i = 0; i < 8; i++) {
        XmInstrument instrument;
        XmSample sample;
        int n = lengths[i];
        for (int k = 0; k < n; k++) {
            int value = 0;
            if (i % 4 == 0) value = k < n / (2 + i / 4) ? 100 : -100;                        // pulse
            if (i % 4 == 1) value = (k * 240) / n - 120;                                     // saw
            if (i % 4 == 2) value = k < n / 2 ? (k * 480) / n - 120 : 360 - (k * 480) / n;   // triangle
            if (i % 4 == 3) value = int(std::lround(110.0 * std::sin(2.0 * M_PI * k / n)));  // sine
            sample.points.push_back(int16_t(value));
        }
        sample.loopBits = loopBits;
        sample.loopStart = 0;
        sample.loopLength = uint32_t(n);
        sample.relativeNote = int8_t(12 * (6 - std::lround(std::log2(n))) + 12);  // about one pitch whatever n
        sample.panning = uint8_t(64 + 16 * i);
        instrument.samples.push_back(sample);
        module.instruments.push_back(instrument);
    }
    const char* notes[] = {"C-3", "E-3", "G-3", "A#3", "D-4", "F-2", "B-3", "C-4", "D#3", "G-2"};
    for (int p = 0; p < 4; p++) {
        XmPattern pattern;
        pattern.cells.resize(size_t(64 * 8));
        for (int row = 0; row < 64; row++)
            for (int channel = 0; channel < 8; channel++) {
                XmCell& cell = pattern.cells[size_t(row * 8 + channel)];
                if ((row + channel + p) % 2 == 0) {
                    cell.note = XmNote(notes[(row / 2 + channel * 3 + p) % 10]);
                    cell.instrument = uint8_t((channel + p) % 8 + 1);
                    cell.volumeColumn = uint8_t(0x10 + 32 + (row * 5 + channel) % 33);
                } else {
                    cell.effect = 0x0;  // arpeggio: the step changes every tick
                    cell.effectParam = uint8_t(row % 3 == 0 ? 0x37 : 0x47);
                }
            }
        module.patterns.push_back(pattern);
    }
    double secondsPerPattern = 64.0 * module.speed * 2.5 / module.bpm;
    int orders = int(std::ceil(130.0 / secondsPerPattern));
    for (int i = 0; i < orders; i++) module.orders.push_back(uint8_t(i % 4));
    return module;
}

// 32 channels, a new note on three rows in four, long 16-bit samples with a
// long forward loop that sustain between the notes.
XmModule BuildDense() {
    XmModule module;
    module.name = "dense32-sustain";
    module.channelCount = 32;
    module.speed = 3;
    module.bpm = 125;
    for (int i = 0; i < 6; i++) {
        XmInstrument instrument;
        XmSample sample;
        sample.sixteenBit = true;
        sample.points = Wave(20000 + 6000 * i, 4, i);
        sample.loopBits = 1;
        sample.loopStart = uint32_t(2000 + 500 * i);
        sample.loopLength = uint32_t(sample.points.size()) - sample.loopStart;
        sample.panning = uint8_t(20 + 40 * i);
        sample.volume = 48;
        instrument.samples.push_back(sample);
        module.instruments.push_back(instrument);
    }
    const char* notes[] = {"C-3", "E-4", "G-4", "A#3", "D-5", "F-2", "B-4", "C-5", "D#4", "G-3"};
    for (int p = 0; p < 4; p++) {
        XmPattern pattern;
        pattern.cells.resize(size_t(64 * 32));
        for (int row = 0; row < 64; row++)
            for (int channel = 0; channel < 32; channel++) {
                XmCell& cell = pattern.cells[size_t(row * 32 + channel)];
                if ((row + channel + p) % 4 != 3) {
                    cell.note = XmNote(notes[(row / 4 + channel + p) % 10]);
                    cell.instrument = uint8_t(channel % 6 + 1);
                }
            }
        module.patterns.push_back(pattern);
    }
    double secondsPerPattern = 64.0 * module.speed * 2.5 / module.bpm;
    int orders = int(std::ceil(130.0 / secondsPerPattern));
    for (int i = 0; i < orders; i++) module.orders.push_back(uint8_t(i % 4));
    return module;
}

// A short tune, cheap to mix: a few sparse notes on 14 channels for about
// 8 seconds, over 16 instruments of 8-bit one-shot samples (most never
// played): what the players pay besides mixing weighs most.
XmModule BuildShort() {
    XmModule module;
    module.name = "short14-cheap";
    module.channelCount = 14;
    module.speed = 6;
    module.bpm = 125;
    for (int i = 0; i < 16; i++) {
        XmInstrument instrument;
        XmSample sample;
        std::vector<int16_t> wave = Wave(30000, 2, i);
        for (int16_t point : wave) sample.points.push_back(int16_t(point / 256));
        sample.panning = uint8_t(8 * i + 64);
        instrument.samples.push_back(sample);
        module.instruments.push_back(instrument);
    }
    XmPattern pattern;
    pattern.cells.resize(size_t(64 * 14));
    const char* notes[] = {"C-4", "E-4", "G-4", "C-5"};
    for (int row = 0; row < 64; row += 4)
        for (int channel = 0; channel < 14; channel += 3) {
            XmCell& cell = pattern.cells[size_t(row * 14 + channel)];
            cell.note = XmNote(notes[(row / 4 + channel) % 4]);
            cell.instrument = uint8_t((row / 4 + channel) % 4 + 1);
        }
    module.patterns.push_back(pattern);
    module.orders = {0, 0};
    return module;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-modules OUTDIR\n");
        return 2;
    }
    std::vector<XmModule> modules;
    for (const ModuleKind& kind : kKinds) modules.push_back(Build(kind));
    modules.push_back(BuildChip("chip8-forward", 1));
    modules.push_back(BuildChip("chip8-pingpong", 2));
    modules.push_back(BuildDense());
    modules.push_back(BuildShort());
    for (const XmModule& module : modules) {
        std::vector<uint8_t> bytes = WriteXm(module);
        std::string path = std::string(argv[1]) + "/" + module.name + ".xm";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
            std::fprintf(stderr, "bench-modules: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
