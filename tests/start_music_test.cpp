// StartMusic over the headless back end: an XM resource starts playback on the
// audio device at 22050 Hz; a resource that is no XM module, a missing one, or
// no audio device make it return false with nothing playing and nothing kept.
#include <gtest/gtest.h>

#include <vector>

#include "mixer/mixer.h"
#include "music/music.h"
#include "platform/headless/headless.h"
#include "stream/stream.h"
#include "xmwrite/xm_writer.h"

namespace {

std::vector<uint8_t> Tune() {
    XmModule module;
    module.channelCount = 2;
    module.speed = 4;
    module.bpm = 125;
    module.orders = {0};
    XmInstrument instrument;
    XmSample sample;
    for (int i = 0; i < 32; i++) sample.points.push_back(int16_t(i < 16 ? 100 : -100));
    sample.loopBits = 1;
    sample.loopLength = 32;
    instrument.samples.push_back(sample);
    module.instruments.push_back(instrument);
    XmPattern pattern;
    pattern.rowCount = 16;
    pattern.cells.resize(32);
    pattern.cells[0].note = XmNote("C-4");
    pattern.cells[0].instrument = 1;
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

INSTANTIATE_TEST_SUITE_P(Cases, StartMusicFails,
                         testing::Values(FailureCase{"notAnXmModule", 107, false},
                                         FailureCase{"missingResource", 999, false},
                                         FailureCase{"noAudioDevice", 102, true}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
