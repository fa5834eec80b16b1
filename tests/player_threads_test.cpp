// Players as values: two different modules rendered at once on two threads,
// and two players taking turns on one thread, each give byte for byte the
// frames of its render alone (through songrender's pull render and through
// the C API). Run under ThreadSanitizer too (label threads): two players
// share nothing mutable.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "lib/wobix.h"
#include "songrender/songrender.h"
#include "tests/tone_module.h"
#include "xmwrite/xm_writer.h"

namespace {

const int32_t kRate = 22050;
const int64_t kFrames = 6 * kRate;  // six seconds of each

std::vector<uint8_t> EmbeddedTune() {
    std::ifstream file(WOBIX_SOURCE_DIR "/data/102.xm", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Eight channels of a ping-pong loop with vibrato and volume slides: another
// sound than the tune's, with short loops the mixer caches.
std::vector<uint8_t> BusyModule() {
    XmModule module = ToneModule(32, {0, 1}, 2, 8000);
    module.channelCount = 8;
    module.speed = 3;
    XmSample& sample = module.instruments[0].samples[0];
    sample.loopBits = 2;  // ping-pong
    sample.loopStart = 8;
    sample.loopLength = 40;
    const char* notes[] = {"C-4", "E-4", "G-4", "A#4", "C-5", "D-3", "F-5", "G-3"};
    for (XmPattern& pattern : module.patterns) {
        pattern.cells.assign(size_t(pattern.rowCount) * 8, XmCell{});
        for (int row = 0; row < pattern.rowCount; row++)
            for (int channel = 0; channel < 8; channel++) {
                XmCell& cell = pattern.cells[size_t(row) * 8 + size_t(channel)];
                if ((row + channel) % 4 == 0) {
                    cell.note = XmNote(notes[(row + channel) % 8]);
                    cell.instrument = 1;
                }
                cell.effect = row % 2 ? 0x04 : 0x0A;  // vibrato, volume slide
                cell.effectParam = row % 2 ? 0x46 : 0x02;
            }
    }
    return WriteXm(module);
}

// The first frames of a module on a player: the same span of every render.
std::vector<int16_t> RenderOn(Player* player, const std::vector<uint8_t>& module, int64_t piece) {
    std::vector<int16_t> frames;
    Song* song = LoadSongFromMemory(player, module.data(), int64_t(module.size()), nullptr);
    if (!song) return frames;
    if (StartPull(player, song, kRate, kFrames, 0, SongStart{-1, 0, 0}, SongSpan{0, kFrames, 0})) {
        std::vector<int16_t> pcm(size_t(piece) * 2);
        int64_t n = 0;
        while ((n = PullFrames(player, pcm.data(), nullptr, piece)) > 0)
            frames.insert(frames.end(), pcm.begin(), pcm.begin() + n * 2);
    }
    ReleaseLoadedSong(player, song);
    return frames;
}

std::vector<int16_t> RenderAlone(const std::vector<uint8_t>& module) {
    Player* player = MakePlayer();
    std::vector<int16_t> frames = RenderOn(player, module, 4096);
    ReleasePlayer(player);
    return frames;
}

// The same frames through the C API (wobix_render_s16, pieces of `piece`).
std::vector<int16_t> RenderThroughApi(const std::vector<uint8_t>& module, size_t piece) {
    std::vector<int16_t> frames;
    char error[128];
    wobix_player* player = wobix_open(module.data(), module.size(), kRate, error, sizeof error);
    if (!player) return frames;
    wobix_set_repeat(player, -1);  // the song loops on, as in the fixed span
    std::vector<int16_t> pcm(piece * 2);
    while (int64_t(frames.size()) / 2 < kFrames) {
        const size_t n = wobix_render_s16(player, pcm.data(), piece);
        if (n == 0) break;
        frames.insert(frames.end(), pcm.begin(), pcm.begin() + std::ptrdiff_t(n) * 2);
    }
    wobix_close(player);
    frames.resize(std::min(frames.size(), size_t(kFrames) * 2));
    return frames;
}

class TwoPlayers : public testing::Test {
protected:
    static void SetUpTestSuite() {
        modules = {EmbeddedTune(), BusyModule()};
        for (const std::vector<uint8_t>& module : modules) alone.push_back(RenderAlone(module));
    }
    static std::vector<std::vector<uint8_t>> modules;
    static std::vector<std::vector<int16_t>> alone;
};
std::vector<std::vector<uint8_t>> TwoPlayers::modules;
std::vector<std::vector<int16_t>> TwoPlayers::alone;

TEST_F(TwoPlayers, TheModulesSoundAndDiffer) {
    ASSERT_EQ(alone.size(), 2u);
    for (const std::vector<int16_t>& frames : alone) {
        ASSERT_EQ(int64_t(frames.size()) / 2, kFrames);
        EXPECT_NE(frames, std::vector<int16_t>(frames.size(), 0));
    }
    EXPECT_NE(alone[0], alone[1]);
}

TEST_F(TwoPlayers, OnTwoThreadsAtOnceEachRendersAsAlone) {
    struct Case {
        const char* name;
        bool throughApi;
    };
    const Case cases[] = {{"songrender's players", false}, {"the C API", true}};
    for (const Case& c : cases) {
        std::vector<int16_t> got[2];
        std::thread threads[2];
        for (int i = 0; i < 2; i++) {
            threads[i] = std::thread([&, i] {
                if (c.throughApi) {
                    got[i] = RenderThroughApi(modules[size_t(i)], 1000 + size_t(i) * 333);
                } else {
                    Player* player = MakePlayer();
                    got[i] = RenderOn(player, modules[size_t(i)], 1000 + i * 333);
                    ReleasePlayer(player);
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (int i = 0; i < 2; i++) EXPECT_EQ(got[i], alone[size_t(i)]) << c.name << ", module " << i;
    }
}

TEST_F(TwoPlayers, TakingTurnsOnOneThreadEachRendersAsAlone) {
    Player* players[2] = {MakePlayer(), MakePlayer()};
    Song* songs[2] = {};
    for (int i = 0; i < 2; i++) {
        songs[i] =
            LoadSongFromMemory(players[i], modules[size_t(i)].data(), int64_t(modules[size_t(i)].size()), nullptr);
        ASSERT_NE(songs[i], nullptr);
        ASSERT_TRUE(StartPull(players[i], songs[i], kRate, kFrames, 0, SongStart{-1, 0, 0}, SongSpan{0, kFrames, 0}));
    }
    // Different piece sizes, so the players' blocks end at different times.
    const int64_t pieces[2] = {777, 1500};
    std::vector<int16_t> got[2];
    bool more = true;
    while (more) {
        more = false;
        for (int i = 0; i < 2; i++) {
            std::vector<int16_t> pcm(size_t(pieces[i]) * 2);
            const int64_t n = PullFrames(players[i], pcm.data(), nullptr, pieces[i]);
            got[i].insert(got[i].end(), pcm.begin(), pcm.begin() + n * 2);
            more = more || n > 0;
        }
    }
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(got[i], alone[size_t(i)]) << "module " << i;
        ReleaseLoadedSong(players[i], songs[i]);
        ReleasePlayer(players[i]);
    }
}

}  // namespace
