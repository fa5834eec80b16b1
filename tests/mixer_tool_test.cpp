// wobix-xm render and play, run as a user runs them: the golden hash of the
// embedded tune's first minute, natural lengths of small modules built with
// xmwrite (pattern loops are no end, a jump back is), exact --seconds, the WAV
// header, usage and file errors, the render equal to the demo's threaded
// playback, play captured through SDL's disk audio driver, seek, start and
// repeat, mute and solo, gain and stereo, safe outputs, several files, FLAC
// and OGG, play without an audio device, and the tool without SDL and
// libsndfile (loaded only when play or a FLAC/OGG output needs them).
#include <gtest/gtest.h>
#include <sys/stat.h>  // lstat, umask: the output as a file of its own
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
#include "music/music_internal.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "stream/stream.h"
#include "tests/headless_device.h"
#include "tests/tone_module.h"
#include "xmwrite/xm_writer.h"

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
    XmModule module = ToneModule(rows, std::move(orders), patternCount, 90);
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
        ToolRun run = Xm("render '" + module + "' --force -o '" + Path("song.wav") + "'");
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
        {"noFile", "render" + wav, 2, "wobix-xm render: FILE is required"},
        {"rateTooLow", "render '" + module + "' --rate 344" + wav, 2, "--rate: needs a whole number of Hz"},
        {"rateNotANumber", "render '" + module + "' --rate fast" + wav, 2, "--rate: needs a whole number of Hz"},
        {"secondsZero", "render '" + module + "' --seconds 0" + wav, 2, "--seconds: needs a number of seconds above 0"},
        {"secondsNoFrame", "render '" + module + "' --seconds 0.000001" + wav, 2, "--seconds gives no frames"},
        {"secondsTooLong", "render '" + module + "' --seconds 90000" + wav, 2, "more than a WAV file holds"},
        {"seekNegative", "render '" + module + "' --seek -1" + wav, 2, "--seek: needs a number of seconds from 0"},
        {"gainTooHigh", "render '" + module + "' --gain 41" + wav, 2, "--gain: needs a number of dB from -60 to 40"},
        {"stereoTooWide", "render '" + module + "' --stereo 201" + wav, 2, "--stereo: needs a percentage"},
        {"muteChannelZero", "render '" + module + "' --mute 0" + wav, 2, "--mute: \"0\" is not a list of channels"},
        {"soloBackwards", "render '" + module + "' --solo 5-3" + wav, 2, "--solo: \"5-3\" is not a list"},
        {"startNotAPosition", "render '" + module + "' --start 1:x" + wav, 2, "--start: \"1:x\" is not ORDER"},
        {"unknownOption", "render '" + module + "' --loud" + wav, 2, "not expected: --loud"},
        {"unknownFormat", "render '" + module + "' -o '" + Path("x.mp3") + "'", 2, "must end in .wav, .flac or .ogg"},
        {"twoFilesToStdout", "render '" + module + "' '" + module + "' -o -", 2, "cannot share standard output"},
        {"missingFile", "render '" + Path("none.xm") + "'" + wav, 1, "cannot read"},
        {"notAModule", "render '" + Path("not.xm") + "'" + wav, 1, "cannot load"},
        {"playNoFile", "play", 2, "wobix-xm play: FILE is required"},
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
    HeadlessAudioReset();
    UseAudioDevice(&kHeadlessAudioDevice);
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

// The 16-bit values of a WAV file after its header.
std::vector<int16_t> Values(const std::vector<uint8_t>& wav) {
    std::vector<int16_t> values;
    for (size_t at = 44; at + 1 < wav.size(); at += 2) values.push_back(int16_t(wav[at] | wav[at + 1] << 8));
    return values;
}

