// songrender: the search for a song's natural end (and that it puts the
// Song's tick hook back), RenderSong's spans (fixed, natural, at least a
// shortest length, a skip that is the same span of a whole render, an output
// that stops it) and the WAV header, on small modules built with xmwrite.
#include "songrender/songrender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/engine.h"  // EngineTick
#include "mixer/mixer.h"    // CloseOutput
#include "mixer/mixer_internal.h"
#include "music/music.h"
#include "music/music_internal.h"  // LoadSong, FreeSong
#include "songrender/songrender_internal.h"
#include "stream/stream.h"
#include "tests/tone_module.h"
#include "xmwrite/xm_writer.h"

namespace {

const int32_t kRate = 44100;
// Speed 1 at 125 BPM: one tick a row, 2.5 * 44100 / 125 = 882 frames a tick.
const int64_t kFramesPerRow = 882;

// rows rows at speed 1 in each of the orders' patterns; a tone on channel 1.
XmModule Module(int rows, std::vector<uint8_t> orders, int patternCount) {
    return ToneModule(rows, std::move(orders), patternCount, 3000);
}

// The module's bytes must outlive the Song: the fixture keeps them.
class SongRender : public testing::Test {
protected:
    std::vector<uint8_t> bytes;
    Song* song = nullptr;
    Song* Load(const XmModule& module) {
        bytes = WriteXm(module);
        RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
        MemoryAttach(bytes.data(), int32_t(bytes.size()));
        song = LoadSong("");
        return song;
    }
    void TearDown() override {
        if (song) FreeSong(song);
        CloseOutput();
    }
};

// What an output collects, and when it stops.
struct Collected {
    std::vector<int16_t> frames;  // interleaved stereo
    int64_t stopAfterBlocks = -1;
    int64_t blocks = 0;
};

bool Collect(void* context, const int16_t* frames, int64_t frameCount) {
    Collected* collected = static_cast<Collected*>(context);
    collected->frames.insert(collected->frames.end(), frames, frames + frameCount * 2);
    return true;
}

bool CountBlocks(void* context, int64_t, int64_t) {
    Collected* collected = static_cast<Collected*>(context);
    collected->blocks++;
    return collected->stopAfterBlocks < 0 || collected->blocks < collected->stopAfterBlocks;
}

std::vector<int16_t> Render(Song* song, SongSpan span, int64_t stopAfterBlocks = -1) {
    Collected collected;
    collected.stopAfterBlocks = stopAfterBlocks;
    EXPECT_TRUE(StartPull(DefaultPlayer(), song, kRate, int64_t(600) * kRate, 0, SongStart{-1, 0, 0}, span));
    RenderSong(DefaultPlayer(), SongOutput{&collected, Collect, CountBlocks});
    StopPlayback(song);
    return collected.frames;
}

TEST_F(SongRender, FindSongEndFindsTheEndAndPutsTheTickHookBack) {
    struct Case {
        const char* name;
        int rows;
        std::vector<uint8_t> orders;
        int patterns;
        int32_t repeats;
        SongStart start;
        int64_t maxFrames;
        int64_t end;  // frames
        bool gaveUp;
    };
    const Case cases[] = {
        {"one pattern", 4, {0}, 1, 0, {-1, 0, 0}, 600 * kRate, 4 * kFramesPerRow, false},
        {"two orders", 4, {0, 1}, 2, 0, {-1, 0, 0}, 600 * kRate, 8 * kFramesPerRow, false},
        {"one more pass", 4, {0, 1}, 2, 1, {-1, 0, 0}, 600 * kRate, 16 * kFramesPerRow, false},
        {"from the second order", 4, {0, 1}, 2, 0, {1, 0, 0}, 600 * kRate, 4 * kFramesPerRow, false},
        {"from a row", 4, {0, 1}, 2, 0, {0, 2, 0}, 600 * kRate, 6 * kFramesPerRow, false},
        {"gives up at maxFrames", 64, {0}, 1, 0, {-1, 0, 0}, 1000, 1000, true},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Load(Module(c.rows, c.orders, c.patterns)), nullptr) << c.name;
        bool gaveUp = !c.gaveUp;
        EXPECT_EQ(FindSongEnd(song, kRate, c.maxFrames, c.repeats, c.start, &gaveUp), c.end) << c.name;
        EXPECT_EQ(gaveUp, c.gaveUp) << c.name;
        EXPECT_EQ(song->tickCallback, &EngineTick) << c.name << ": the Song plays on its own tick again";
        FreeSong(song);
        song = nullptr;
    }
}

