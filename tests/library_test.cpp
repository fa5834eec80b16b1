// The C API (lib/wobix.h) against the wobix-xm tool: the frames of
// `wobix-xm render --rate R` for any sizes of calls, the floats before their
// conversion, seek, repeat, mute, gain and stereo as the tool's options,
// the duration as info's, the tool's sentence for every refused module, and
// every function safe on a null player.
#include <gtest/gtest.h>
#include <sys/wait.h>  // WEXITSTATUS of the tool's run

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/wobix.h"
#include "tests/test_files.h"
#include "tests/tone_module.h"
#include "xmwrite/xm_writer.h"

namespace {

using test_files::ReadFile;
using test_files::TempFolder;
using test_files::WriteFile;

// Result of one run of the tool. out holds raw bytes, since a render writes its WAV there, and
// exitCode is -1 when the run did not end in a normal exit.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// The tests share one temporary folder and one cache of tool renders, both dropped when the suite
// ends. Because the cache goes by command line and not by file content, a file name passed to
// Rendered has to keep the same bytes for the whole suite: "tune.xm" is written by several tests,
// but with the same tune each time. Names rewritten with other bytes, such as "duration.xm" and
// "refused.xm", go only to Tool, which caches nothing.
class Library : public testing::Test {
protected:
    static void SetUpTestSuite() { folder = new TempFolder("wobix-library"); }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
        renders.clear();
    }
    static TempFolder* folder;
    static std::map<std::string, std::vector<int16_t>> renders;  // by command line

    static std::string Path(const std::string& name) { return (folder->path / name).string(); }

    static std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteFile(Path(name), std::string(bytes.begin(), bytes.end()));
        return Path(name);
    }

    // Runs the tool through the shell and waits for it. The arguments go into the command as they
    // are, so callers quote their paths. Each run overwrites the same two output files, which is
    // why both are read into the result before returning. Input comes from /dev/null, so the tool
    // cannot wait on a terminal.
    static ToolRun Tool(const std::string& arguments) {
        const std::string out = Path("out.bin"), err = Path("err.txt");
        const std::string command =
            "'" WOBIX_BINARY_DIR "/wobix-xm' " + arguments + " >'" + out + "' 2>'" + err + "' </dev/null";
        const int status = std::system(command.c_str());
        // The exit code is only meaningful after a normal exit; -1 otherwise, which matches
        // neither the 0 nor the 1 the tests ask for.
        return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    }

    // The frames of `wobix-xm render FILE ARGUMENTS -o -` (after the WAV header).
    static const std::vector<int16_t>& Rendered(const std::string& file, const std::string& arguments) {
        const std::string command = "render '" + file + "' " + arguments + " -o -";
        auto found = renders.find(command);
        if (found != renders.end()) return found->second;
        const ToolRun run = Tool(command);
        // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a
        // function that returns one. A failed run is thus reported here and the function goes on.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<int16_t> frames;
        // The check keeps the unsigned subtraction from wrapping when the output is shorter than a
        // header. With 52 bytes, 8 remain after the header: 4 values, or 2 stereo frames.
        if (run.out.size() > 44) {
            frames.resize((run.out.size() - 44) / 2);
            // Copied byte for byte, so the little-endian values of the WAV come out right on a
            // little-endian host.
            std::memcpy(frames.data(), run.out.data() + 44, frames.size() * 2);
        }
        // The assignment yields the element inside the map, so the reference returned is not to
        // the local vector. A std::map does not move its elements on insertion, so references from
        // earlier calls stay valid.
        return renders[command] = frames;
    }
};
TempFolder* Library::folder = nullptr;
std::map<std::string, std::vector<int16_t>> Library::renders;

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> EmbeddedTune() {
    return Bytes(ReadFile(WOBIX_SOURCE_DIR "/data/102.xm"));
}

// A short song: eight rows at speed 1 in two orders, a tone on channel 1 and
// another one on channel 2 (so a mute of either is heard).
std::vector<uint8_t> ShortSong() {
    XmModule module = ToneModule(8, {0, 1}, 2, 4000);
    module.name = "short song";
    // Cells lie row by row with two channels a row, so index 3 * 2 + 1 is row 3 on the second
    // channel. Both patterns get the note, so the second channel sounds in each order.
    for (XmPattern& pattern : module.patterns) {
        pattern.cells[3 * 2 + 1].note = XmNote("G-4");
        pattern.cells[3 * 2 + 1].instrument = 1;
    }
    return WriteXm(module);
}