// Three channels sounding at once at half volume, panned apart; channel 3
// also changes the speed (F02 at row 2) and jumps (B01 at row 7 of order 0),
// so muting it must keep both.
XmModule ThreeChannels() {
    XmModule module = TinyModule(8, {0, 1}, 2, {});
    module.channelCount = 3;
    module.speed = 3;
    for (XmPattern& pattern : module.patterns) {
        pattern.cells.assign(size_t(pattern.rowCount) * 3, XmCell{});
        auto cell = [&](int row, int channel) -> XmCell& { return pattern.cells[size_t(row) * 3 + size_t(channel)]; };
        cell(0, 0) = XmCell{XmNote("C-4"), 1, 0x30, 0x8, 0x20};  // volume 32, panned left
        cell(1, 1) = XmCell{XmNote("E-4"), 1, 0x30, 0x8, 0xE0};  // panned right
        cell(2, 2) = XmCell{XmNote("G-5"), 1, 0x30, 0xF, 0x02};  // speed 2
        cell(5, 1) = XmCell{XmNote("A-3"), 1, 0x28, 0, 0};
    }
    module.patterns[0].cells[7 * 3 + 2] = XmCell{XmNote("C-5"), 1, 0x20, 0xB, 0x01};
    return module;
}

TEST_F(Tool, SoloRendersOfEveryChannelAddUpToTheFullRender) {
    std::string module = Module("three.xm", ThreeChannels());
    ASSERT_EQ(Xm("render '" + module + "' --rate 8000 -o '" + Path("full.wav") + "'").code, 0);
    const std::vector<int16_t> full = Values(ReadFile(Path("full.wav")));
    std::vector<int32_t> sum(full.size(), 0);
    for (int channel = 1; channel <= 3; channel++) {
        SCOPED_TRACE(channel);
        const std::string out = Path(("solo" + std::to_string(channel) + ".wav").c_str());
        ToolRun run = Xm("render '" + module + "' --rate 8000 --solo " + std::to_string(channel) + " -o '" + out + "'");
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<int16_t> solo = Values(ReadFile(out));
        ASSERT_EQ(solo.size(), full.size()) << "a solo keeps the song's length";
        EXPECT_TRUE(std::any_of(solo.begin(), solo.end(), [](int16_t v) { return v != 0; })) << "the channel sounds";
        for (size_t i = 0; i < solo.size(); i++) sum[i] += solo[i];
    }
    int32_t worst = 0;
    for (size_t i = 0; i < full.size(); i++) worst = std::max(worst, std::abs(sum[i] - int32_t(full[i])));
    EXPECT_LE(worst, 2) << "three roundings at most";
}

TEST_F(Tool, MutedChannelsKeepTheirEffects) {
    std::string module = Module("three.xm", ThreeChannels());
    ASSERT_EQ(Xm("render '" + module + "' --rate 8000 -o '" + Path("full.wav") + "'").code, 0);
    ASSERT_EQ(Xm("render '" + module + "' --rate 8000 --mute 3 -o '" + Path("mute3.wav") + "'").code, 0);
    ASSERT_EQ(Xm("render '" + module + "' --rate 8000 --solo 1,2 -o '" + Path("solo12.wav") + "'").code, 0);
    ASSERT_EQ(Xm("render '" + module + "' --rate 8000 --mute 1-3 -o '" + Path("none.wav") + "'").code, 0);
    const std::vector<uint8_t> full = ReadFile(Path("full.wav"));
    const std::vector<uint8_t> muted = ReadFile(Path("mute3.wav"));
    // The speed change and the jump of channel 3 still act: the same length.
    EXPECT_EQ(muted.size(), full.size());
    EXPECT_NE(muted, full);
    EXPECT_EQ(muted, ReadFile(Path("solo12.wav")));
    const std::vector<int16_t> silent = Values(ReadFile(Path("none.wav")));
    EXPECT_EQ(silent.size(), (full.size() - 44) / 2);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(Tool, SeekIsTheSameSpanOfTheWholeRender) {
    const std::string tune = "'" WOBIX_SOURCE_DIR "/data/102.xm' --rate 8000";
    ASSERT_EQ(Xm("render " + tune + " --seconds 6 -o '" + Path("whole.wav") + "'").code, 0);
    ToolRun run = Xm("render " + tune + " --seek 2.5 --seconds 3 -o '" + Path("seek.wav") + "'");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<uint8_t> whole = ReadFile(Path("whole.wav"));
    const std::vector<uint8_t> seek = ReadFile(Path("seek.wav"));
    ASSERT_EQ(RenderedFrames(Path("seek.wav"), 8000), 3 * 8000);
    EXPECT_TRUE(std::equal(seek.begin() + 44, seek.end(), whole.begin() + 44 + 20000 * 4));
    // Without --seconds: the rest of the song.
    std::string module = Module("song.xm", TinyModule(8, {0, 1}, 2, {}));
    ASSERT_EQ(Xm("render '" + module + "' -o '" + Path("all.wav") + "'").code, 0);
    ASSERT_EQ(Xm("render '" + module + "' --seek 0.1 -o '" + Path("rest.wav") + "'").code, 0);
    const std::vector<uint8_t> all = ReadFile(Path("all.wav"));
    const std::vector<uint8_t> rest = ReadFile(Path("rest.wav"));
    ASSERT_EQ(rest.size(), all.size() - 4410 * 4);
    EXPECT_TRUE(std::equal(rest.begin() + 44, rest.end(), all.begin() + 44 + 4410 * 4));
    run = Xm("render '" + module + "' --seek 5 -o '" + Path("past.wav") + "'");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("past the end"), std::string::npos) << run.err;
    EXPECT_TRUE(ReadFile(Path("past.wav")).empty()) << "nothing is left behind";
}