TEST_F(SongRender, FindSongEndAgreesWithTheRender) {
    ASSERT_NE(Load(Module(5, {0, 1, 0}, 2)), nullptr);
    const int64_t end = FindSongEnd(song, kRate, 600 * kRate, 0, SongStart{-1, 0, 0}, nullptr);
    EXPECT_EQ(end, 15 * kFramesPerRow);
    const std::vector<int16_t> natural = Render(song, SongSpan{0, 0, 0});
    EXPECT_EQ(int64_t(natural.size()) / 2, end);
}

TEST_F(SongRender, SpansTakeWhatTheyAskFor) {
    ASSERT_NE(Load(Module(4, {0}, 1)), nullptr);
    const int64_t natural = 4 * kFramesPerRow;
    const std::vector<int16_t> whole = Render(song, SongSpan{0, 3 * natural, 0});
    ASSERT_EQ(int64_t(whole.size()) / 2, 3 * natural) << "fixed: the song loops on";
    EXPECT_NE(whole, std::vector<int16_t>(whole.size(), 0)) << "the tone sounds";

    struct Case {
        const char* name;
        SongSpan span;
        int64_t firstFrame;  // of the whole render
        int64_t frames;
    };
    const Case cases[] = {
        {"to the natural end", {0, 0, 0}, 0, natural},
        {"at least the shortest length", {0, 0, 2 * natural + 5}, 0, 2 * natural + 5},
        {"the natural end when longer than the shortest", {0, 0, 100}, 0, natural},
        {"fixed, shorter than the song", {0, 1000, 0}, 0, 1000},
        {"skipped and fixed: the same span of the whole", {1234, 2000, 0}, 1234, 2000},
        {"skipped to the natural end", {natural - 300, 0, 0}, natural - 300, 300},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> got = Render(song, c.span);
        ASSERT_EQ(int64_t(got.size()) / 2, c.frames) << c.name;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + c.firstFrame * 2)) << c.name;
    }
    // An output that says stop after the first block gets that block only.
    const std::vector<int16_t> first = Render(song, SongSpan{0, 3 * natural, 0}, 1);
    EXPECT_EQ(int64_t(first.size()) / 2, std::min<int64_t>(BlockFrames(), 3 * natural));
}

// The first frameCount frames as the ring gives them when every block taken
// is refilled at once, as the mixing thread does.
std::vector<int16_t> RefilledRing(Song* song, int64_t frameCount) {
    EXPECT_TRUE(StartSongRender(song, kRate, int64_t(600) * kRate, 0, SongStart{-1, 0, 0}));
    std::vector<int16_t> frames;
    while (int64_t(frames.size()) / 2 < frameCount) {
        const int16_t* block = RingBuffer() + size_t(WriteBlock()) * size_t(BlockFrames()) * 2;
        frames.insert(frames.end(), block, block + size_t(BlockFrames()) * 2);
        MixBlock();
    }
    StopPlayback(song);
    frames.resize(size_t(frameCount) * 2);
    return frames;
}

// Renders longer than the ring: the last ring's worth is not mixed again
// once the ring holds it, and comes out as the refilled ring gives it.
TEST_F(SongRender, LongRendersEndAsTheRefilledRingDoes) {
    ASSERT_NE(Load(Module(4, {0}, 1)), nullptr);
    UseAudioDevice(OfflineAudioDevice());  // as StartSongRender does, for the ring's size
    ASSERT_TRUE(OpenOutput(kRate));
    const int64_t ring = RingFrames();
    const int64_t block = BlockFrames();
    struct Case {
        const char* name;
        SongSpan span;
        int64_t frames;  // after the skip
    };
    const Case cases[] = {
        {"fixed, a block past the ring", {0, ring + block, 0}, ring + block},
        {"fixed, three rings and part of a block", {0, 3 * ring + 1000, 0}, 3 * ring + 1000},
        {"skipped past the ring, then fixed", {ring + 500, ring, 0}, ring},
        {"the natural end, at least three rings", {0, 0, 3 * ring + 7}, 3 * ring + 7},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> whole = RefilledRing(song, c.span.skipFrames + c.frames);
        const std::vector<int16_t> got = Render(song, c.span);
        ASSERT_EQ(int64_t(got.size()) / 2, c.frames) << c.name;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + c.span.skipFrames * 2)) << c.name;
    }
}

