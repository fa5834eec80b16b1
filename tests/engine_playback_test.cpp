// The engine inside the whole player: a tiny XM written with xmwrite, read by
// the loader, started with StartPlayback on an offline device, which primes
// the ring through MixBlock -> XmTick. Checks that the Song's callbacks reach
// the engine and that panning reaches the right output side.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"
#include "module/song.h"
#include "module/song_internal.h"
#include "stream/stream.h"
#include "xmwrite/xm_writer.h"

namespace {

bool OfflineOpen(void*, int32_t) {
    return true;
}
void OfflinePlay(void*, const int16_t*, uint32_t) {}
void OfflineNothing(void*) {}
// No position: no mixing thread; StartPlayback only primes the ring.
const AudioDevice kOfflineDevice = {.open = OfflineOpen,
                                    .play = OfflinePlay,
                                    .position = nullptr,
                                    .reset = OfflineNothing,
                                    .close = OfflineNothing,
                                    .raiseThreadPriority = nullptr,
                                    .commit = nullptr,
                                    .user = nullptr};

// Two channels; channel 0 plays a looping square wave with panning xx (8xx) on row 0.
std::vector<uint8_t> TinyModule(uint8_t panning) {
    XmModule module;
    module.channelCount = 2;
    module.orders = {0};
    XmPattern pattern;
    pattern.rowCount = 5;
    pattern.cells.resize(10);
    pattern.cells[0] = XmCell{XmNote("C-4"), 1, 0, 8, panning};
    module.patterns.push_back(pattern);
    XmInstrument instrument;
    XmSample sample;
    for (int i = 0; i < 64; i++) sample.points.push_back(i < 32 ? 100 : -100);
    sample.loopBits = 1;
    sample.loopStart = 0;
    sample.loopLength = 64;
    instrument.samples.push_back(sample);
    module.instruments.push_back(instrument);
    return WriteXm(module);
}

struct SideCase {
    const char* name;
    uint8_t panning;
    bool leftSounds;
    bool rightSounds;
};

class PlaybackSideTest : public ::testing::TestWithParam<SideCase> {};

TEST_P(PlaybackSideTest, PanningPicksTheOutputSide) {
    const SideCase& c = GetParam();
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    UseAudioDevice(&kOfflineDevice);
    ASSERT_TRUE(OpenOutput(22050));
    std::vector<uint8_t> bytes = TinyModule(c.panning);
    MemoryAttach(bytes.data(), (int32_t)bytes.size());
    Stream* stream = StreamOpen("tiny");
    ASSERT_NE(stream, nullptr);
    Song* song = new Song{};
    ASSERT_TRUE(LoadXm(song, stream)) << LoadXmFailure();
    StreamClose(stream);
    UseEngine(song, DefaultEngine());
    ASSERT_TRUE(StartPlayback(song));

    const int16_t* ring = RingBuffer();
    int64_t left = 0;
    int64_t right = 0;
    for (int32_t frame = 0; frame < RingFrames(); frame++) {
        left += ring[2 * frame] < 0 ? -ring[2 * frame] : ring[2 * frame];
        right += ring[2 * frame + 1] < 0 ? -ring[2 * frame + 1] : ring[2 * frame + 1];
    }
    EXPECT_EQ(left > 0, c.leftSounds);
    EXPECT_EQ(right > 0, c.rightSounds);
    // Priming ran one tick per samplesPerTick frames of the ring, rounded up,
    // at speed 6 over the 5 rows of the only pattern.
    const int32_t ticks = (RingFrames() + song->samplesPerTick - 1) / song->samplesPerTick;
    EXPECT_EQ(song->tick, ticks % 6);
    EXPECT_EQ(song->row, (ticks - 1) / 6 % 5);
    EXPECT_EQ(ChannelTable()[0].voice->sample, &song->instruments[0].samples[0][0]);

    StopPlayback(song);
    ReleaseSong(song);
}

const SideCase kSideCases[] = {
    {"PanningZeroIsLeft", 0x00, true, false},
    {"Panning255IsRight", 0xFF, false, true},
    {"CentreIsBoth", 0x80, true, true},
};

INSTANTIATE_TEST_SUITE_P(Playback, PlaybackSideTest, ::testing::ValuesIn(kSideCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