TEST_F(Tool, StartAndRepeat) {
    // Two orders of 4 rows, one tick (882 frames at 44100 Hz) a row.
    std::string module = Module("song.xm", TinyModule(4, {0, 1}, 2, {}));
    ASSERT_EQ(Xm("render '" + module + "' -o '" + Path("all.wav") + "'").code, 0);
    struct Case {
        const char* name;
        std::string options;
        int64_t frames;
    };
    const Case cases[] = {
        {"start at order 1", "--start 1", 4 * 882},
        {"start at order 1 row 2", "--start 1:2", 2 * 882},
        {"two more passes", "--repeat 2", 3 * 8 * 882},
        {"seconds win over repeat", "--repeat 5 --seconds 0.1", 4410},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = Xm("render '" + module + "' " + c.options + " --force -o '" + Path("part.wav") + "'");
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(RenderedFrames(Path("part.wav"), 44100), c.frames);
    }
    ToolRun beyond = Xm("render '" + module + "' --start 2 --force -o '" + Path("part.wav") + "'");
    EXPECT_EQ(beyond.code, 1);
    EXPECT_NE(beyond.err.find("order positions are 0 to 1"), std::string::npos) << beyond.err;
    // Order 1 as played from the start: the same sound once the note of order 0 has faded out.
    ASSERT_EQ(Xm("render '" + module + "' --start 1 --force -o '" + Path("part.wav") + "'").code, 0);
    const std::vector<uint8_t> all = ReadFile(Path("all.wav"));
    const std::vector<uint8_t> part = ReadFile(Path("part.wav"));
    EXPECT_TRUE(std::equal(part.begin() + 44 + 882 * 4, part.end(), all.begin() + 44 + 5 * 882 * 4));
    // Repeats of a song that starts over at 0 are the song again.
    ASSERT_EQ(Xm("render '" + module + "' --repeat 1 --force -o '" + Path("part.wav") + "'").code, 0);
    ASSERT_EQ(Xm("render '" + module + "' --seconds 0.32 -o '" + Path("twice.wav") + "'").code, 0);
    EXPECT_EQ(ReadFile(Path("part.wav")), ReadFile(Path("twice.wav")));
}

