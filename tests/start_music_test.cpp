// StartMusic over the headless back end: an XM resource starts playback on the
// audio device at 22050 Hz; a resource that is no XM module, a missing one, or
// no audio device make it return false with nothing playing and nothing kept.
// Who refills the ring follows the platform: the mixing thread where it has
// threads, the platform's audio callback (through the registered refill)
// where it has none; either way the device plays the offline render.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>  // /proc/self/task: the threads of the process
#include <thread>
#include <vector>

#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"
#include "music/music.h"
#include "music/music_internal.h"
#include "platform/headless/headless.h"
#include "stream/stream.h"
#include "xmwrite/xm_writer.h"

namespace {

// A two-channel tune: a note on channel 1 at row 0 and, from secondRow on
// (-1: never), a G-4 on channel 2; every note a loop that sounds until the next.
std::vector<uint8_t> Tune(const char* note = "C-4", int16_t level = 100, int secondRow = -1) {
    XmModule module;
    module.channelCount = 2;
    module.speed = 4;
    module.bpm = 125;
    module.orders = {0};
    XmInstrument instrument;
    XmSample sample;
    for (int i = 0; i < 32; i++) sample.points.push_back(int16_t(i < 16 ? level : -level));
    sample.loopBits = 1;
    sample.loopLength = 32;
    instrument.samples.push_back(sample);
    module.instruments.push_back(instrument);
    XmPattern pattern;
    pattern.rowCount = 16;
    pattern.cells.resize(32);
    pattern.cells[0].note = XmNote(note);
    pattern.cells[0].instrument = 1;
    if (secondRow >= 0) {
        pattern.cells[2 * secondRow + 1].note = XmNote("G-4");
        pattern.cells[2 * secondRow + 1].instrument = 1;
    }
    module.patterns.push_back(pattern);
    return WriteXm(module);
}

class StartMusicTest : public testing::Test {
protected:
    std::vector<uint8_t> tune = Tune();
    std::vector<uint8_t> picture = std::vector<uint8_t>(300, 7);
    void SetUp() override {
        HeadlessReset();
        CloseOutput();
        HeadlessAudioReset();
        HeadlessAddResource(102, tune.data(), uint32_t(tune.size()));
        HeadlessAddResource(107, picture.data(), uint32_t(picture.size()));
    }
    void TearDown() override {
        if (CurrentSong()) FreeSong(CurrentSong());
    }
};

TEST_F(StartMusicTest, EmbeddedModuleStartsPlaying) {
    ASSERT_TRUE(StartMusic(102));
    ASSERT_NE(CurrentSong(), nullptr);
    EXPECT_EQ(CurrentSong()->speed, 4);
    EXPECT_EQ(CurrentSong()->bpm, 125);
    EXPECT_EQ(CurrentSong()->orderPosition, 0);
    EXPECT_TRUE(HeadlessAudioOpen());
    EXPECT_EQ(HeadlessAudioRate(), 22050);
    EXPECT_TRUE(HeadlessAudioPlaying());
    EXPECT_EQ(HeadlessAudioBufferBytes(), 177600u);
    EXPECT_TRUE(StreamCallbacksRegistered());
}

// The threads of this process (the mixing thread is one). A thread is made
// and joined first: ThreadSanitizer starts a thread of its own along with
// the process's first one.
int32_t ThreadCount() {
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    int32_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) count += entry.exists();
    return count;
}

struct StopCase {
    const char* name;
    bool start;            // StartMusic first
    bool platformThreads;  // with a mixing thread (desktop) or the platform's refills (the web page)
};

class StopMusicTest : public StartMusicTest, public testing::WithParamInterface<StopCase> {};

// What the process's end relies on: nothing of the music runs or holds the
// device any more.
TEST_P(StopMusicTest, LeavesNoThreadNoSongAndTheDeviceClosed) {
    HeadlessAudioUseThreads(GetParam().platformThreads);
    const int32_t threads = ThreadCount();
    if (GetParam().start) {
        ASSERT_TRUE(StartMusic(102));
        EXPECT_EQ(ThreadCount(), threads + (GetParam().platformThreads ? 1 : 0));
    }
    StopMusic();
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_EQ(CurrentSong(), nullptr);
    EXPECT_EQ(RingBuffer(), nullptr);
    EXPECT_FALSE(HeadlessAudioPlaying());
    EXPECT_FALSE(HeadlessAudioOpen());
    StopMusic();  // twice is harmless
    EXPECT_FALSE(HeadlessAudioOpen());
}

INSTANTIATE_TEST_SUITE_P(Cases, StopMusicTest,
                         testing::Values(StopCase{"mixingThread", true, true}, StopCase{"platformRefills", true, false},
                                         StopCase{"nothingStarted", false, true}),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    uint16_t id;
    bool noAudioDevice;
};

class StartMusicFails : public StartMusicTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(StartMusicFails, ReturnsFalseWithNothingPlaying) {
    HeadlessAudioFailOpen(GetParam().noAudioDevice);
    EXPECT_FALSE(StartMusic(GetParam().id));
    EXPECT_EQ(CurrentSong(), nullptr);
    EXPECT_FALSE(HeadlessAudioPlaying());
    EXPECT_EQ(RingBuffer(), nullptr);
}

