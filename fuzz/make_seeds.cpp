// Writes the fuzzers' seed corpus: small modules made with xmwrite that reach
// every part of the reader (packed and unpacked cells, 8- and 16-bit samples,
// loops of each kind, envelopes, empty instruments, many channels, a cut-short
// sample), and modules that play every effect and volume-column command,
// jumps and loops, extreme pitches and sample offsets, for the whole-player
// target. Run at fuzz time into a build folder: no binary files are kept.
//
// Use: make_seeds FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/seed_modules.h"
#include "xmwrite/xm_writer.h"

static XmModule Base(uint16_t channels) {
    XmModule module;
    module.name = "seed";
    module.channelCount = channels;
    module.orders = {0, 1, 0};
    XmPattern first;
    first.rowCount = 4;
    for (int i = 0; i < 4 * channels; ++i)
        first.cells.push_back(XmCell{uint8_t(i % 3 ? 0 : 1 + i % 96), uint8_t(i % 5 ? 0 : 1), uint8_t(i % 7 ? 0 : 0x40),
                                     uint8_t(i % 4), uint8_t(i)});
    XmPattern second = first;
    second.pack = false;
    second.rowCount = 2;
    module.patterns = {first, second};
    XmInstrument instrument;
    instrument.name = "inst";
    instrument.samples = {SeedSample({0, 20, 40, 60, 40, 20}, false, 1, 1, 4),
                          SeedSample({1000, -1000, 500}, true, 2, 0, 3)};
    instrument.noteSampleMap[40] = 1;
    instrument.volumeEnvelope.points = {{0, 64}, {8, 32}, {16, 48}, {32, 0}};
    instrument.volumeEnvelope.flags = 7;
    instrument.volumeEnvelope.sustainPoint = 1;
    instrument.volumeEnvelope.loopStart = 1;
    instrument.volumeEnvelope.loopEnd = 2;
    instrument.panningEnvelope.points = {{0, 32}, {10, 0}};
    instrument.panningEnvelope.flags = 1;
    instrument.fadeout = 0x300;
    instrument.vibratoDepth = 4;
    XmInstrument empty;
    XmInstrument last;
    last.samples = {SeedSample({5, 4, 3, 2, 1, 0, -1}, false, 0, 0, 0)};
    module.instruments = {instrument, empty, last};
    return module;
}

static bool Save(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder + "/" + name + ".xm";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_seeds FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    ok &= Save(folder, "base", WriteXm(Base(4)));
    ok &= Save(folder, "one-channel", WriteXm(Base(1)));
    ok &= Save(folder, "wide", WriteXm(Base(40)));
    XmModule odd = Base(2);
    odd.headerSize = 300;
    odd.instruments[0].samples[1].byteLengthOverride = 7;
    odd.instruments[1].headerSize = 263;
    ok &= Save(folder, "odd-sizes", WriteXm(odd));
    XmModule missing = Base(2);
    missing.orders = {0, 5, 1};
    missing.restartPosition = 2;
    missing.flags = 0;
    ok &= Save(folder, "missing-pattern", WriteXm(missing));
    std::vector<uint8_t> cut = WriteXm(Base(3));
    cut.resize(cut.size() - 3);
    ok &= Save(folder, "cut-sample", cut);
    ok &= Save(folder, "every-command", WriteXm(Playing(EveryCommand(), 8)));
    XmModule amiga = Playing(EveryCommand(), 5);
    amiga.flags = 0;  // the Amiga period table
    ok &= Save(folder, "every-command-amiga", WriteXm(amiga));
    XmModule jumping = Playing(JumpCommands(), 2);
    jumping.orders = {0, 1, 0, 2};
    jumping.restartPosition = 3;
    XmPattern shortPattern;
    shortPattern.rowCount = 1;
    jumping.patterns.push_back(shortPattern);
    ok &= Save(folder, "jumps", WriteXm(jumping));
    ok &= Save(folder, "pitch-extremes", WriteXm(Playing(PitchCommands(), 4)));
    XmModule amigaPitches = Playing(PitchCommands(), 4);
    amigaPitches.flags = 0;
    ok &= Save(folder, "pitch-extremes-amiga", WriteXm(amigaPitches));
    XmModule bare;
    bare.orders = {0};
    bare.patterns = {XmPattern{}};
    ok &= Save(folder, "bare", WriteXm(bare));
    if (!ok) std::fprintf(stderr, "make_seeds: cannot write into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