TEST_F(Tool, GainAndStereoAfterTheMix) {
    std::string module = Module("three.xm", ThreeChannels());
    ASSERT_EQ(Xm("render '" + module + "' --rate 8000 -o '" + Path("plain.wav") + "'").code, 0);
    const std::vector<uint8_t> plainBytes = ReadFile(Path("plain.wav"));
    const std::vector<int16_t> plain = Values(plainBytes);
    ASSERT_EQ(Xm("render '" + module + "' --rate 8000 --gain 0 --stereo 100 -o '" + Path("same.wav") + "'").code, 0);
    EXPECT_EQ(ReadFile(Path("same.wav")), plainBytes) << "the defaults change nothing";
    struct Case {
        const char* name;
        const char* options;
        double leftFromLeft, leftFromRight;  // the expected left value: a x left + b x right (right mirrored)
    };
    const Case cases[] = {
        {"mono", "--stereo 0", 0.5, 0.5},
        {"twice as wide", "--stereo 200", 1.5, -0.5},
        {"half the level", "--gain -6.0206", 0.5, 0.0},
        {"mono at half the level", "--stereo 0 --gain -6.0206", 0.25, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = Xm("render '" + module + "' --rate 8000 " + c.options + " --force -o '" + Path("x.wav") + "'");
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<int16_t> values = Values(ReadFile(Path("x.wav")));
        ASSERT_EQ(values.size(), plain.size());
        double worst = 0;
        for (size_t i = 0; i + 1 < values.size(); i += 2) {
            const double left = c.leftFromLeft * plain[i] + c.leftFromRight * plain[i + 1];
            const double right = c.leftFromLeft * plain[i + 1] + c.leftFromRight * plain[i];
            worst = std::max({worst, std::abs(values[i] - left), std::abs(values[i + 1] - right)});
        }
        EXPECT_LE(worst, 1.5) << "each value within the roundings of both renders";
    }
    // Mono is exactly mono.
    ASSERT_EQ(Xm("render '" + module + "' --rate 8000 --stereo 0 --force -o '" + Path("x.wav") + "'").code, 0);
    const std::vector<int16_t> mono = Values(ReadFile(Path("x.wav")));
    for (size_t i = 0; i + 1 < mono.size(); i += 2) ASSERT_EQ(mono[i], mono[i + 1]) << "frame " << i / 2;
}

TEST_F(Tool, OutputsAreNeverLostOrHalfWritten) {
    std::string module = Module("song.xm", TinyModule(4, {0}, 1, {}));
    // Default name beside the module; standard output gives the same bytes.
    ToolRun run = Xm("render '" + module + "'");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("song.wav"), std::string::npos) << "a summary line names the output: " << run.err;
    const std::vector<uint8_t> rendered = ReadFile(Path("song.wav"));
    ASSERT_GT(rendered.size(), 44u);
    run = Xm("render '" + module + "' -o -");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(std::vector<uint8_t>(run.out.begin(), run.out.end()) == rendered);
    run = Xm("render '" + module + "' --seconds 0.05 -o -");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.size(), 44u + 2205 * 4);
    EXPECT_EQ(Little32(std::vector<uint8_t>(run.out.begin(), run.out.end()), 40), 2205u * 4);

    // An existing output stays unless --force; the module itself never is one.
    WriteFile(Path("keep.wav"), {'k', 'e', 'e', 'p'});
    run = Xm("render '" + module + "' -o '" + Path("keep.wav") + "'");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(Path("keep.wav")), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
    ASSERT_EQ(Xm("render '" + module + "' --force -o '" + Path("keep.wav") + "'").code, 0);
    EXPECT_EQ(ReadFile(Path("keep.wav")), rendered);
    ASSERT_EQ(link(module.c_str(), Path("link.wav").c_str()), 0);
    for (const std::string& same : {folder + "/./song.xm", Path("link.wav")}) {
        SCOPED_TRACE(same);
        run = Xm("render '" + module + "' --force -o '" + same + "'");
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("is the module"), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadFile(Path("link.wav")), ReadFile(module));

    // A write that fails (a file size limit of 20 KiB) leaves no file behind.
    run = Xm("render '" + module + "' --seconds 2 -o '" + Path("cut.wav") + "'", "ulimit -f 20;");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("cannot write " + Path("cut.wav")), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    ASSERT_EQ(std::system(("ls -A '" + folder + "' >'" + Path("ls.txt") + "'").c_str()), 0);
    const std::vector<uint8_t> names = ReadFile(Path("ls.txt"));
    const std::string list(names.begin(), names.end());
    EXPECT_EQ(list.find("cut.wav"), std::string::npos) << list;
}

