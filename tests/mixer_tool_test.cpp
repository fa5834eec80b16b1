// wobix-xm render and play, run as a user runs them: the golden hash of the
// embedded tune's first minute, natural lengths of small modules built with
// xmwrite (pattern loops are no end, a jump back is), exact --seconds, the WAV
// header, usage and file errors, the render equal to the demo's threaded
// playback, and play captured through SDL's disk audio driver.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "mixer/mixer.h"
#include "music/music.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "stream/stream.h"
#include "tools/xmwrite/xm_writer.h"

namespace {

// SHA-256 (FIPS 180-4), small and slow, for the golden render.
std::string Sha256(const std::vector<uint8_t>& message) {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<uint8_t> data = message;
    uint64_t bits = uint64_t(message.size()) * 8;
    data.push_back(0x80);
    while (data.size() % 64 != 56) data.push_back(0);
    for (int i = 7; i >= 0; i--) data.push_back(uint8_t(bits >> (8 * i)));
    auto rotate = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (size_t chunk = 0; chunk < data.size(); chunk += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; i++)
            w[i] = uint32_t(data[chunk + 4 * i]) << 24 | uint32_t(data[chunk + 4 * i + 1]) << 16 |
                   uint32_t(data[chunk + 4 * i + 2]) << 8 | data[chunk + 4 * i + 3];
        for (int i = 16; i < 64; i++) {
            uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; i++) {
            uint32_t t1 = hh + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            uint32_t t2 = (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
    }
    char hex[65];
    for (int i = 0; i < 8; i++) std::snprintf(hex + 8 * i, 9, "%08x", h[i]);
    return hex;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

// A module: one looping instrument, one channel playing, `rows` rows at speed 1
// (one tick per row); `effects` puts (row, effect, parameter) into channel 1.
XmModule TinyModule(int rows, std::vector<uint8_t> orders, int patternCount,
                    std::vector<std::tuple<int, int, uint8_t, uint8_t>> effects) {
    XmModule module;
    module.channelCount = 2;
    module.speed = 1;
    module.bpm = 125;
    module.orders = orders;
    XmInstrument instrument;
    XmSample sample;
    for (int i = 0; i < 64; i++) sample.points.push_back(int16_t(i < 32 ? 90 : -90));
    sample.loopBits = 1;
    sample.loopStart = 0;
    sample.loopLength = 64;
    instrument.samples.push_back(sample);
    module.instruments.push_back(instrument);
    for (int p = 0; p < patternCount; p++) {
        XmPattern pattern;
        pattern.rowCount = rows;
        pattern.cells.resize(size_t(rows) * 2);
        pattern.cells[0].note = XmNote("C-4");
        pattern.cells[0].instrument = 1;
        module.patterns.push_back(pattern);
    }
    for (auto [pattern, row, effect, parameter] : effects) {
        module.patterns[pattern].cells[size_t(row) * 2 + 1].effect = effect;
        module.patterns[pattern].cells[size_t(row) * 2 + 1].effectParam = parameter;
    }
    return module;
}

class Tool : public testing::Test {
protected:
    std::string folder;
    void SetUp() override {
        char name[] = "/tmp/wobix-mixer-tool-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string Path(const char* name) const { return folder + "/" + name; }

    ToolRun Xm(const std::string& arguments, const std::string& environment = "") {
        std::string out = Path("out.txt"), err = Path("err.txt");
        std::string command = environment + " '" WOBIX_BINARY_DIR "/wobix-xm' " + arguments + " >'" + out + "' 2>'" +
                              err + "' </dev/null";
        int status = std::system(command.c_str());
        std::vector<uint8_t> o = ReadFile(out), e = ReadFile(err);
        return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(o.begin(), o.end()),
                       std::string(e.begin(), e.end())};
    }

    std::string Module(const char* name, const XmModule& module) {
        std::string path = Path(name);
        WriteFile(path, WriteXm(module));
        return path;
    }

    // Frames of a rendered WAV file, checking its header on the way.
    int64_t RenderedFrames(const std::string& wav, uint32_t rate) {
        std::vector<uint8_t> bytes = ReadFile(wav);
        EXPECT_GE(bytes.size(), 44u);
        if (bytes.size() < 44) return -1;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Little32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(Little32(bytes, 20), 0x00020001u);  // PCM, stereo
        EXPECT_EQ(Little32(bytes, 24), rate);
        EXPECT_EQ(Little32(bytes, 28), rate * 4);
        EXPECT_EQ(Little32(bytes, 32), 0x00100004u);  // 4 bytes a frame, 16 bits
        EXPECT_EQ(Little32(bytes, 40), bytes.size() - 44);
        return int64_t(bytes.size() - 44) / 4;
    }
};

// The embedded tune's first minute at the demo's rate. Any change of this hash
// is a change of the sound: refresh it deliberately, and whenever the tune
// (data/102.xm) is composed anew.
TEST_F(Tool, GoldenRenderOfTheEmbeddedTune) {
    ToolRun run =
        Xm("render '" WOBIX_SOURCE_DIR "/data/102.xm' --rate 22050 --seconds 60 -o '" + Path("tune.wav") + "'");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(RenderedFrames(Path("tune.wav"), 22050), 60 * 22050);
    EXPECT_EQ(Sha256(ReadFile(Path("tune.wav"))), "8478121230af7f6b2907f1bc9db46672d29428de7a2ce6c5d778c594533323be");
}

TEST_F(Tool, Sha256KnownAnswers) {
    EXPECT_EQ(Sha256({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256({'a', 'b', 'c'}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

struct LengthCase {
    const char* name;
    XmModule module;
    int32_t rows;  // rows played before the song would start over
};

// At speed 1, 125 BPM and 44100 Hz a row lasts one tick of 882 frames.
TEST_F(Tool, NaturalLengthEndsWhereTheSongStartsOver) {
    const LengthCase cases[] = {
        {"oneOrderOfFourRows", TinyModule(4, {0}, 1, {}), 4},
        {"twoOrders", TinyModule(4, {0, 1}, 2, {}), 8},
        {"samePatternTwiceInTheOrders", TinyModule(4, {0, 0}, 1, {}), 8},
        // E60 at row 0, E62 at row 1: rows 0 1 0 1 0 1 2 3: a loop is no end
        {"patternLoopIsNoEnd", TinyModule(4, {0}, 1, {{0, 0, 0xE, 0x60}, {0, 1, 0xE, 0x62}}), 8},
        // B00 in order 1, row 1: back to order 0, already played
        {"jumpBackEnds", TinyModule(4, {0, 1}, 2, {{1, 1, 0xB, 0x00}}), 6},
        // D02 at row 1 of order 0: order 1 from row 2
        {"breakSkipsRows", TinyModule(4, {0, 1}, 2, {{0, 1, 0xD, 0x02}}), 4},
        // the last order breaks to row 2 of order 0, which was played
        {"breakPastTheEndWrapsToOrderZero", TinyModule(4, {0, 1}, 2, {{1, 3, 0xD, 0x02}}), 8},
    };
    for (const LengthCase& c : cases) {
        std::string module = Module("song.xm", c.module);
        ToolRun run = Xm("render '" + module + "' -o '" + Path("song.wav") + "'");
        ASSERT_EQ(run.code, 0) << c.name << ": " << run.err;
        EXPECT_EQ(RenderedFrames(Path("song.wav"), 44100), int64_t(c.rows) * 882) << c.name;
    }
}

TEST_F(Tool, SecondsAreExactAndOptionsComeInAnyOrder) {
    std::string module = Module("song.xm", TinyModule(4, {0}, 1, {}));
    ToolRun run = Xm("render --seconds 0.5 -o '" + Path("a.wav") + "' --rate 8000 '" + module + "'");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(RenderedFrames(Path("a.wav"), 8000), 4000);
    run = Xm("render '" + module + "' --rate 8000 -o '" + Path("b.wav") + "' --seconds 0.5");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(ReadFile(Path("a.wav")) == ReadFile(Path("b.wav")));
    // Longer than the song: it loops on, as the demo plays it.
    run = Xm("render '" + module + "' --seconds 3 -o '" + Path("c.wav") + "'");
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<uint8_t> wav = ReadFile(Path("c.wav"));
    EXPECT_EQ(RenderedFrames(Path("c.wav"), 44100), 3 * 44100);
    size_t lastNonZero = wav.size();
    while (lastNonZero > 44 && wav[lastNonZero - 1] == 0) lastNonZero--;
    EXPECT_GT(lastNonZero, wav.size() - 4000);  // still sounding at the end
}

struct ErrorCase {
    const char* name;
    std::string arguments;
    int code;
    const char* message;
};

TEST_F(Tool, BadArgumentsAndFilesGetOneClearLine) {
    std::string module = Module("song.xm", TinyModule(4, {0}, 1, {}));
    WriteFile(Path("not.xm"), {'h', 'e', 'l', 'l', 'o'});
    std::string wav = " -o '" + Path("x.wav") + "'";
    const ErrorCase cases[] = {
        {"noFile", "render" + wav, 2, "no module file"},
        {"noOutput", "render '" + module + "'", 2, "no output file"},
        {"rateTooLow", "render '" + module + "' --rate 344" + wav, 2, "--rate needs"},
        {"rateNotANumber", "render '" + module + "' --rate fast" + wav, 2, "--rate needs"},
        {"secondsZero", "render '" + module + "' --seconds 0" + wav, 2, "--seconds needs"},
        {"unknownOption", "render '" + module + "' --loud" + wav, 2, "unknown option --loud"},
        {"twoFiles", "render '" + module + "' '" + module + "'" + wav, 2, "only one module file"},
        {"missingFile", "render '" + Path("none.xm") + "'" + wav, 1, "cannot read"},
        {"notAModule", "render '" + Path("not.xm") + "'" + wav, 1, "cannot load"},
        {"playNoFile", "play", 2, "no module file"},
        {"playNotAModule", "play '" + Path("not.xm") + "'", 1, "cannot load"},
    };
    for (const ErrorCase& c : cases) {
        ToolRun run = Xm(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        if (c.code == 1) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name;
        }
        // The same line info gives for the same file.
        if (c.code == 1 && std::strncmp(c.name, "play", 4) != 0) {
            std::string file = c.arguments.substr(7, c.arguments.size() - 7 - wav.size());
            EXPECT_EQ(Xm("info " + file).err, run.err) << c.name;
        }
    }
}

// The render is the demo's sound: the embedded tune played by the mixing
// thread on the headless device, taken as the device plays it, equals the
// render of the same length bit for bit.
TEST_F(Tool, RenderEqualsTheDemosThreadedPlayback) {
    const int32_t blocks = 300;
    std::vector<uint8_t> tune = ReadFile(WOBIX_SOURCE_DIR "/data/102.xm");
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    MemoryAttach(tune.data(), int32_t(tune.size()));
    static const AudioDevice device = {AudioOpen,  AudioPlayLoop, AudioPosition, AudioReset,
                                       AudioClose, nullptr,       AudioCommit};
    HeadlessAudioReset();
    UseAudioDevice(&device);
    ASSERT_TRUE(OpenOutput(22050));
    Song* song = LoadSong("");
    ASSERT_NE(song, nullptr);
    ASSERT_TRUE(StartPlayback(song));
    const uint64_t blockBytes = uint64_t(BlockFrames()) * 4;
    for (uint64_t played = 0; played < blocks * blockBytes;) {
        if (played + 1024 <= (kRingBlocks - 1 + HeadlessAudioCommits()) * blockBytes) {
            HeadlessAudioAdvance(1024);
            played += 1024;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<uint8_t> played = HeadlessAudioCaptured();
    FreeSong(song);
    CloseOutput();

    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.10f", double(blocks * BlockFrames()) / 22050.0);
    ToolRun run = Xm("render '" WOBIX_SOURCE_DIR "/data/102.xm' --rate 22050 --seconds " + std::string(seconds) +
                     " -o '" + Path("tune.wav") + "'");
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<uint8_t> wav = ReadFile(Path("tune.wav"));
    ASSERT_EQ(wav.size(), 44 + blocks * blockBytes);
    played.resize(blocks * blockBytes);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), wav.begin() + 44));
}

// play on SDL's disk audio driver: it stops by itself at the song's end, and
// the bytes the device took are the render's (after the zeros the paused
// driver writes first).
TEST_F(Tool, PlayCapturedOnTheDiskDriverEqualsTheRender) {
    std::string module = Module("song.xm", TinyModule(8, {0, 1}, 2, {}));  // 16 rows, 0.32 s
    std::string capture = Path("capture.raw");
    ToolRun run =
        Xm("play '" + module + "'", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + capture + "' timeout -k 5 30");
    if (run.err.find("needs an audio back end") != std::string::npos) GTEST_SKIP() << "no audio back end";
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<uint8_t> raw = ReadFile(capture);
    size_t start = 0;
    while (start < raw.size() && raw[start] == 0) start++;
    ASSERT_EQ(Xm("render '" + module + "' --rate 22050 -o '" + Path("song.wav") + "'").code, 0);
    std::vector<uint8_t> wav = ReadFile(Path("song.wav"));
    size_t first = 44;
    while (first < wav.size() && wav[first] == 0) first++;
    ASSERT_GE(raw.size() - start, wav.size() - first);
    EXPECT_TRUE(std::equal(wav.begin() + first, wav.end(), raw.begin() + start));
}

}  // namespace