// The tune's first frames as the offline device gives them: the primed ring
// from block 0, then each block refilled in play order.
std::vector<uint8_t> OfflineRender(std::vector<uint8_t>& tune, int32_t blocks) {
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    MemoryAttach(tune.data(), int32_t(tune.size()));
    UseAudioDevice(OfflineAudioDevice());
    std::vector<uint8_t> frames;
    if (!OpenOutput(22050)) return frames;
    Song* song = LoadSong("");
    if (!song || !StartPlayback(song)) return frames;
    const size_t blockBytes = size_t(BlockFrames()) * 4;
    for (int32_t i = 0; i < blocks; i++) {
        const uint8_t* block = reinterpret_cast<const uint8_t*>(RingBuffer()) + size_t(WriteBlock()) * blockBytes;
        frames.insert(frames.end(), block, block + blockBytes);
        MixBlock();
    }
    FreeSong(song);
    CloseOutput();
    return frames;
}

struct RefillCase {
    const char* name;
    bool platformThreads;  // the platform runs threads (desktop) or not (the web page)
    bool platformRefills;  // so the platform's audio calls the registered refill
};

class StartMusicRefill : public StartMusicTest, public testing::WithParamInterface<RefillCase> {};

// Plays three rings' worth, 1024 bytes at a time: the device never passes
// the block the refill has yet to rewrite (with a mixing thread, the test
// waits for its commits).
TEST_P(StartMusicRefill, DevicePlaysTheOfflineRender) {
    const int32_t blocks = 3 * kRingBlocks;
    std::vector<uint8_t> expected = OfflineRender(tune, blocks);
    ASSERT_FALSE(expected.empty());
    HeadlessAudioReset();
    HeadlessAudioUseThreads(GetParam().platformThreads);
    ASSERT_TRUE(StartMusic(102));
    const uint64_t blockBytes = uint64_t(BlockFrames()) * 4;
    ASSERT_EQ(expected.size(), blocks * blockBytes);
    for (uint64_t played = 0; played < blocks * blockBytes;) {
        if (played + 1024 <= (kRingBlocks - 1 + HeadlessAudioCommits()) * blockBytes) {
            HeadlessAudioAdvance(1024);
            played += 1024;
        } else {
            ASSERT_TRUE(GetParam().platformThreads) << "the ring was not refilled after " << played << " bytes";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<uint8_t> played = HeadlessAudioCaptured();
    played.resize(expected.size());
    EXPECT_TRUE(played == expected);
    EXPECT_EQ(HeadlessAudioRefills() > 0, GetParam().platformRefills);
}

struct ChangeCase {
    const char* name;
    uint16_t first, second;  // the resources the platform says changed; second 0: only one
    bool tuneChanges;        // 102 among them: the new tune from its start, else the old one plays on
};

class StartMusicChange : public StartMusicTest, public testing::WithParamInterface<ChangeCase> {};

// The live preview's swap on a platform without threads: after ten blocks of
// the tune, a change. A new tune then plays exactly as it would from a fresh
// start (nothing of the old tune sounds into it); any other change leaves the
// old tune playing on without a break.
TEST_P(StartMusicChange, ANewTuneStartsFreshAndOtherChangesLeaveItPlaying) {
    const int32_t before = 10, after = 2 * kRingBlocks;
    // Both tunes sound on both channels, the new one on its second only from
    // row 8: until then the old tune's second voice must not sound on.
    tune = Tune("C-4", 100, 0);
    HeadlessReset();
    HeadlessAddResource(102, tune.data(), uint32_t(tune.size()));
    std::vector<uint8_t> other = Tune("E-4", 60, 8);
    ASSERT_EQ(other.size(), tune.size());
    std::vector<uint8_t> old = OfflineRender(tune, before + after);
    std::vector<uint8_t> fresh = OfflineRender(other, after);
    ASSERT_FALSE(old.empty() || fresh.empty());
    HeadlessAudioReset();
    HeadlessAudioUseThreads(false);
    ASSERT_TRUE(StartMusic(102));
    const uint64_t blockBytes = uint64_t(BlockFrames()) * 4;
    for (int32_t i = 0; i < before; i++) HeadlessAudioAdvance(blockBytes);
    std::copy(other.begin(), other.end(), tune.begin());  // the platform's new bytes for 102
    const uint16_t ids[] = {GetParam().first, GetParam().second};
    HeadlessChangeResources(ids, GetParam().second ? 2 : 1);
    ASSERT_NE(CurrentSong(), nullptr);
    for (int32_t i = 0; i < after; i++) HeadlessAudioAdvance(blockBytes);
    std::vector<uint8_t> played = HeadlessAudioCaptured();
    ASSERT_EQ(played.size(), size_t(before + after) * blockBytes);
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + before * blockBytes, old.begin()));
    const std::vector<uint8_t>& wanted = GetParam().tuneChanges ? fresh : old;
    const size_t from = GetParam().tuneChanges ? 0 : size_t(before) * blockBytes;
    EXPECT_TRUE(std::equal(played.begin() + before * blockBytes, played.end(), wanted.begin() + from));
}

INSTANTIATE_TEST_SUITE_P(Cases, StartMusicChange,
                         testing::Values(ChangeCase{"theTune", 102, 0, true},
                                         ChangeCase{"theTuneAndAPhoto", 121, 102, true},
                                         ChangeCase{"aPhotoAndTheTitle", 121, 140, false},
                                         ChangeCase{"theBackground", 107, 0, false}),
                         [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Cases, StartMusicRefill,
                         testing::Values(RefillCase{"mixingThread", true, false},
                                         RefillCase{"platformCallbacks", false, true}),
                         [](const testing::TestParamInfo<RefillCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Cases, StartMusicFails,
                         testing::Values(FailureCase{"notAnXmModule", 107, false},
                                         FailureCase{"missingResource", 999, false},
                                         FailureCase{"noAudioDevice", 102, true}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