// Owns one player for the length of a scope; it must not be copied, as each copy would close the
// same player. A refused module leaves player null after a failed expectation, so tests check it
// or make a call that fails on null. Several tests pass a temporary vector that is gone once the
// constructor returns, so they also rely on the player not needing the caller's bytes after
// wobix_open.
struct Opened {
    wobix_player* player;
    explicit Opened(const std::vector<uint8_t>& module, int32_t rate) {
        char error[256] = "";
        player = wobix_open(module.data(), module.size(), rate, error, sizeof error);
        EXPECT_NE(player, nullptr) << error;
    }
    ~Opened() { wobix_close(player); }
};

// Every frame of the player, taken in pieces of the given sizes in turn.
std::vector<int16_t> RenderAll(wobix_player* player, const std::vector<size_t>& pieces, size_t limit = SIZE_MAX) {
    // Interleaved left and right values, so size() / 2 is the number of frames, the unit of limit
    // and of the pieces. The list of pieces must not be empty, since its size is the divisor that
    // picks the next one.
    std::vector<int16_t> frames;
    for (size_t i = 0; frames.size() / 2 < limit; i++) {
        // The last piece is trimmed to land on the limit: with 88200 frames wanted in pieces of
        // 4096, 21 full calls give 86016 and the last asks for 2184.
        const size_t piece = std::min(pieces[i % pieces.size()], limit - frames.size() / 2);
        // One frame more than asked for, filled with a marker, so that a write past the end of the
        // piece shows up below.
        std::vector<int16_t> pcm(piece * 2 + 2, 0x5A5A);
        const size_t n = wobix_render_s16(player, pcm.data(), piece);
        EXPECT_LE(n, piece);
        EXPECT_EQ(pcm[piece * 2], 0x5A5A) << "nothing written past the frames asked for";
        frames.insert(frames.end(), pcm.begin(), pcm.begin() + std::ptrdiff_t(n) * 2);
        // Fewer frames than asked for means the song has ended, and a further call has to give
        // none. When the end falls exactly on a piece boundary, the next call returns 0 and is the
        // short one.
        if (n < piece) {
            EXPECT_EQ(wobix_render_s16(player, pcm.data(), piece), 0u) << "nothing after the end";
            break;
        }
    }
    return frames;
}

// The conversion of a mixed value (in 16-bit units) to 16 bits: rounded to
// nearest, halfway to even, clipped.
int16_t ToPcm16(double value) {
    // Clipping comes before the cast, because converting a double outside the range of int16_t is
    // undefined. With the default rounding mode 0.5 gives 0, 1.5 gives 2, and 40000 gives 32767.
    return int16_t(std::clamp(std::nearbyint(value), -32768.0, 32767.0));
}

TEST_F(Library, FramesEqualTheToolsWhateverTheCallSizes) {
    const std::string tune = Write("tune.xm", EmbeddedTune());
    struct Case {
        const char* name;
        int32_t rate;
        std::vector<size_t> pieces;
    };
    const Case cases[] = {
        {"one frame a call", 22050, {1}},
        {"seven frames a call", 22050, {7}},
        {"4096 frames a call", 22050, {4096}},
        {"mixed sizes", 22050, {1, 7, 4096, 441, 440, 442, 100000}},
        {"at 44100, 4096 frames a call", 44100, {4096}},
        {"at 8000, mixed sizes", 8000, {3, 160, 161, 5000}},
    };
    for (const Case& c : cases) {
        // A fresh player for each case, while the tool's frames come from the cache: the four
        // cases at 22050 Hz share one run of the tool.
        Opened opened(EmbeddedTune(), c.rate);
        ASSERT_NE(opened.player, nullptr) << c.name;
        const std::vector<int16_t>& expected = Rendered(tune, "--rate " + std::to_string(c.rate));
        // Without this, an empty render would equal an empty output of the tool and the case would
        // pass on nothing.
        ASSERT_GT(expected.size(), 0u) << c.name;
        // Compared inside EXPECT_TRUE, so a failure prints the case name and not two vectors of a
        // whole song.
        EXPECT_TRUE(RenderAll(opened.player, c.pieces) == expected) << c.name;
    }
}