TEST_F(Tool, SeveralFilesIntoAFolder) {
    std::string first = Module("first.xm", TinyModule(4, {0}, 1, {}));
    std::string second = Module("second.xm", TinyModule(8, {0}, 1, {}));
    ToolRun run = Xm("render '" + first + "' '" + second + "' -o '" + Path("out/wavs") + "'");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(RenderedFrames(Path("out/wavs/first.wav"), 44100), 4 * 882);
    EXPECT_EQ(RenderedFrames(Path("out/wavs/second.wav"), 44100), 8 * 882);
    ASSERT_EQ(Xm("render '" + second + "' -o '" + Path("alone.wav") + "'").code, 0);
    EXPECT_EQ(ReadFile(Path("out/wavs/second.wav")), ReadFile(Path("alone.wav")));
    // One bad file among them: the others are still written, exit 1.
    WriteFile(Path("bad.xm"), {'n', 'o'});
    run = Xm("render '" + first + "' '" + Path("bad.xm") + "' '" + second + "'");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(RenderedFrames(Path("first.wav"), 44100), 4 * 882);
    EXPECT_EQ(RenderedFrames(Path("second.wav"), 44100), 8 * 882);
}

// FLAC and OGG where this build has the encoder (the version line says which
// formats it writes), a clear refusal where it has not.
TEST_F(Tool, FlacAndOggFollowTheExtension) {
    std::string module = Module("song.xm", TinyModule(4, {0}, 1, {}));
    const bool encoder = Xm("--version").out.find("flac") != std::string::npos;
    struct Case {
        const char* file;
        const char* magic;
    };
    for (const Case c : {Case{"song.flac", "fLaC"}, Case{"song.ogg", "OggS"}}) {
        SCOPED_TRACE(c.file);
        ToolRun run = Xm("render '" + module + "' -o '" + Path(c.file) + "'");
        if (!encoder) {
            EXPECT_EQ(run.code, 2);
            EXPECT_NE(run.err.find("WAV only"), std::string::npos) << run.err;
            continue;
        }
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<uint8_t> bytes = ReadFile(Path(c.file));
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), c.magic);
    }
}

