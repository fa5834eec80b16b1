// LoadSong and FreeSong: the front end that joins the reader to the engine
// (the tick and reset routines it stores) and to the mixer (stopping playback
// before anything is released).
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "mixer/mixer.h"
#include "module/song_internal.h"  // LoadXmFailure, LoadXmWarning
#include "music/music.h"
#include "music/music_internal.h"
#include "stream/stream.h"
#include "xmwrite/xm_writer.h"

namespace {

std::vector<uint8_t> SmallTune() {
    XmModule module;
    module.channelCount = 2;
    module.orders = {0};
    XmPattern pattern;
    pattern.rowCount = 4;
    pattern.cells = {XmCell{XmNote("C-4"), 1, 0, 0, 0}};
    module.patterns = {pattern};
    XmInstrument instrument;
    XmSample sample;
    for (int k = 0; k < 64; ++k) sample.points.push_back(int16_t(k % 16 * 8 - 64));
    sample.loopBits = 1;
    sample.loopLength = 64;
    instrument.samples = {sample};
    module.instruments = {instrument};
    return WriteXm(module);
}

void AttachMemory(const std::vector<uint8_t>& bytes) {
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    MemoryAttach(bytes.data(), int32_t(bytes.size()));
}

TEST(LoadSong, StoresTheEngineRoutines) {
    const std::vector<uint8_t> bytes = SmallTune();
    AttachMemory(bytes);
    Song* song = LoadSong("");
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->tickCallback, &EngineTick);
    EXPECT_EQ(song->resetCallback, &EngineReset);
    EXPECT_EQ(song->initialGlobalVolume, 64);
    EXPECT_EQ(song->instruments[0].samples[0]->length, 64u);
    EXPECT_TRUE(FreeSong(song));
}

TEST(LoadSong, ACutTuneLoadsWithTheEngineRoutines) {
    const std::vector<uint8_t> good = SmallTune();
    const std::vector<uint8_t> cut(good.begin(), good.end() - 70);
    AttachMemory(cut);
    Song* song = LoadSong("");
    ASSERT_NE(song, nullptr);
    EXPECT_STREQ(LoadXmWarning(), "instrument 1");
    EXPECT_EQ(song->tickCallback, &EngineTick);
    EXPECT_TRUE(FreeSong(song));
}

TEST(LoadSong, Failures) {
    const std::vector<uint8_t> good = SmallTune();
    // Nothing registered: the open fails and nothing is read.
    RegisterStreamCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(LoadSong(""), nullptr);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* failure;
    };
    std::vector<uint8_t> wrong = good;
    wrong[3] = 'x';
    const Case cases[] = {
        {"not a module", wrong, "not an XM module"},
        {"module header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 300),
         "the module header is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttachMemory(c.bytes);
        EXPECT_EQ(LoadSong(""), nullptr);  // the sanitizer build's leak check covers the release
        EXPECT_STREQ(LoadXmFailure(), c.failure);
    }
    EXPECT_FALSE(FreeSong(nullptr));
}

// A device that claims to play one more ring block every time it is asked, so
// the mixing thread keeps mixing until it is stopped.
std::atomic<uint64_t> playedBytes{0};
bool BusyOpen(void*, int32_t) {
    return true;
}
void BusyPlay(void*, const int16_t*, uint32_t) {
    playedBytes = 0;
}
uint64_t BusyPosition(void*) {
    return playedBytes += 4 * 444;
}
void BusyReset(void*) {}
void BusyClose(void*) {}
const AudioDevice kBusyDevice = {BusyOpen, BusyPlay, BusyPosition, BusyReset, BusyClose, nullptr, nullptr, nullptr};

TEST(FreeSong, StopsPlaybackBeforeReleasing) {
    const std::vector<uint8_t> bytes = SmallTune();
    for (const AudioDevice* device : {OfflineAudioDevice(), &kBusyDevice}) {
        SCOPED_TRACE(device == &kBusyDevice ? "mixing thread" : "offline");
        AttachMemory(bytes);
        UseAudioDevice(device);
        ASSERT_TRUE(OpenOutput(22050));
        Song* song = LoadSong("");
        ASSERT_NE(song, nullptr);
        ASSERT_TRUE(StartPlayback(song));
        EXPECT_EQ(CurrentSong(), song);
        if (device == OfflineAudioDevice())
            for (int block = 0; block < 10; ++block) MixBlock();
        // The mixing thread is reading the Song now; FreeSong must stop it first
        // (the sanitizer builds see any access to the released Song).
        EXPECT_TRUE(FreeSong(song));
        EXPECT_EQ(CurrentSong(), nullptr);
        EXPECT_FALSE(MixerBusy());
        CloseOutput();
    }
}

}  // namespace