TEST_F(Library, FloatsAreTheMixBeforeItsConversion) {
    struct Case {
        const char* name;
        double gainDb;  // +20 dB clips the loud parts: floats beyond 1 stay
        bool clips;
    };
    const Case cases[] = {{"as mixed", 0.0, false}, {"20 dB louder, clipped", 20.0, true}};
    for (const Case& c : cases) {
        // Two players with equal settings, one read as integers in pieces of 4096 frames and the
        // other as floats in pieces of 1000. Value i of one then belongs to value i of the other.
        Opened ints(EmbeddedTune(), 22050);
        Opened floats(EmbeddedTune(), 22050);
        ASSERT_NE(ints.player, nullptr);
        ASSERT_NE(floats.player, nullptr);
        wobix_set_gain(ints.player, c.gainDb);
        wobix_set_gain(floats.player, c.gainDb);
        const std::vector<int16_t> pcm = RenderAll(ints.player, {4096});
        std::vector<float> mixed;
        std::vector<float> piece(2 * 1000);
        size_t n = 0;
        while ((n = wobix_render_f32(floats.player, piece.data(), 1000)) > 0)
            mixed.insert(mixed.end(), piece.begin(), piece.begin() + std::ptrdiff_t(n) * 2);
        ASSERT_EQ(mixed.size(), pcm.size()) << c.name;
        size_t wrong = 0, far = 0, beyondFullScale = 0;
        for (size_t i = 0; i < pcm.size(); i++) {
            // Full scale 1.0 is 32768 in 16-bit units. Scaling by a power of two is exact in a
            // double, so no rounding comes in before ToPcm16.
            const double value = double(mixed[i]) * 32768.0;
            if (ToPcm16(value) != pcm[i]) wrong++;
            // The two extreme values are left out, as they may stand for a clipped value that lies
            // any distance beyond them.
            if (pcm[i] > -32768 && pcm[i] < 32767 && std::fabs(value - pcm[i]) > 0.5) far++;
            if (std::fabs(mixed[i]) > 1.0f) beyondFullScale++;
        }
        EXPECT_EQ(wrong, 0u) << c.name << ": each float x 32768, converted, is the 16-bit frame";
        EXPECT_EQ(far, 0u) << c.name << ": unclipped, the floats are the frames within half a step";
        // Holds both ways: the row without gain must have no float beyond 1, and the row at 20 dB,
        // a factor of 10, must have at least one. This shows that the floats are not clipped.
        EXPECT_EQ(beyondFullScale > 0, c.clips) << c.name;
    }
}

