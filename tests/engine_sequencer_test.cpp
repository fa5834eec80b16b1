// The tick routine: row and order advance, jumps, breaks, loops, delays,
// speed 0, the wrap to restartPosition and songs whose positions lead
// outside their patterns or order table.
#include <string>
#include <vector>

#include "tests/engine_test_support.h"

using namespace enginetest;

namespace {

// One command placed in a cell for a sequencing case.
struct Command {
    int32_t pattern;
    int32_t row;
    int32_t channel;
    uint8_t effect;
    uint8_t param;
};

struct SequenceCase {
    const char* name;
    std::vector<int32_t> patternRows;  // rows of each pattern (0: no cell storage)
    std::vector<uint8_t> orders;
    int16_t restartPosition;
    std::vector<Command> commands;
    std::vector<std::string> expected;  // "order:row" of each row start, in order
};

class SequenceTest : public EngineTest, public ::testing::WithParamInterface<SequenceCase> {};

// Plays rows at speed 1 and records where each row start was.
TEST_P(SequenceTest, RowStartsFollowTheOrderList) {
    const SequenceCase& c = GetParam();
    song.defaultSpeed = 1;
    for (int32_t rows : c.patternRows) AddPattern(rows, false);
    song.songLength = (int16_t)c.orders.size();
    for (size_t i = 0; i < c.orders.size(); i++) song.orderTable[i] = c.orders[i];
    song.restartPosition = c.restartPosition;
    for (const Command& command : c.commands) {
        Put(command.pattern, command.row, command.channel, 0, 0, 0, command.effect, command.param);
    }
    Start();
    std::vector<std::string> seen;
    while (seen.size() < c.expected.size()) {
        ASSERT_TRUE(Tick());  // speed 1: every tick is a row start
        seen.push_back(std::to_string(song.orderPosition) + ":" + std::to_string(song.row));
    }
    EXPECT_EQ(seen, c.expected);
}

const SequenceCase kSequenceCases[] = {
    {"WrapsToRestartPosition", {2, 2}, {0, 1}, 1, {}, {"0:0", "0:1", "1:0", "1:1", "1:0", "1:1"}},
    {"RestartBeyondSongLengthContinuesAtZero", {1, 1}, {0, 1}, 5, {}, {"0:0", "1:0", "0:0", "1:0"}},
    {"NegativeRestartContinuesAtZero", {1, 1}, {0, 1}, -3, {}, {"0:0", "1:0", "0:0"}},
    {"JumpThenBreakInLaterChannel", {8, 8, 8}, {0, 1, 2}, 0, {{0, 0, 0, 11, 2}, {0, 0, 1, 13, 0x03}}, {"0:0", "2:3"}},
    {"BreakThenJumpInLaterChannel", {8, 8, 8}, {0, 1, 2}, 0, {{0, 0, 0, 13, 0x03}, {0, 0, 1, 11, 2}}, {"0:0", "2:0"}},
    {"BreakAbove63GoesToRowZero", {2, 70}, {0, 1}, 0, {{0, 0, 0, 13, 0x64}}, {"0:0", "1:0", "1:1"}},
    {"BreakNibblesAboveNineAreTaken", {2, 32}, {0, 1}, 0, {{0, 0, 0, 13, 0x1F}}, {"0:0", "1:25", "1:26"}},
    {"JumpBeyondSongLengthGoesToZero", {2, 2}, {0, 1}, 1, {{0, 1, 0, 11, 9}}, {"0:0", "0:1", "0:0"}},
    {"BreakOnLastOrderGoesToZeroNotRestart", {1, 1, 1}, {0, 1, 2}, 1, {{2, 0, 0, 13, 0}}, {"0:0", "1:0", "2:0", "0:0"}},
    {"BreakToRowThePatternLacksSkipsIt", {2, 4, 2}, {0, 1, 2}, 0, {{0, 0, 0, 13, 0x10}}, {"0:0", "1:10", "2:0"}},
    {"PatternWithoutRowsStillAdvances", {2, 0}, {0, 1, 0}, 0, {}, {"0:0", "0:1", "1:0", "2:0", "2:1", "0:0"}},
    {"PatternLoopPlaysThreeTimes",
     {4},
     {0},
     0,
     {{0, 1, 0, 14, 0x60}, {0, 2, 0, 14, 0x62}},
     {"0:0", "0:1", "0:2", "0:1", "0:2", "0:1", "0:2", "0:3", "0:0"}},
    {"PatternLoopFromRowZero",
     {3},
     {0},
     0,
     {{0, 0, 0, 14, 0x60}, {0, 1, 0, 14, 0x61}},
     {"0:0", "0:1", "0:0", "0:1", "0:2"}},
    {"BreakOverridesLoopInEarlierChannel",
     {4, 4},
     {0, 1},
     0,
     {{0, 0, 0, 14, 0x60}, {0, 1, 0, 13, 0x02}, {0, 1, 1, 14, 0x62}},
     {"0:0", "0:1", "1:2"}},
    {"LoopStartBeyondNextPatternMovesOn",
     {8, 2},
     {0, 1},
     0,
     {{0, 5, 0, 14, 0x60}, {0, 6, 0, 13, 0}, {1, 1, 0, 14, 0x61}},
     {"0:0", "0:1", "0:2", "0:3", "0:4", "0:5", "0:6", "1:0", "1:1", "0:0"}},
};

INSTANTIATE_TEST_SUITE_P(Sequencer, SequenceTest, ::testing::ValuesIn(kSequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Ticks of each row start as long as the row lasts.
class RowLengthTest : public EngineTest {
protected:
    // Ticks until the next row start.
    int32_t RowLength() {
        int32_t ticks = 1;
        Tick();
        while (song.tick != 0) {
            Tick();
            ticks++;
        }
        return ticks;
    }
};

TEST_F(RowLengthTest, PatternDelayUsesTheSpeedInForceInChannelOrder) {
    song.channelCount = 2;
    int32_t p = AddPattern(4);
    Put(p, 0, 0, 0, 0, 0, 14, 0xE2);  // EE2 before F03: delay 2 x 6
    Put(p, 0, 1, 0, 0, 0, 15, 0x03);
    Put(p, 1, 0, 0, 0, 0, 15, 0x03);  // F03 before EE2: delay 2 x 3
    Put(p, 1, 1, 0, 0, 0, 14, 0xE2);
    Put(p, 2, 0, 0, 0, 0, 15, 0x06);
    Put(p, 2, 1, 0, 0, 0, 14, 0xE2);
    Start();
    EXPECT_EQ(RowLength(), 3 + 12);
    EXPECT_EQ(RowLength(), 3 + 6);
    EXPECT_EQ(RowLength(), 18);
    EXPECT_EQ(song.patternDelayTicks, 0);
    EXPECT_EQ(RowLength(), 6);
}

TEST_F(RowLengthTest, SpeedZeroMakesEveryTickARowStart) {
    int32_t p = AddPattern(8);
    int32_t instrument = AddInstrument();
    Put(p, 0, 0, kC4, (uint8_t)instrument, 0, 15, 0x00);  // F00
    Put(p, 1, 0, 0, 0, 0, 10, 0x0F);                      // A0F: only acts on later ticks
    Start();
    for (int32_t row = 0; row < 5; row++) {
        EXPECT_TRUE(Tick());
        EXPECT_EQ(song.row, row);
    }
    EXPECT_EQ(ChannelAt(0).volume, 64);  // the tick pass never ran
}

TEST_F(RowLengthTest, SpeedOneRowsGrowOnlyByPatternDelay) {
    song.defaultSpeed = 1;
    int32_t p = AddPattern(3);
    Put(p, 1, 0, 0, 0, 0, 14, 0xE3);
    Start();
    EXPECT_EQ(RowLength(), 1);
    EXPECT_EQ(RowLength(), 4);
    EXPECT_EQ(RowLength(), 1);
}

// E93 in an 18-tick row (EE2 at speed 6): the retrigger sees ticks up to 17.
TEST_F(RowLengthTest, EffectsSeeTicksBeyondTheSpeedDuringADelay) {
    int32_t p = AddPattern(2);
    int32_t instrument = AddInstrument();
    Put(p, 0, 0, kC4, (uint8_t)instrument, 0, 14, 0x93);
    Put(p, 0, 1, 0, 0, 0, 14, 0xE2);
    Start();
    std::vector<int32_t> triggerTicks;
    Tick();
    while (song.tick != 0) {
        int32_t tick = song.tick;
        Tick();
        if (ChannelAt(0).updateFlags & kUpdateTrigger) triggerTicks.push_back(tick);
    }
    EXPECT_EQ(triggerTicks, (std::vector<int32_t>{3, 6, 9, 12, 15}));
}

TEST_F(EngineTest, PatternLoopCounterCountsWhenABreakWins) {
    int32_t p = AddPattern(4);
    AddPattern(4);
    Put(p, 1, 0, 0, 0, 0, 14, 0x62);
    Put(p, 1, 1, 0, 0, 0, 13, 0x00);
    song.defaultSpeed = 1;
    Start();
    Ticks(2);
    EXPECT_EQ(ChannelAt(0).loopCounter, 2);
    EXPECT_EQ(song.nextOrder, 1);
    EXPECT_EQ(song.nextRow, 0);
}

// A break to a row the next pattern lacks plays nothing on that row (neither
// its first row nor anything else), then the song moves on.
TEST_F(EngineTest, RowBeyondThePatternPlaysNothing) {
    int32_t instrument = AddInstrument();
    int32_t first = AddPattern(1);
    int32_t shorter = AddPattern(2);
    int32_t after = AddPattern(1);
    Put(first, 0, 0, 0, 0, 0, 13, 0x10);
    Put(shorter, 0, 0, kC4, (uint8_t)instrument);
    Put(after, 0, 1, kC4, (uint8_t)instrument);
    Start();
    Ticks(6);
    for (int32_t tick = 0; tick < 6; tick++) {
        Tick();
        EXPECT_EQ(song.row, 10);
        EXPECT_EQ(VoiceAt(0).sample, nullptr);
        EXPECT_EQ(ChannelAt(0).updateFlags, 0);
    }
    Tick();
    EXPECT_EQ(song.orderPosition, 2);
    EXPECT_EQ(VoiceAt(1).sample, &SampleOf(instrument));
    EXPECT_EQ(VoiceAt(0).sample, nullptr);
}

// A song with no played orders stays silent at order 0 without reading beyond the table.
TEST_F(EngineTest, SongLengthZeroPlaysNothing) {
    AddPattern(2, false);
    int32_t instrument = AddInstrument();
    Put(0, 0, 0, kC4, (uint8_t)instrument);
    song.songLength = 0;
    song.restartPosition = 0;
    Start();
    Ticks(30);
    EXPECT_EQ(song.orderPosition, 0);
    EXPECT_EQ(VoiceAt(0).sample, nullptr);
}

// An order naming a pattern the Song does not hold is passed over like a pattern without rows.
TEST_F(EngineTest, MissingPatternNumberIsPassedOver) {
    AddPattern(1);
    song.orderTable[song.songLength++] = 200;
    AddPattern(1);
    song.defaultSpeed = 1;
    Start();
    std::vector<int32_t> orders;
    for (int32_t i = 0; i < 4; i++) {
        Tick();
        orders.push_back(song.orderPosition);
    }
    EXPECT_EQ(orders, (std::vector<int32_t>{0, 1, 2, 0}));
}

// songLength above the 256 order entries: order 255 is followed by the restart, never by 256.
TEST_F(EngineTest, SongLengthAboveTheOrderTableWrapsAt256) {
    AddPattern(1);
    song.songLength = 300;
    song.restartPosition = 3;
    song.defaultSpeed = 1;
    Start();
    Ticks(256);
    EXPECT_EQ(song.orderPosition, 255);
    Tick();
    EXPECT_EQ(song.orderPosition, 3);
}

// More than 32 channels: the first 32 play, the cells of the others are never touched.
TEST_F(EngineTest, OnlyTheFirst32ChannelsPlay) {
    song.channelCount = 40;
    int32_t p = AddPattern(1);
    int32_t instrument = AddInstrument();
    for (int32_t c = 0; c < 40; c++) Put(p, 0, c, kC4, (uint8_t)instrument);
    Start();
    Tick();
    for (int32_t c = 0; c < 32; c++) EXPECT_EQ(VoiceAt(c).sample, &SampleOf(instrument)) << c;
    for (int32_t v = 32; v < kVoiceCount; v++) EXPECT_EQ(VoiceAt(v).sample, nullptr) << v;
}

TEST_F(EngineTest, ResetChannelsLinksVoicesAndClearsState) {
    song.channelCount = 3;
    ChannelAt(1).volume = 99;
    ChannelAt(1).loopCounter = 4;
    Start();
    for (int32_t c = 0; c < 3; c++) EXPECT_EQ(VoiceIndexOf(c), c);
    EXPECT_EQ(ChannelAt(1).volume, 0);
    EXPECT_EQ(ChannelAt(1).loopCounter, 0);
}

}  // namespace