// Pieces of any size from the pull render make up the frames RenderSong
// hands out, and the floats are the frames before their conversion.
TEST_F(SongRender, PulledPiecesMakeUpTheRender) {
    ASSERT_NE(Load(Module(6, {0, 1}, 2)), nullptr);
    const SongSpan span = {777, 0, 0};
    const std::vector<int16_t> whole = Render(song, span);
    ASSERT_GT(whole.size(), 0u);
    struct Case {
        const char* name;
        std::vector<int64_t> pieces;  // taken in turn, over and over
    };
    const Case cases[] = {
        {"one frame at a time", {1}},
        {"seven frames", {7}},
        {"4096 frames", {4096}},
        {"mixed sizes across block ends", {1, 7, 4096, 3, 881, 882, 883}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(StartPull(DefaultPlayer(), song, kRate, int64_t(600) * kRate, 0, SongStart{-1, 0, 0}, span));
        std::vector<int16_t> got;
        std::vector<float> floats;
        for (size_t i = 0;; i++) {
            const int64_t piece = c.pieces[i % c.pieces.size()];
            std::vector<int16_t> pcm(size_t(piece) * 2);
            std::vector<float> mixed(size_t(piece) * 2);
            const int64_t n = PullFrames(DefaultPlayer(), pcm.data(), mixed.data(), piece);
            got.insert(got.end(), pcm.begin(), pcm.begin() + n * 2);
            floats.insert(floats.end(), mixed.begin(), mixed.begin() + n * 2);
            if (n < piece) break;
        }
        StopPlayback(song);
        EXPECT_EQ(got, whole) << c.name;
        ASSERT_EQ(floats.size(), got.size()) << c.name;
        size_t unequal = 0;
        for (size_t i = 0; i < got.size(); i++)
            if (int16_t(std::clamp(std::nearbyint(double(floats[i])), -32768.0, 32767.0)) != got[i]) unequal++;
        EXPECT_EQ(unequal, 0u) << c.name << ": the floats round to the 16-bit frames";
    }
}

// A tune checked after another one gets the length it has alone: the tune
// before may leave the engine's channels in any state (here a pattern-loop
// counter at 2, its end found inside the loop), and loading stores the
// engine's hooks, so the channels are reset when the next song starts.
TEST(TuneLength, DoesNotDependOnTheTuneCheckedBefore) {
    // Channel 1 starts a loop on row 0; row 1 loops back twice on channel 1
    // while channel 2 jumps back to order 0: the song ends there.
    XmModule before = ToneModule(4, {0}, 1, 3000);
    before.patterns[0].cells[0].effect = 0x0E;
    before.patterns[0].cells[0].effectParam = 0x60;
    before.patterns[0].cells[2].effect = 0x0E;
    before.patterns[0].cells[2].effectParam = 0x62;
    before.patterns[0].cells[3].effect = 0x0B;
    before.patterns[0].cells[3].effectParam = 0x00;
    // Rows 0 to 3 three times over, then rows 4 to 7.
    XmModule looped = ToneModule(8, {0}, 1, 3000);
    looped.patterns[0].cells[0].effect = 0x0E;
    looped.patterns[0].cells[0].effectParam = 0x60;
    looped.patterns[0].cells[6].effect = 0x0E;
    looped.patterns[0].cells[6].effectParam = 0x62;
    const std::vector<uint8_t> first = WriteXm(before);
    const std::vector<uint8_t> second = WriteXm(looped);
    const double alone = 16.0 * double(kFramesPerRow) / kRate;

    Player* fresh = MakePlayer();
    ASSERT_NE(fresh, nullptr);
    EXPECT_DOUBLE_EQ(NaturalSeconds(fresh, second.data(), int64_t(second.size()), kRate, 60.0), alone);
    Player* own = MakePlayer();
    ASSERT_NE(own, nullptr);
    struct Case {
        const char* name;
        Player* player;
    };
    const Case cases[] = {
        {"the default player (the maker's tune check)", DefaultPlayer()},
        {"a player of its own", own},
    };
    for (const Case& c : cases) {
        NaturalSeconds(c.player, first.data(), int64_t(first.size()), kRate, 60.0);
        EXPECT_DOUBLE_EQ(NaturalSeconds(c.player, second.data(), int64_t(second.size()), kRate, 60.0), alone) << c.name;
    }
    ReleasePlayer(own);
    ReleasePlayer(fresh);
}

TEST(WavHeader, DescribesSixteenBitStereoPcm) {
    uint8_t header[kWavHeaderBytes];
    WavHeader(header, 48000, 8);
    const uint8_t expected[kWavHeaderBytes] = {'R',  'I',  'F',  'F', 44,  0,   0,   0,  // 36 + 8 bytes follow
                                               'W',  'A',  'V',  'E', 'f', 'm', 't', ' ',
                                               16,   0,    0,    0,  // a 16-byte format chunk
                                               1,    0,    2,    0,  // PCM, stereo
                                               0x80, 0xBB, 0,    0,  // 48000 frames a second
                                               0x00, 0xEE, 0x02, 0,  // 192000 bytes a second
                                               4,    0,    16,   0,  // 4 bytes a frame, 16 bits
                                               'd',  'a',  't',  'a', 8,   0,   0,   0};
    EXPECT_EQ(std::memcmp(header, expected, kWavHeaderBytes), 0);
}

}  // namespace