TEST_F(Library, SeekGivesTheFramesOfRenderSeek) {
    const std::string tune = Write("tune.xm", EmbeddedTune());
    struct Case {
        const char* name;
        double seconds;
    };
    const Case cases[] = {
        {"the start", 0.0}, {"half a second", 0.5}, {"a time between frames", 12.34567}, {"near the end", 59.9}};
    // One player serves all the cases. RenderAll plays it to the end each time, so each later seek
    // also has to bring a finished player back.
    Opened opened(EmbeddedTune(), 22050);
    ASSERT_NE(opened.player, nullptr);
    for (const Case& c : cases) {
        char seek[64];
        // 17 significant digits carry a double through text unchanged, so the tool seeks to the
        // very same time.
        std::snprintf(seek, sizeof seek, "--rate 22050 --seek %.17g", c.seconds);
        ASSERT_EQ(wobix_seek(opened.player, c.seconds), 0) << c.name;
        // A seek lands on the nearest whole frame: 12.34567 s at 22050 Hz is 272222.02 frames, so
        // the position is 272222 / 22050.
        EXPECT_DOUBLE_EQ(wobix_position(opened.player), std::round(c.seconds * 22050) / 22050) << c.name;
        EXPECT_TRUE(RenderAll(opened.player, {1000}) == Rendered(tune, seek)) << c.name;
    }
    // Past the end: nothing follows. Refused: the player stays where it was.
    EXPECT_EQ(wobix_seek(opened.player, 61.0), 0);
    int16_t frame[2];
    EXPECT_EQ(wobix_render_s16(opened.player, frame, 1), 0u);
    ASSERT_EQ(wobix_seek(opened.player, 1.0), 0);
    // The position was just set to 1.0, which is neither the start nor the end, so a refused seek
    // that moved the player would be noticed below.
    for (double refused : {-1.0, double(NAN), double(INFINITY)})
        EXPECT_NE(wobix_seek(opened.player, refused), 0) << refused;
    EXPECT_DOUBLE_EQ(wobix_position(opened.player), 1.0);
    // Forever: the way there is mixed, so more than an hour in is refused
    // rather than mixed for minutes; past the natural end is fine.
    ASSERT_EQ(wobix_set_repeat(opened.player, -1), 0);
    EXPECT_NE(wobix_seek(opened.player, 1e9), 0);
    EXPECT_DOUBLE_EQ(wobix_position(opened.player), 1.0);
    EXPECT_EQ(wobix_seek(opened.player, 90.0), 0);
    EXPECT_DOUBLE_EQ(wobix_position(opened.player), 90.0);
    // Without repeats nothing followed 61 seconds, so a frame at 90 can only come from the song
    // going on.
    EXPECT_EQ(wobix_render_s16(opened.player, frame, 1), 1u);
}

TEST_F(Library, RepeatPlaysOnAsTheToolDoes) {
    const std::vector<uint8_t> song = ShortSong();
    const std::string file = Write("short.xm", song);
    Opened probe(song, 44100);
    ASSERT_NE(probe.player, nullptr);
    // Rounded because the product of seconds and rate may fall just beside a whole number. Each of
    // the 16 rows lasts 0.02 s, which is 882 frames at 44100 Hz, so one pass is 14112 frames or
    // 0.32 s.
    const int64_t natural = std::llround(wobix_duration(probe.player) * 44100);
    ASSERT_EQ(natural, 16 * 882);
    struct Case {
        const char* name;
        int32_t repeats;
        std::string toolArguments;
        // Two seconds are 88200 frames, or 6.25 passes of the song, so the endless case stops in
        // the middle of a pass.
        size_t limit;  // frames taken (forever has no end)
    };
    const Case cases[] = {
        {"0: the natural end", 0, "--rate 44100", SIZE_MAX},
        {"1: one more pass", 1, "--rate 44100 --repeat 1", SIZE_MAX},
        {"3: three more", 3, "--rate 44100 --repeat 3", SIZE_MAX},
        {"-1: forever, the song looping on", -1, "--rate 44100 --seconds 2", size_t(2 * 44100)},
    };
    for (const Case& c : cases) {
        Opened opened(song, 44100);
        // Also catches a player that failed to open, since the call returns non-zero on null.
        ASSERT_EQ(wobix_set_repeat(opened.player, c.repeats), 0) << c.name;
        const std::vector<int16_t> got = RenderAll(opened.player, {4096}, c.limit);
        EXPECT_TRUE(got == Rendered(file, c.toolArguments)) << c.name << ": " << got.size() / 2 << " frames";
    }
    // Changed while playing: the frames that follow are those of a player
    // opened with the new setting.
    Opened changed(song, 44100);
    // 5000 frames end inside the first pass of 14112, so the setting changes before the natural
    // end is reached.
    const std::vector<int16_t> first = RenderAll(changed.player, {1000}, 5000);
    ASSERT_EQ(wobix_set_repeat(changed.player, 1), 0);
    EXPECT_DOUBLE_EQ(wobix_position(changed.player), 5000.0 / 44100);
    std::vector<int16_t> got = first;
    const std::vector<int16_t> rest = RenderAll(changed.player, {1000});
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_TRUE(got == Rendered(file, "--rate 44100 --repeat 1"));
    // -1 is the only negative count with a meaning; anything lower is refused.
    EXPECT_NE(wobix_set_repeat(changed.player, -2), 0);
}

