// Playback control: StartPlayback priming the ring with ticks at exact frame
// positions, tempo changes, the open points (no output, failed allocation, BPM
// 0, a device without a position, stopping while playing), the device position
// to block, and the mixing thread refilling the ring on the headless device,
// whose played bytes must equal an offline render bit for bit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>  // /proc/self/task: the threads of the process
#include <memory>
#include <thread>
#include <vector>

#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "stream/stream.h"
#include "tests/headless_device.h"

namespace {

// The headless device's position, counted: each pass of the mixing thread
// reads it once, so a test can wait until the thread has seen a position.
std::atomic<uint64_t> positionReads{0};
uint64_t CountedPosition(void* user) {
    positionReads++;
    return headless_device::Position(user);
}

const AudioDevice kHeadlessDevice = {headless_device::Open,  headless_device::Play,  CountedPosition,
                                     headless_device::Reset, headless_device::Close, nullptr,
                                     headless_device::Commit, nullptr};
const int32_t kBlockBytes = 444 * 4;

// A stand-in engine: tick n (from 1) makes voice 0 play a constant sample of
// value 10 x n at full left volume without a ramp, so every frame of the output
// tells which tick it belongs to.
struct TickMarker {
    std::vector<int16_t> points[2];
    Sample samples[2] = {};
    int32_t ticks = 0;
    int32_t resets = 0;
    int32_t tempoChangeAtTick = -1;
    int32_t newBpm = 0;
} marker;

void MarkReset(Song*, void*) {
    marker.resets++;
    marker.ticks = 0;
}

void MarkTick(Song* song, void*) {
    marker.ticks++;
    Sample* sample = &marker.samples[marker.ticks % 2];
    std::vector<int16_t>& points = marker.points[marker.ticks % 2];
    points.assign(24, int16_t(10 * marker.ticks));
    sample->data = points.data();
    sample->length = 16;
    sample->loopStart = 0;
    sample->loopLength = 16;
    sample->loopType = kLoopForward;
    Voice* voice = &VoiceTable()[0];
    voice->sample = sample;
    voice->positionInt = voice->positionFrac = 0;
    voice->stepInt = 1;
    voice->stepFrac = 0;
    voice->direction = kForward;
    voice->targetLeft = voice->rampTargetLeft = 255;
    voice->currentLeft = 255 * 256;
    if (marker.ticks == marker.tempoChangeAtTick) SetTempo(song, marker.newBpm);
}

Song MarkedSong() {
    marker = TickMarker{};
    Song song = {};
    song.defaultSpeed = 6;
    song.defaultBpm = 125;
    song.initialGlobalVolume = 64;
    song.tickCallback = MarkTick;
    song.resetCallback = MarkReset;
    return song;
}

void OpenOn(const AudioDevice* device, int32_t rate = 22050) {
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    CloseOutput();
    HeadlessAudioReset();
    UseAudioDevice(device);
    ASSERT_TRUE(OpenOutput(rate));
}

// The left value of frame f of the ring.
int16_t RingLeft(int32_t frame) {
    return RingBuffer()[2 * frame];
}

// Waits (at most 10 s) until the mixing thread has written this many blocks.
bool WaitForCommits(uint64_t commits) {
    for (int i = 0; i < 2000; i++) {
        if (HeadlessAudioCommits() >= commits) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Waits (at most 10 s) until the mixing thread has read the device's position
// twice more: the pass that first saw the position as it is now has ended.
bool WaitForTwoPolls() {
    const uint64_t start = positionReads.load();
    for (int i = 0; i < 2000; i++) {
        if (positionReads.load() >= start + 2) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The threads of this process: one more after StartPlayback when it started
// a mixing thread (std::thread has made it by the time it returns).
int32_t ThreadCount() {
    // ThreadSanitizer starts a thread of its own along with the process's
    // first one: made and joined here first, so it is counted every time.
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    int32_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) count += entry.exists();
    return count;
}

class Playback : public testing::Test {
protected:
    void TearDown() override {
        if (CurrentSong()) StopPlayback(CurrentSong());
        UsePlaybackAllocator(nullptr, nullptr);
        UseMixingThread(true);
    }
};

TEST_F(Playback, PrimesTheWholeRingWithTicksAtExactFrames) {
    OpenOn(&kHeadlessDevice);
    Song song = MarkedSong();
    ASSERT_TRUE(StartPlayback(&song));
    EXPECT_EQ(WriteBlock(), 0);
    EXPECT_TRUE(HeadlessAudioPlaying());
    EXPECT_EQ(HeadlessAudioBufferBytes(), 177600u);
    // 441-frame ticks over 444-frame blocks: block 0 holds tick 1 and 3 frames
    // of tick 2, block 1 the other 438 frames of tick 2 and 6 of tick 3, ...
    EXPECT_EQ(RingLeft(440), 10);
    EXPECT_EQ(RingLeft(441), 20);
    EXPECT_EQ(RingLeft(443), 20);
    EXPECT_EQ(RingLeft(444 + 437), 20);
    EXPECT_EQ(RingLeft(444 + 438), 30);
    for (int32_t frame = 0; frame < 44400; frame++)
        ASSERT_EQ(RingLeft(frame), 10 * (frame / 441 + 1)) << "frame " << frame;
    // 101 ticks started; the last has 101 x 441 - 44400 frames to go.
    EXPECT_EQ(marker.ticks, 101);
    EXPECT_EQ(song.samplesLeftInTick, 141);
}

TEST_F(Playback, ResetsTheSongAndItsChannelsBeforeTheFirstTick) {
    OpenOn(&kHeadlessDevice);
    Song song = MarkedSong();
    song.globalVolume = 3;
    song.nextOrder = 7;
    song.nextRow = 9;
    song.speed = 1;
    song.row = 5;
    song.orderPosition = 4;
    song.tick = 2;
    song.patternDelayTicks = 8;
    song.samplesLeftInTick = 100;
    ASSERT_TRUE(StartPlayback(&song));
    EXPECT_EQ(marker.resets, 1);
    EXPECT_EQ(song.globalVolume, 64);
    EXPECT_EQ(song.nextOrder, -1);
    EXPECT_EQ(song.nextRow, -1);
    EXPECT_EQ(song.speed, 6);
    EXPECT_EQ(song.row, 0);
    EXPECT_EQ(song.orderPosition, 0);
    EXPECT_EQ(song.tick, 0);
    EXPECT_EQ(song.patternDelayTicks, 0);
    EXPECT_EQ(song.bpm, 125);
    EXPECT_EQ(song.samplesPerTick, 441);
    EXPECT_EQ(RingLeft(0), 10);  // the first tick on the ring's first frame
    EXPECT_EQ(CurrentSong(), &song);
}

TEST_F(Playback, TempoChangeLastsFromTheTickThatMadeIt) {
    OpenOn(&kHeadlessDevice);
    Song song = MarkedSong();
    marker.tempoChangeAtTick = 3;
    marker.newBpm = 150;  // 367 frames
    ASSERT_TRUE(StartPlayback(&song));
    EXPECT_EQ(RingLeft(881), 20);
    EXPECT_EQ(RingLeft(882), 30);        // tick 3 starts at 2 x 441
    EXPECT_EQ(RingLeft(882 + 366), 30);  // and already lasts 367 frames
    EXPECT_EQ(RingLeft(882 + 367), 40);
    EXPECT_EQ(RingLeft(882 + 2 * 367), 50);
}

TEST_F(Playback, ZeroDefaultBpmStartsAt125) {
    OpenOn(&kHeadlessDevice);
    Song song = MarkedSong();
    song.defaultBpm = 0;
    ASSERT_TRUE(StartPlayback(&song));
    EXPECT_EQ(song.bpm, 125);
    EXPECT_EQ(song.samplesPerTick, 441);
    EXPECT_EQ(RingLeft(441), 20);
}

TEST_F(Playback, RefusesWithoutSongOrOpenOutput) {
    OpenOn(&kHeadlessDevice);
    EXPECT_FALSE(StartPlayback(nullptr));
    EXPECT_FALSE(StopPlayback(nullptr));

    HeadlessAudioFailOpen(true);  // no sound card: the open fails
    EXPECT_FALSE(OpenOutput(22050));
    Song song = MarkedSong();
    song.row = 5;
    EXPECT_FALSE(StartPlayback(&song));
    EXPECT_EQ(song.row, 5);  // not even reset
    EXPECT_EQ(marker.ticks, 0);
    EXPECT_EQ(CurrentSong(), nullptr);
    EXPECT_EQ(RingBuffer(), nullptr);
    EXPECT_FALSE(HeadlessAudioPlaying());
}

int allocationsLeft = 0;
void* FailingAllocate(size_t bytes) {
    return allocationsLeft-- > 0 ? std::calloc(1, bytes) : nullptr;
}

TEST_F(Playback, FailedAllocationStartsNothing) {
    for (int succeeding : {0, 1}) {  // the ring, then the mix buffer fails
        OpenOn(&kHeadlessDevice);
        Song song = MarkedSong();
        allocationsLeft = succeeding;
        UsePlaybackAllocator(FailingAllocate, nullptr);
        EXPECT_FALSE(StartPlayback(&song)) << succeeding;
        EXPECT_EQ(CurrentSong(), nullptr);
        EXPECT_EQ(RingBuffer(), nullptr);
        EXPECT_FALSE(HeadlessAudioPlaying());
        EXPECT_EQ(marker.ticks, 0);
        UsePlaybackAllocator(nullptr, nullptr);
        EXPECT_TRUE(StartPlayback(&song));
        EXPECT_TRUE(StopPlayback(&song));
    }
}

// A device that cannot tell its position: no mixing thread runs; whoever owns
// the ring refills it (the offline renderer).
TEST_F(Playback, DeviceWithoutPositionLeavesTheRefillToTheCaller) {
    OpenOn(OfflineAudioDevice());
    Song song = MarkedSong();
    const int32_t threads = ThreadCount();
    ASSERT_TRUE(StartPlayback(&song));
    EXPECT_EQ(marker.ticks, 101);
    EXPECT_EQ(ThreadCount(), threads);  // nobody mixes behind the caller's back
    MixBlock();
    EXPECT_EQ(WriteBlock(), 1);
    // Block 0 now holds the frames after the first ring: 44400 onward.
    for (int32_t i = 0; i < 444; i++) ASSERT_EQ(RingLeft(i), 10 * ((44400 + i) / 441 + 1)) << i;
    EXPECT_TRUE(StopPlayback(&song));
    EXPECT_EQ(RingBuffer(), nullptr);
}

struct PositionCase {
    const char* name;
    uint64_t bytes;
    int32_t block;
};

class DevicePosition : public testing::TestWithParam<PositionCase> {};

TEST_P(DevicePosition, FallsInThisRingBlock) {
    OpenOn(&kHeadlessDevice);
    EXPECT_EQ(RingBlockAt(GetParam().bytes), GetParam().block);
}

INSTANTIATE_TEST_SUITE_P(At22050, DevicePosition,
                         testing::Values(PositionCase{"start", 0, 0}, PositionCase{"lastByteOfBlock0", 1775, 0},
                                         PositionCase{"block1", 1776, 1}, PositionCase{"oneMillionBytes", 1000000, 63},
                                         PositionCase{"ringWrapped", 177600, 0}, PositionCase{"lastBlock", 177599, 99},
                                         // past 2^32 bytes (13.5 hours): a 32-bit count would say block 1
                                         PositionCase{"past32Bits", (uint64_t(1) << 32) + 1776, 38}),
                         [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

// --------------------------------------------------------------------------
// The mixing thread

TEST_F(Playback, ThreadRefillsEachFinishedBlockOldestFirst) {
    OpenOn(&kHeadlessDevice);
    Song song = MarkedSong();
    ASSERT_TRUE(StartPlayback(&song));
    HeadlessAudioAdvance(kBlockBytes - 1);  // still in block 0
    ASSERT_TRUE(WaitForTwoPolls());
    EXPECT_EQ(HeadlessAudioCommits(), 0u);
    HeadlessAudioAdvance(1);  // enters block 1: block 0 is refilled
    ASSERT_TRUE(WaitForCommits(1));
    HeadlessAudioAdvance(1000000 - kBlockBytes);  // 1,000,000 bytes: block 63
    ASSERT_TRUE(WaitForCommits(63));
    ASSERT_TRUE(WaitForTwoPolls());
    EXPECT_EQ(HeadlessAudioCommits(), 63u);
    EXPECT_EQ(WriteBlock(), 63);
    // Block k (k < 63) holds the frames of the second time round, in order.
    for (int32_t frame = 0; frame < 63 * 444; frame++)
        ASSERT_EQ(RingLeft(frame), 10 * ((44400 + frame) / 441 + 1)) << "frame " << frame;
    EXPECT_EQ(RingLeft(63 * 444), 10 * (63 * 444 / 441 + 1));  // not yet refilled
    // The jump to 1,000,000 bytes put the device 5.6 rings on, in its 563rd
    // block with only 101 written: an overrun the refill margin shows.
    EXPECT_EQ(SmallestRefillLead(), 101 - 563);
}

TEST_F(Playback, StopWhilePlayingSilencesAndReleasesThenStartsAgain) {
    OpenOn(&kHeadlessDevice);
    Song song = MarkedSong();
    ASSERT_TRUE(StartPlayback(&song));
    HeadlessAudioAdvance(3 * kBlockBytes);
    ASSERT_TRUE(WaitForCommits(3));
    EXPECT_TRUE(StopPlayback(&song));
    EXPECT_EQ(HeadlessAudioResets(), 1);  // the device gave the ring back first
    EXPECT_FALSE(HeadlessAudioPlaying());
    EXPECT_EQ(RingBuffer(), nullptr);
    EXPECT_EQ(CurrentSong(), nullptr);
    EXPECT_FALSE(MixerBusy());
    EXPECT_TRUE(StopPlayback(&song));  // nothing playing: harmless
    EXPECT_EQ(HeadlessAudioResets(), 1);

    ASSERT_TRUE(StartPlayback(&song));  // from the start again
    EXPECT_EQ(RingLeft(0), 10);
    EXPECT_TRUE(HeadlessAudioPlaying());
    ASSERT_TRUE(StartPlayback(&song));  // a start while playing stops first
    EXPECT_EQ(HeadlessAudioResets(), 2);
    EXPECT_TRUE(HeadlessAudioPlaying());
}

// A player thread takes the ring as a device does, a chunk at a time, never
// more than the blocks already written; what it played must be what the
// offline path (the caller refilling with MixBlock) produces.
TEST_F(Playback, PlayedBytesEqualTheOfflineRender) {
    const int32_t blocks = 260;
    OpenOn(&kHeadlessDevice);
    Song song = MarkedSong();
    marker.tempoChangeAtTick = 40;
    marker.newBpm = 77;
    ASSERT_TRUE(StartPlayback(&song));
    std::thread player([] {
        const uint64_t chunk = 512 * 4;
        uint64_t played = 0;
        for (int spins = 0; played < uint64_t(blocks) * kBlockBytes && spins < 200000; spins++) {
            uint64_t fresh = (kRingBlocks - 1 + HeadlessAudioCommits()) * uint64_t(kBlockBytes);
            if (played + chunk <= fresh) {
                HeadlessAudioAdvance(chunk);
                played += chunk;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    player.join();
    std::vector<uint8_t> played = HeadlessAudioCaptured();
    int32_t lead = SmallestRefillLead();
    StopPlayback(&song);
    ASSERT_GE(played.size(), size_t(blocks) * kBlockBytes);
    EXPECT_GE(lead, 1);
    EXPECT_LE(lead, 99);

    OpenOn(OfflineAudioDevice());
    Song offline = MarkedSong();
    marker.tempoChangeAtTick = 40;
    marker.newBpm = 77;
    ASSERT_TRUE(StartPlayback(&offline));
    std::vector<uint8_t> rendered;
    for (int32_t i = 0; i < blocks; i++) {
        const uint8_t* block = reinterpret_cast<const uint8_t*>(RingBuffer()) + size_t(WriteBlock()) * kBlockBytes;
        rendered.insert(rendered.end(), block, block + kBlockBytes);
        MixBlock();
    }
    StopPlayback(&offline);
    played.resize(rendered.size());
    EXPECT_TRUE(played == rendered);
}

// --------------------------------------------------------------------------
// Without a mixing thread (a platform without threads): the device's owner
// runs RefillStep from its own callbacks.

TEST_F(Playback, WithoutThreadOnlyRefillStepRefills) {
    UseMixingThread(false);
    OpenOn(&kHeadlessDevice);
    Song song = MarkedSong();
    EXPECT_FALSE(RefillStep());  // nothing plays yet
    const int32_t threads = ThreadCount();
    ASSERT_TRUE(StartPlayback(&song));
    EXPECT_EQ(ThreadCount(), threads);  // nobody mixes behind the owner's back
    HeadlessAudioAdvance(kBlockBytes);  // the device enters block 1
    EXPECT_EQ(HeadlessAudioCommits(), 0u);
    EXPECT_EQ(WriteBlock(), 0);
    HeadlessAudioAdvance(kBlockBytes - 1);  // the last byte of block 1
    ASSERT_TRUE(RefillStep());
    EXPECT_EQ(HeadlessAudioCommits(), 1u);  // block 0 only: block 1 still plays
    ASSERT_TRUE(RefillStep());
    EXPECT_EQ(HeadlessAudioCommits(), 1u);                // a second pass finds nothing new
    HeadlessAudioAdvance(1000000 - 2 * kBlockBytes + 1);  // block 63
    ASSERT_TRUE(RefillStep());
    EXPECT_EQ(HeadlessAudioCommits(), 63u);
    EXPECT_EQ(WriteBlock(), 63);
    for (int32_t frame = 0; frame < 63 * 444; frame++)
        ASSERT_EQ(RingLeft(frame), 10 * ((44400 + frame) / 441 + 1)) << "frame " << frame;
    EXPECT_EQ(SmallestRefillLead(), 101 - 563);
    EXPECT_TRUE(StopPlayback(&song));
    EXPECT_FALSE(RefillStep());  // stopped: nothing to refill
}

// An audio callback that takes a chunk and then refills, as the browser's
// does: what it played equals the offline render.
TEST_F(Playback, CallbackRefillsPlayTheOfflineRender) {
    struct ChunkCase {
        const char* name;
        uint64_t chunkBytes;
    };
    const ChunkCase cases[] = {{"smallerThanABlock", 256 * 4}, {"severalBlocks", 4096 * 4}, {"oddSize", 999 * 4}};
    const int32_t blocks = 230;
    for (const ChunkCase& item : cases) {
        UseMixingThread(false);
        OpenOn(&kHeadlessDevice);
        Song song = MarkedSong();
        marker.tempoChangeAtTick = 40;
        marker.newBpm = 77;
        ASSERT_TRUE(StartPlayback(&song));
        for (uint64_t played = 0; played < uint64_t(blocks) * kBlockBytes; played += item.chunkBytes) {
            HeadlessAudioAdvance(item.chunkBytes);
            RefillStep();
        }
        std::vector<uint8_t> played = HeadlessAudioCaptured();
        EXPECT_GE(SmallestRefillLead(), 90) << item.name;
        StopPlayback(&song);

        OpenOn(OfflineAudioDevice());
        Song offline = MarkedSong();
        marker.tempoChangeAtTick = 40;
        marker.newBpm = 77;
        ASSERT_TRUE(StartPlayback(&offline));
        std::vector<uint8_t> rendered;
        for (int32_t i = 0; i < blocks; i++) {
            const uint8_t* block = reinterpret_cast<const uint8_t*>(RingBuffer()) + size_t(WriteBlock()) * kBlockBytes;
            rendered.insert(rendered.end(), block, block + kBlockBytes);
            MixBlock();
        }
        StopPlayback(&offline);
        ASSERT_GE(played.size(), rendered.size()) << item.name;
        played.resize(rendered.size());
        EXPECT_TRUE(played == rendered) << item.name;
    }
}

}  // namespace