TEST_F(Tool, PlayWithoutAnAudioDeviceSaysSo) {
    std::string module = Module("song.xm", TinyModule(4, {0}, 1, {}));
    ToolRun run = Xm("play '" + module + "'", "SDL_AUDIODRIVER=no-such-driver timeout -k 5 30");
    if (run.err.find("needs an audio back end") != std::string::npos) GTEST_SKIP() << "no audio back end";
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no audio device found"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("22050 Hz"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("render"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// The libraries the tool loads only when a command needs them: SDL (play)
// and libsndfile (FLAC and OGG output). They must not be in the tool's list
// of libraries to load at start-up (read from its dynamic section).
TEST_F(Tool, StartsWithoutSdlOrSndfile) {
    ToolRun needed = Xm("-d", "readelf");
    ASSERT_EQ(needed.code, 0) << needed.err;
    ASSERT_NE(needed.out.find("(NEEDED)"), std::string::npos) << needed.out;
    for (const char* library : {"libSDL2", "libsndfile", "libFLAC", "libvorbis", "libopus", "libmpg123"}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(needed.out.find(library), std::string::npos) << needed.out;
    }
}

// With SDL and libsndfile hidden (in a private mount namespace, /dev/null
// over each library's file), info and WAV output work as ever, and play and
// FLAC/OGG output say in one line what is missing.
TEST_F(Tool, WorksWithTheLibrariesMissing) {
    std::string module = Module("song.xm", TinyModule(4, {0}, 1, {}));
    WriteFile(Path("hide.sh"), [] {
        const std::string script =
            "for name in libSDL2-2.0.so.0 libsndfile.so.1; do\n"
            "  for file in $(ldconfig -p | awk -v n=\"$name\" '$1 == n {print $NF}'); do\n"
            "    mount --bind /dev/null \"$(readlink -f \"$file\")\" || exit 97\n"
            "  done\n"
            "done\n"
            "exec \"$@\"\n";
        return std::vector<uint8_t>(script.begin(), script.end());
    }());
    const std::string hidden = "unshare -m sh '" + Path("hide.sh") + "'";
    if (std::system((hidden + " true 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no private mount namespace here (needs root)";
    const bool encoder = Xm("--version").out.find("flac") != std::string::npos;
    struct Case {
        const char* name;
        std::string arguments;
        int code;
        const char* says;    // on stderr, or in the output for info
        const char* output;  // a file that must exist afterwards ("" none)
    };
    const Case cases[] = {
        {"info", "info '" + module + "'", 0, "\"durationSeconds\"", ""},
        {"renderWav", "render '" + module + "' -o '" + Path("song.wav") + "'", 0, "song.wav: 0:00", "song.wav"},
        {"renderFlac", "render '" + module + "' -o '" + Path("song.flac") + "'", encoder ? 1 : 2,
         encoder ? "libsndfile.so.1, which cannot be loaded" : "WAV only", ""},
        {"renderOgg", "render '" + module + "' -o '" + Path("song.ogg") + "'", encoder ? 1 : 2,
         encoder ? "libsndfile.so.1, which cannot be loaded" : "WAV only", ""},
        {"play", "play '" + module + "'", 1, "no audio device found", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = Xm(c.arguments, hidden);
        if (run.err.find("needs an audio back end") != std::string::npos) continue;  // a build without play
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
        if (c.code != 0) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        if (c.output[0]) {
            EXPECT_EQ(RenderedFrames(Path(c.output), 44100), 4 * 882);
        }
    }
    EXPECT_NE(access(Path("song.flac").c_str(), F_OK), 0);
    EXPECT_NE(access(Path("song.ogg").c_str(), F_OK), 0);
}

// A link planted beside the output at the temporary name render once used
// (by someone else sharing the folder) is neither followed nor replaced: the
// temporary file has a new name of its own, made with O_EXCL.
TEST_F(Tool, PlantedLinksBesideTheOutputAreNotFollowed) {
    std::string module = Module("song.xm", TinyModule(4, {0}, 1, {}));
    ASSERT_EQ(Xm("render '" + module + "' -o '" + Path("reference.wav") + "'").code, 0);
    WriteFile(Path("victim.txt"), {'k', 'e', 'e', 'p'});
    const bool encoder = Xm("--version").out.find("flac") != std::string::npos;
    std::vector<std::string> outputs = {"song.wav"};
    if (encoder) outputs.push_back("song.flac");
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        ASSERT_EQ(symlink(Path("victim.txt").c_str(), Path(("." + output + ".partial").c_str()).c_str()), 0);
        ToolRun run = Xm("render '" + module + "' -o '" + Path(output.c_str()) + "'");
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(ReadFile(Path("victim.txt")), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
        if (output == "song.wav") {
            EXPECT_TRUE(ReadFile(Path("song.wav")) == ReadFile(Path("reference.wav")));
        }
        struct stat info = {};
        EXPECT_EQ(lstat(Path(output.c_str()).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "the output is a file of its own";
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "the usual permissions";
    }
    ASSERT_EQ(std::system(("ls -A '" + folder + "' >'" + Path("ls.txt") + "'").c_str()), 0);
    const std::vector<uint8_t> names = ReadFile(Path("ls.txt"));
    const std::string list(names.begin(), names.end());
    EXPECT_EQ(list.find("XXXXXX"), std::string::npos) << list;
    size_t partial = 0;
    for (size_t at = list.find(".partial"); at != std::string::npos; at = list.find(".partial", at + 1)) ++partial;
    EXPECT_EQ(partial, outputs.size()) << "only the planted links: " << list;
}

}  // namespace