TEST_F(Library, MuteGainAndStereoAreTheToolsOptions) {
    const std::vector<uint8_t> tune = EmbeddedTune();
    const std::string file = Write("tune.xm", tune);
    struct Case {
        const char* name;
        // Bit 0 is channel 1: 0xE sets bits 1 to 3 and mutes channels 2 to 4, and 2 mutes channel
        // 2 alone.
        uint32_t mute;
        double gainDb;
        double stereo;
        std::string toolArguments;
    };
    const Case cases[] = {
        {"channel 1 muted", 1u, 0.0, 100.0, "--mute 1"},
        {"channels 2 to 4 muted", 0xEu, 0.0, 100.0, "--mute 2-4"},
        {"3 dB quieter", 0u, -3.0, 100.0, "--gain -3"},
        {"half the width", 0u, 0.0, 50.0, "--stereo 50"},
        {"mono", 0u, 0.0, 0.0, "--stereo 0"},
        {"all three", 2u, 6.0, 150.0, "--mute 2 --gain 6 --stereo 150"},
    };
    // Stays valid while the loop adds further renders to the map.
    const std::vector<int16_t>& plain = Rendered(file, "--rate 22050");
    for (const Case& c : cases) {
        Opened opened(tune, 22050);
        wobix_set_mute(opened.player, c.mute);
        wobix_set_gain(opened.player, c.gainDb);
        wobix_set_stereo(opened.player, c.stereo);
        const std::vector<int16_t> got = RenderAll(opened.player, {4096});
        const std::vector<int16_t>& expected = Rendered(file, "--rate 22050 " + c.toolArguments);
        EXPECT_TRUE(got == expected) << c.name;
        // Equality with the tool alone would also hold if both ignored the setting, so the frames
        // must differ from the plain render too.
        EXPECT_TRUE(got != plain) << c.name << ": the setting is heard";
    }
}

TEST_F(Library, DurationIsInfosDurationSeconds) {
    XmModule looped = ToneModule(8, {0}, 1, 3000);
    looped.patterns[0].cells[0].effect = 0x0E;  // E60 at row 0, E62 at row 3: rows 0-3 three times
    looped.patterns[0].cells[0].effectParam = 0x60;
    // Index 6 is row 3 on the first channel, at two cells a row. The loop makes 12 rows of the
    // first four, and with rows 4 to 7 the song lasts 16 rows, where a plain count of the pattern
    // gives 8.
    looped.patterns[0].cells[6].effect = 0x0E;
    looped.patterns[0].cells[6].effectParam = 0x62;
    XmModule slower = ToneModule(5, {0, 1, 0}, 2, 3000);
    // At the usual 2.5 / BPM seconds a tick is about 1136.6 frames at 44100 Hz, so here the
    // duration is not built from whole frames per tick as it is at 882.
    slower.bpm = 97;
    struct Case {
        const char* name;
        std::vector<uint8_t> module;
    };
    const Case cases[] = {
        {"the embedded tune", EmbeddedTune()},
        {"two orders", ShortSong()},
        {"a pattern loop", WriteXm(looped)},
        {"97 BPM, an order played twice", WriteXm(slower)},
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool("info '" + Write("duration.xm", c.module) + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const size_t at = run.out.find("\"durationSeconds\":");
        ASSERT_NE(at, std::string::npos) << run.out;
        // The key with its quotes and colon is 18 characters long; strtod skips any space after it
        // and stops at the first character that is not part of the number.
        const double info = std::strtod(run.out.c_str() + at + 18, nullptr);
        Opened opened(c.module, 44100);
        // Rounded to thousandths to match the number info prints. Both sides are then the double
        // nearest to the same decimal, so they can be compared exactly.
        EXPECT_EQ(std::round(wobix_duration(opened.player) * 1000.0) / 1000.0, info) << c.name;
        EXPECT_EQ(RenderAll(opened.player, {4096}).size() / 2,
                  size_t(std::llround(wobix_duration(opened.player) * 44100)))
            << c.name << ": a render of repeat 0 lasts the duration";
    }
}

TEST_F(Library, RefusalsGiveTheToolsSentence) {
    XmModule tooMany = ToneModule(4, {0}, 1, 100);
    tooMany.instruments.push_back(tooMany.instruments[0]);
    // XM allows 16 samples in an instrument, so 17 is the first count over the limit.
    tooMany.instruments[1].samples.assign(17, tooMany.instruments[0].samples[0]);
    std::vector<uint8_t> cutHeader = ShortSong();
    // The XM header with its order table takes 336 bytes, so 300 ends inside it.
    cutHeader.resize(300);
    struct Case {
        const char* name;
        std::vector<uint8_t> module;
    };
    const Case cases[] = {
        {"not a module", std::vector<uint8_t>(400, 'x')},    {"empty", {}},
        {"the signature alone", Bytes("Extended Module: ")}, {"the module header cut short", cutHeader},
        {"17 samples in an instrument", WriteXm(tooMany)},
    };
    for (const Case& c : cases) {
        const std::string file = Write("refused.xm", c.module);
        const ToolRun run = Tool("info '" + file + "'");
        ASSERT_EQ(run.exitCode, 1) << c.name;
        const std::string prefix = "wobix-xm: cannot load " + file + ": ";
        ASSERT_EQ(run.err.compare(0, prefix.size(), prefix), 0) << run.err;
        // Drops the prefix and the last character, the newline, which leaves the bare sentence the
        // library should give.
        const std::string sentence = run.err.substr(prefix.size(), run.err.size() - prefix.size() - 1);
        // The sizes cover no buffer at all, room for the terminator only, a sentence cut to 8
        // characters, and room for up to 255.
        for (size_t size : {size_t(0), size_t(1), size_t(9), size_t(256)}) {
            // The 8 bytes past the stated size are markers; the loop below finds any that were
            // overwritten. For size 0 a null pointer is passed, and the markers must stay
            // untouched as well.
            std::vector<char> error(size + 8, '#');
            const wobix_player* player =
                wobix_open(c.module.data(), c.module.size(), 22050, size ? error.data() : nullptr, size);
            EXPECT_EQ(player, nullptr) << c.name;
            const std::string expected = size ? sentence.substr(0, size - 1) : "";
            if (size) {
                EXPECT_EQ(std::string(error.data()), expected) << c.name << ", " << size << " bytes";
            }
            for (size_t i = size; i < error.size(); i++)
                EXPECT_EQ(error[i], '#') << c.name << ": written past error_size " << size;
        }
    }
    // Refused before the module is read, each with its own sentence.
    const std::vector<uint8_t> song = ShortSong();
    // The sentences are spelled out here because these refusals are not compared with a run of the
    // tool. The song in the rate rows is one that loads, so the rate, one step outside either
    // bound, is the only reason to refuse.
    struct Early {
        const char* name;
        const void* data;
        size_t size;
        int32_t rate;
        const char* sentence;
    };
    const Early early[] = {
        {"a rate below 345", song.data(), song.size(), 344, "the rate must be a whole number of Hz from 345 to 384000"},
        {"a rate above 384000", song.data(), song.size(), 384001,
         "the rate must be a whole number of Hz from 345 to 384000"},
        {"no bytes but a size", nullptr, 100, 22050, "no module bytes given"},
    };
    for (const Early& e : early) {
        char error[128];
        EXPECT_EQ(wobix_open(e.data, e.size, e.rate, error, sizeof error), nullptr) << e.name;
        EXPECT_STREQ(error, e.sentence) << e.name;
    }
}

TEST_F(Library, ACutModulePlaysWithTheToolsWarning) {
    std::vector<uint8_t> cut = ShortSong();
    cut.resize(cut.size() - 40);  // into the sample's points
    const std::string file = Write("cut.xm", cut);
    const ToolRun run = Tool("info '" + file + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Opened opened(cut, 22050);
    ASSERT_NE(opened.player, nullptr);
    const std::string warning = std::string(wobix_warning(opened.player));
    EXPECT_NE(warning, "");
    // wobix_warning gives only the place of the cut; the tool puts the file name and the rest of
    // its sentence around it.
    EXPECT_NE(run.err.find(file + " is cut short in " + warning + ";"), std::string::npos) << run.err;
    EXPECT_TRUE(RenderAll(opened.player, {4096}) == Rendered(file, "--rate 22050"));
}

TEST_F(Library, TitleChannelsAndTheRowThatSounds) {
    Opened opened(ShortSong(), 44100);
    ASSERT_NE(opened.player, nullptr);
    EXPECT_STREQ(wobix_title(opened.player), "short song");
    EXPECT_EQ(wobix_channels(opened.player), 2);
    EXPECT_EQ(wobix_rate(opened.player), 44100);
    // The tool prints its name and a space first, 9 characters; the comparison takes as many
    // characters after them as the library's version has.
    EXPECT_STREQ(wobix_version(), Tool("--version").out.substr(9, std::strlen(wobix_version())).c_str());
    // One row is 882 frames at speed 1: the row of the frame at the position
    // (the next one to come) sounds.
    struct Case {
        const char* name;
        // Counted from the opening of the player and not per case, so the rows must be in rising
        // order: the loop asks for the unsigned difference to what is already rendered.
        size_t frames;  // rendered in all
        int32_t order;
        int32_t row;
    };
    const Case cases[] = {
        {"the first frame", 1, 0, 0},
        {"row 0 handed out: row 1 is next", 882, 0, 1},
        {"into row 5", 5 * 882 + 10, 0, 5},
        {"the second order's row 2", 10 * 882 + 1, 1, 2},
    };
    std::vector<int16_t> frames(2 * 20 * 882);
    size_t rendered = 0;
    for (const Case& c : cases) {
        // Each call writes from the start of the buffer again, as only the position is of interest
        // and not the sound. The last case shows the mapping: 8821 frames are 10 whole rows and
        // one frame, and with 8 rows in the first order that is row 2 of the second.
        rendered += wobix_render_s16(opened.player, frames.data(), c.frames - rendered);
        ASSERT_EQ(rendered, c.frames) << c.name;
        EXPECT_DOUBLE_EQ(wobix_position(opened.player), double(c.frames) / 44100) << c.name;
        EXPECT_EQ(wobix_order(opened.player), c.order) << c.name;
        EXPECT_EQ(wobix_row(opened.player), c.row) << c.name;
    }
}

TEST(LibraryNull, EveryFunctionIsSafeOnNull) {
    // Filled with 7 so that a write through a null player, even of silence, would be seen.
    int16_t pcm[2] = {7, 7};
    float floats[2] = {7, 7};
    EXPECT_EQ(wobix_render_s16(nullptr, pcm, 1), 0u);
    EXPECT_EQ(wobix_render_f32(nullptr, floats, 1), 0u);
    EXPECT_EQ(pcm[0], 7);
    EXPECT_EQ(floats[0], 7.0f);
    EXPECT_EQ(wobix_duration(nullptr), -1.0);
    EXPECT_NE(wobix_set_repeat(nullptr, 1), 0);
    EXPECT_NE(wobix_seek(nullptr, 1.0), 0);
    EXPECT_EQ(wobix_position(nullptr), -1.0);
    EXPECT_EQ(wobix_order(nullptr), -1);
    EXPECT_EQ(wobix_row(nullptr), -1);
    EXPECT_EQ(wobix_rate(nullptr), 0);
    EXPECT_STREQ(wobix_title(nullptr), "");
    EXPECT_STREQ(wobix_warning(nullptr), "");
    EXPECT_EQ(wobix_channels(nullptr), 0);
    wobix_set_mute(nullptr, 1);
    wobix_set_gain(nullptr, 3.0);
    wobix_set_stereo(nullptr, 50.0);
    wobix_close(nullptr);
    EXPECT_STRNE(wobix_version(), "");
    // A player given a null buffer writes nothing and keeps its place.
    const std::vector<uint8_t> song = ShortSong();
    // Also opens without an error buffer: null with size 0 is accepted.
    wobix_player* player = wobix_open(song.data(), song.size(), 22050, nullptr, 0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(wobix_render_s16(player, nullptr, 100), 0u);
    EXPECT_EQ(wobix_render_f32(player, nullptr, 100), 0u);
    // Had the two calls above skipped their 100 frames, the position would have moved on.
    EXPECT_EQ(wobix_position(player), 0.0);
    wobix_close(player);
}

}  // namespace
