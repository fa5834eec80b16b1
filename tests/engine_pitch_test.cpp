// Notes, periods, frequencies and steps in both tables, the waveforms, and
// the modulators that move pitch and volume from tick to tick. The extreme
// periods here also run under UndefinedBehaviorSanitizer.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine_test_support.h"

using namespace enginetest;

namespace {

// Supplies the suffix of a parameterized test's name. GoogleTest accepts just ASCII letters,
// digits and underscores here and needs each name unique within its suite, so a new table row must
// follow that.
std::string RowName(const char* name) {
    return std::string(name);
}

// --- Periods ---------------------------------------------------------------

struct PeriodCase {
    const char* name;
    bool linear;
    // Index into the period table, narrowed to uint8_t for NotePeriod, so rows must stay within 0
    // to 255.
    int32_t note;
    // Narrowed to int8_t, so -128 to 127; 128 units make one semitone.
    int32_t finetune;
    int32_t period;
};

class PeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodTest, NoteAndFinetuneGiveThePeriod) {
    const PeriodCase& c = GetParam();
    Song song = {};
    // Bit 0 of the flags selects the linear table; with it clear the Amiga table applies.
    song.flags = c.linear ? 1 : 0;
    EXPECT_EQ(NotePeriod(&song, (uint8_t)c.note, (int8_t)c.finetune), c.period);
    if (!c.linear) {
        // AmigaPeriod gets the values without narrowing, so both ways to an Amiga period must
        // agree on the same row.
        EXPECT_EQ(AmigaPeriod(c.note, c.finetune), c.period);
    }
}

// Linear periods are 7680 - 64 x note - finetune / 2, the half cut toward zero: -3 gives 4608 + 1
// = 4609, where a right shift would give 4610. Amiga periods interpolate toward the neighbour on
// the finetune's side: +64 at note 48 gives 1712 - (97 x 64) / 128 = 1712 - 48 = 1664, while -64
// uses the wider gap up to 1813, 1712 + 50 = 1762. High linear notes go negative, and Amiga note
// 255 reaches 0, so callers must cope with both.
const PeriodCase kPeriodCases[] = {
    {"LinearMiddleC", true, 48, 0, 4608},
    {"LinearFinetuneMinus3", true, 48, -3, 4609},
    {"LinearFinetunePlus3", true, 48, 3, 4607},
    {"LinearLowest", true, 0, 0, 7680},
    {"LinearNote95", true, 95, 0, 1600},
    {"LinearNote255", true, 255, 0, 7680 - 64 * 255},
    {"AmigaMiddleC", false, 48, 0, 1712},
    {"AmigaNote49", false, 49, 0, 1615},
    {"AmigaNote47", false, 47, 0, 1813},
    {"AmigaNote60", false, 60, 0, 856},
    {"AmigaFinetune64", false, 48, 64, 1664},
    {"AmigaFinetuneMinus64", false, 48, -64, 1762},
    {"AmigaFinetune127", false, 48, 127, 1616},
    {"AmigaFinetuneMinus128", false, 48, -128, 1813},
    // Note 0 has no lower neighbour: P(0) 27392, P(1) 25854, 27392 - 1538 x -64 / 128.
    {"AmigaNoteZeroNegativeFinetuneUsesUpperDistance", false, 0, -64, 28161},
    {"AmigaNote255", false, 255, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Periods, PeriodTest, ::testing::ValuesIn(kPeriodCases),
                         [](const auto& info) { return RowName(info.param.name); });

// --- Frequencies and steps ---------------------------------------------------

struct FrequencyCase {
    const char* name;
    bool linear;
    int32_t period;
    // Its sign depends on the table: linear subtracts it from the period, Amiga adds it. The
    // modulators have to produce offsets to match.
    int32_t periodOffset;
    int64_t frequency;
};

class FrequencyTest : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(FrequencyTest, PeriodGivesTheFrequency) {
    const FrequencyCase& c = GetParam();
    Song song = {};
    song.flags = c.linear ? 1 : 0;
    EXPECT_EQ(VoiceFrequency(&song, c.period, c.periodOffset, kTestRate), c.frequency);
}

// The largest frequency whose step still fits below 2^31 points per frame: one more would make the
// quotient by the rate exactly 2^31. The casts keep the product in 64 bits, where int would
// overflow.
constexpr int64_t kHighest = (int64_t)kTestRate * ((int64_t)1 << 31) - 1;

// Linear pitch doubles every 768 period units: 4608 gives 8363 Hz and 4608 - 768 = 3840 gives
// 16726. Amiga pitch is 14317056 / period, rounded down: 14317056 / 1712 gives 8362. Results below
// 100, such as 14317056 / 200000 = 71, are raised to 100, and so are negative Amiga sums. The
// INT32_MIN and INT32_MAX rows need period and offset combined in 64 bits, since neither their sum
// nor their difference fits in int32.
const FrequencyCase kFrequencyCases[] = {
    {"Linear4608", true, 4608, 0, 8363},
    {"Linear3840", true, 3840, 0, 16726},
    {"LinearOffsetRaisesPitch", true, 4608, 768, 16726},
    {"LinearNote255", true, 7680 - 64 * 222, 0, 193774682},
    {"LinearLowestPeriodIsBounded", true, INT32_MIN, 0, kHighest},
    {"LinearLowestPeriodWithOffsetIsBounded", true, INT32_MIN, INT32_MAX, kHighest},
    {"LinearHighestPeriodIsRaisedTo100", true, INT32_MAX, INT32_MIN, 100},
    {"Amiga1712", false, 1712, 0, 8362},
    {"Amiga856", false, 856, 0, 16725},
    {"AmigaPeriodOne", false, 1, 0, 14317056},
    {"AmigaNegativeIsRaisedTo100", false, -1712, 0, 100},
    {"AmigaSumOverflowsNot", false, INT32_MAX, INT32_MAX, 100},
    {"AmigaMostNegative", false, INT32_MIN, INT32_MIN, 100},
    {"AmigaBelow100", false, 200000, 0, 100},
};

INSTANTIATE_TEST_SUITE_P(Frequencies, FrequencyTest, ::testing::ValuesIn(kFrequencyCases),
                         [](const auto& info) { return RowName(info.param.name); });

struct StepCase {
    const char* name;
    int64_t frequency;
    uint32_t stepInt;
    uint32_t stepFrac;
};

class StepTest : public ::testing::TestWithParam<StepCase> {};

// The step is frequency x 2^32 / rate, split into a whole part and a 32-bit fraction of a sample
// point.
TEST_P(StepTest, FrequencyGivesThe32_32Step) {
    const StepCase& c = GetParam();
    VoiceStep step = StepForFrequency(c.frequency, kTestRate);
    EXPECT_EQ(step.stepInt, c.stepInt);
    EXPECT_EQ(step.stepFrac, c.stepFrac);
}

// 44100 / 22050 is exactly 2, so the fraction is 0. The highest frequency divides into 2^31 - 1
// whole points with remainder 22049, which becomes the fraction 22049 / 22050.
const StepCase kStepCases[] = {
    {"TwiceTheRate", 44100, 2, 0},
    {"MiddleC", 8363, 0, (uint32_t)((8363ull << 32) / 22050)},
    {"Floor", 100, 0, (uint32_t)((100ull << 32) / 22050)},
    {"Highest", kHighest, 0x7FFFFFFF, (uint32_t)((22049ull << 32) / 22050)},
};

INSTANTIATE_TEST_SUITE_P(Steps, StepTest, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return RowName(info.param.name); });

// --- Slides at the ends of the int32 range ------------------------------------

struct ExtremeSlideCase {
    const char* name;
    bool linear;
    int32_t period;
    uint8_t effect;
    uint8_t param;
    // Expected after the whole row, so it covers fine slides made at the row start as well as
    // slides made on the later ticks.
    int32_t periodAfterRow;
};

// EngineTest already brings in GoogleTest's Test base, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class ExtremeSlideTest : public EngineTest, public ::testing::WithParamInterface<ExtremeSlideCase> {};

// Slides without a limit stop at the end of the int32 range, and the voice
// still gets a valid step (above 0, below 2^31 points per frame).
TEST_P(ExtremeSlideTest, PeriodStopsAtTheInt32Range) {
    const ExtremeSlideCase& c = GetParam();
    song.flags = c.linear ? 1 : 0;
    int32_t p = AddPattern(1);
    Put(p, 0, 0, 0, 0, 0, c.effect, c.param);
    Start();
    // Must come after Start, which resets the channels. The cell has no note, so nothing but the
    // slide changes this period.
    ChannelAt(0).period = c.period;
    // Six ticks are one row at the fixture's speed.
    Ticks(6);
    EXPECT_EQ(ChannelAt(0).period, c.periodAfterRow);
    const Voice& voice = VoiceAt(0);
    // Both parts at 0 would leave the voice stuck on one sample point.
    EXPECT_TRUE(voice.stepInt > 0 || voice.stepFrac > 0);
    EXPECT_LT(voice.stepInt, 0x80000000u);
}

// The starting periods lie closer to the end of the range than the slide reaches, so an unchecked
// addition would overflow: 10 from the end against a fine slide of at least 15. Effect 1 instead
// has a floor of 56, which also lifts a period already under it: -5000 becomes 56 rather than
// moving further down.
const ExtremeSlideCase kExtremeSlideCases[] = {
    {"FinePortaUpLinear", true, INT32_MIN + 10, 14, 0x1F, INT32_MIN},
    {"FinePortaUpAmiga", false, INT32_MIN + 10, 14, 0x1F, INT32_MIN},
    {"ExtraFineUpLinear", true, INT32_MIN + 3, 33, 0x1F, INT32_MIN},
    {"FinePortaDownAmiga", false, INT32_MAX - 10, 14, 0x2F, INT32_MAX},
    {"ExtraFineDownLinear", true, INT32_MAX - 3, 33, 0x2F, INT32_MAX},
    {"PortaDownAmiga", false, INT32_MAX - 1000, 2, 0xFF, INT32_MAX},
    {"PortaUpStopsAt56", true, 300, 1, 0xFF, 56},
    {"PortaUpFromBelow56RisesTo56", false, -5000, 1, 0x01, 56},
};

INSTANTIATE_TEST_SUITE_P(Extremes, ExtremeSlideTest, ::testing::ValuesIn(kExtremeSlideCases),
                         [](const auto& info) { return RowName(info.param.name); });

// A zero Amiga period skips the frequency update: the voice keeps its step.
TEST_F(EngineTest, ZeroAmigaPeriodKeepsTheStep) {
    song.flags = 0;
    int32_t p = AddPattern(1);
    Start();
    // Marker values that differ from the step of the 100 Hz floor, whose whole part is 0, so an
    // update forced by period 0 would show.
    VoiceAt(0).stepInt = 3;
    VoiceAt(0).stepFrac = 7;
    ChannelAt(0).period = 0;
    // Placing the cell after Start still works, because the row is read when its first tick runs.
    Put(p, 0, 0, 0, 0);
    Tick();
    EXPECT_EQ(VoiceAt(0).stepInt, 3u);
    EXPECT_EQ(VoiceAt(0).stepFrac, 7u);
    EXPECT_EQ(ChannelAt(0).updateFlags & kUpdateFrequency, 0);
}

// A note's period reaches the voice as the 32.32 step at 22050 Hz.
TEST_F(EngineTest, NoteReachesTheVoiceAsItsStep) {
    int32_t p = AddPattern(1);
    int32_t instrument = AddInstrument();
    Put(p, 0, 0, kC4, (uint8_t)instrument);
    Start();
    Tick();
    // Holds for the linear table, which the fixture selects by default; the Amiga table would give
    // 1712 here.
    EXPECT_EQ(ChannelAt(0).period, 4608);
    EXPECT_EQ(VoiceAt(0).stepInt, 0u);
    EXPECT_EQ(VoiceAt(0).stepFrac, (uint32_t)((8363ull << 32) / 22050));
}

// --- Waveforms -----------------------------------------------------------------

struct WaveformCase {
    const char* name;
    int32_t waveform;
    // Matters for waveform 3 alone in this table: vibrato treats it as a square, tremolo as a
    // sine.
    bool tremolo;
    // Signed phase from -32 to 31; negative values are the second half of the cycle.
    int32_t phase;
    int32_t value;
};

class WaveformTest : public ::testing::TestWithParam<WaveformCase> {};

TEST_P(WaveformTest, PhaseGivesTheValue) {
    const WaveformCase& c = GetParam();
    EXPECT_EQ(WaveformValue(c.phase, c.waveform, c.tremolo), c.value);
}

// The values are magnitudes from 0 to 255, with no sign even for a negative phase; Vibrato and
// Tremolo apply the direction themselves. The ramp is phase x 8 in the first half, so 31 gives
// 248, and 255 - (phase + 32) x 8 in the second, so -32 gives 255 and -1 gives 7.
const WaveformCase kWaveformCases[] = {
    {"Sine0", 0, false, 0, 0},
    {"Sine1", 0, false, 1, 25},
    {"Sine4", 0, false, 4, 97},
    {"Sine8", 0, false, 8, 181},
    {"Sine15", 0, false, 15, 254},
    {"Sine16", 0, false, 16, 255},
    {"Sine17", 0, false, 17, 254},
    {"SineMinus16", 0, false, -16, 255},
    {"SineMinus32", 0, false, -32, 0},
    {"Ramp0", 1, false, 0, 0},
    {"Ramp31", 1, false, 31, 248},
    {"RampMinus32", 1, false, -32, 255},
    {"RampMinus1", 1, false, -1, 7},
    {"Square", 2, false, -7, 255},
    {"VibratoThreeIsSquare", 3, false, 1, 255},
    {"TremoloThreeIsSine", 3, true, 1, 25},
};

INSTANTIATE_TEST_SUITE_P(Waveforms, WaveformTest, ::testing::ValuesIn(kWaveformCases),
                         [](const auto& info) { return RowName(info.param.name); });

struct AutoVibratoValueCase {
    const char* name;
    uint8_t type;
    // Runs from 0 to 255 per cycle, unlike the signed 64-step phase of the channel waveforms.
    int32_t position;
    int32_t value;
};

class AutoVibratoValueTest : public ::testing::TestWithParam<AutoVibratoValueCase> {};

TEST_P(AutoVibratoValueTest, PhaseGivesTheValue) {
    const AutoVibratoValueCase& c = GetParam();
    EXPECT_EQ(AutoVibratoValue(c.type, c.position), c.value);
}

// These values carry their own sign. The two ramps are not mirror images: at 127 they give -64 and
// 63, yet both give 64 at 128. Ramp up jumps one position later, at 129, where (129 - 256) / 2 is
// rounded down to -64. Types outside 1 to 3 fall back to the sine.
const AutoVibratoValueCase kAutoVibratoValueCases[] = {
    {"Sine32", 0, 32, 45},
    {"Sine64", 0, 64, 63},
    {"Sine128", 0, 128, 0},
    {"Sine192", 0, 192, -63},
    {"SquareLow", 1, 0, 64},
    {"SquareHigh", 1, 128, -64},
    {"RampDown1", 2, 1, -1},
    {"RampDown3", 2, 3, -2},
    {"RampDown127", 2, 127, -64},
    {"RampDown128", 2, 128, 64},
    {"RampDown129", 2, 129, 63},
    {"RampDown255", 2, 255, 0},
    {"RampUp0", 3, 0, 0},
    {"RampUp2", 3, 2, 1},
    {"RampUp127", 3, 127, 63},
    {"RampUp128", 3, 128, 64},
    {"RampUp129", 3, 129, -64},
    {"RampUp255", 3, 255, -1},
    {"TypeAbove3IsSine", 4, 32, 45},
    {"Type255IsSine", 255, 192, -63},
};

INSTANTIATE_TEST_SUITE_P(AutoVibratoValues, AutoVibratoValueTest, ::testing::ValuesIn(kAutoVibratoValueCases),
                         [](const auto& info) { return RowName(info.param.name); });

// --- Modulators on a channel ------------------------------------------------------

struct VibratoCase {
    const char* name;
    uint8_t waveformControl;
    int8_t position;
    uint8_t depth;
    int32_t periodOffset;
};

class VibratoTest : public ::testing::TestWithParam<VibratoCase> {};

TEST_P(VibratoTest, PhaseAndDepthGiveTheOffset) {
    const VibratoCase& c = GetParam();
    Channel channel = {};
    channel.periodOffset = 1234;  // set, not added to
    channel.waveformControl = c.waveformControl;
    channel.vibratoPosition = c.position;
    channel.vibratoDepth = c.depth;
    Vibrato(&channel);
    EXPECT_EQ(channel.periodOffset, c.periodOffset);
    EXPECT_EQ(channel.vibratoPosition, c.position);  // the phase stays
    // Required even when the new offset is 0, or the voice would stay at the previous tick's bent
    // pitch.
    EXPECT_TRUE(channel.updateFlags & kUpdateFrequency);
}

// The size is (value x depth) >> 5 with the low two bits cleared, negated when the phase is 0 or
// above. Square at depth 15: 3825 >> 5 = 119, cleared to 116; at depth 1: 255 >> 5 = 7, cleared to
// 4.
const VibratoCase kVibratoCases[] = {
    {"DepthZero", 2, 5, 0, 0},
    {"SineAtZero", 0, 0, 15, 0},
    {"SineAtMinus32", 0, -32, 15, 0},
    {"SquarePositiveHalf", 2, 3, 15, -116},
    {"SquareNegativeHalf", 2, -3, 15, 116},
    {"DepthOneClearsLowBits", 2, 0, 1, -4},
    {"SinePeak", 0, 16, 8, -60},  // (255 x 8) >> 5 = 63, cleared to 60
};

INSTANTIATE_TEST_SUITE_P(Vibrato, VibratoTest, ::testing::ValuesIn(kVibratoCases),
                         [](const auto& info) { return RowName(info.param.name); });

// Vibrato leaves the phase alone, so advancing it is a separate call. A sum above 31 has 64 taken
// off: 28 + 8 = 36 becomes -28. One subtraction is enough even for 31 + 15 = 46, which becomes
// -18.
TEST(ModulatorTest, PhaseStepFoldsIntoMinus32To31) {
    Channel channel = {};
    channel.vibratoPosition = 28;
    channel.vibratoSpeed = 8;
    VibratoPhaseStep(&channel);
    EXPECT_EQ(channel.vibratoPosition, 36 - 64);
    channel.vibratoPosition = 31;
    channel.vibratoSpeed = 15;
    VibratoPhaseStep(&channel);
    EXPECT_EQ(channel.vibratoPosition, 46 - 64);
}

struct TremoloCase {
    const char* name;
    int32_t volume;
    int8_t position;
    int32_t volumeOffset;
};

class TremoloTest : public ::testing::TestWithParam<TremoloCase> {};

// Depth 15 on the square: d = (255 x 15) >> 6 = 59.
TEST_P(TremoloTest, SquareDepth15) {
    const TremoloCase& c = GetParam();
    Channel channel = {};
    // The high nibble picks the tremolo waveform, 2 being the square; the low nibble belongs to
    // vibrato.
    channel.waveformControl = 0x20;
    channel.volume = c.volume;
    channel.tremoloPosition = c.position;
    channel.tremoloDepth = 15;
    channel.tremoloSpeed = 4;
    Tremolo(&channel);
    EXPECT_EQ(channel.volumeOffset, c.volumeOffset);
    // Unlike Vibrato, Tremolo moves its own phase, folded the same way: 30 + 4 = 34 becomes -30.
    EXPECT_EQ(channel.tremoloPosition, (int8_t)(c.position + 4 > 31 ? c.position + 4 - 64 : c.position + 4));
    EXPECT_TRUE(channel.updateFlags & kUpdateVolume);
}

// The phase's first half adds 59 and the second subtracts it, then volume plus offset is held
// within 0 to 64 and the offset is what remains: 60 + 59 is cut to 64, leaving 4, and 20 - 59 is
// cut to 0, leaving -20. A volume already at 100 is therefore pulled down even in the rising half:
// 64 - 100 = -36.
const TremoloCase kTremoloCases[] = {
    {"PositiveHalfLimitedTo64", 60, 5, 4},    {"NegativeHalf", 60, -5, -59},
    {"NegativeHalfStopsAtZero", 20, -5, -20}, {"PositiveHalfFull", 5, 0, 59},
    {"LoudChannelPulledTo64", 100, 30, -36},  {"LoudChannelNegative", 100, -1, -59},
};

INSTANTIATE_TEST_SUITE_P(Tremolo, TremoloTest, ::testing::ValuesIn(kTremoloCases),
                         [](const auto& info) { return RowName(info.param.name); });

TEST(ModulatorTest, TremorCyclesOnAndOffTicks) {
    Channel channel = {};
    channel.volume = 40;
    channel.tremorOnTicks = 2;
    channel.tremorOffTicks = 3;
    std::vector<int32_t> offsets;
    for (int32_t i = 0; i < 7; i++) {
        // Cleared before each call so that an entry shows what that call did, not a mute left from
        // the tick before.
        channel.volumeOffset = 0;
        Tremor(&channel);
        offsets.push_back(channel.volumeOffset);
    }
    // Two audible ticks, three muted by an offset of minus the volume, then the five-tick cycle
    // starts again.
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 0, -40, -40, -40, 0, 0}));
}

// Each call moves by speed x 4: 1000 + 8 = 1008. The next step would reach 1016, past the target,
// so it lands on 1010 instead. Downward, 255 x 4 = 1020 far exceeds the distance of 110 and stops
// at 900.
TEST(ModulatorTest, TonePortamentoMovesTowardTheTargetAndStops) {
    Channel channel = {};
    channel.period = 1000;
    channel.portaTarget = 1010;
    channel.portaSpeed = 2;
    TonePortamento(&channel);
    EXPECT_EQ(channel.period, 1008);
    TonePortamento(&channel);
    EXPECT_EQ(channel.period, 1010);
    channel.updateFlags = 0;
    TonePortamento(&channel);  // target reached: only the frequency bit
    EXPECT_EQ(channel.period, 1010);
    // Compared for equality, so any additional update bit fails the test.
    EXPECT_EQ(channel.updateFlags, kUpdateFrequency);
    channel.portaTarget = 900;
    channel.portaSpeed = 0;
    TonePortamento(&channel);  // speed 0 never moves
    EXPECT_EQ(channel.period, 1010);
    channel.portaSpeed = 255;
    TonePortamento(&channel);
    EXPECT_EQ(channel.period, 900);
}

struct ArpeggioCase {
    const char* name;
    bool linear;
    int32_t tick;
    int32_t periodOffset;  // starting from 77: tick 3 (k = 0) leaves it
};

class ArpeggioTest : public ::testing::TestWithParam<ArpeggioCase> {};

// 0xC7 on note index 48: +12 semitones on k = 1, +7 on k = 2.
TEST_P(ArpeggioTest, TickPicksTheSemitones) {
    const ArpeggioCase& c = GetParam();
    Song song = {};
    song.flags = c.linear ? 1 : 0;
    song.tick = c.tick;
    // With sample and channel zeroed there is no finetune, so the Amiga base period is exactly
    // 1712.
    Sample sample = {};
    Channel channel = {};
    channel.playedNote = 48;
    channel.periodOffset = 77;
    Arpeggio(&channel, &song, &sample, 0xC7);
    EXPECT_EQ(channel.periodOffset, c.periodOffset);
    EXPECT_TRUE(channel.updateFlags & kUpdateFrequency);
}

// k is tick mod 3, so tick 7 acts like tick 1 even beyond the speed. Linear offsets are semitones
// x 64, 12 x 64 = 768, and positive because the frequency code subtracts them. Amiga offsets are
// the target period minus the base, 856 - 1712 = -856, because there they are added.
const ArpeggioCase kArpeggioCases[] = {
    {"LinearX", true, 1, 768},        {"LinearY", true, 2, 448},
    {"LinearBase", true, 3, 77},      {"LinearBeyondTheSpeed", true, 7, 768},
    {"AmigaX", false, 4, 856 - 1712}, {"AmigaY", false, 5, AmigaPeriod(55, 0) - 1712},
    {"AmigaBase", false, 6, 77},
};

INSTANTIATE_TEST_SUITE_P(Arpeggio, ArpeggioTest, ::testing::ValuesIn(kArpeggioCases),
                         [](const auto& info) { return RowName(info.param.name); });

// The depth grows by a quarter per call while the sweep counter climbs from 0 to 4: 64 x 64 / 64
// scaled by 0/4, 1/4 and so on gives 0, 16, 32, 48, 64. The counter then stops at 4 while the
// phase keeps advancing, one per call.
TEST(ModulatorTest, AutoVibratoSweepGrowsTheDepth) {
    Instrument instrument = {};
    instrument.vibratoType = 1;  // +64 while the phase is below 128
    instrument.vibratoDepth = 64;
    instrument.vibratoSweep = 4;
    instrument.vibratoRate = 1;
    Channel channel = {};
    std::vector<int32_t> offsets;
    for (int32_t i = 0; i < 6; i++) {
        channel.periodOffset = 0;
        AutoVibrato(&channel, &instrument);
        offsets.push_back(channel.periodOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 16, 32, 48, 64, 64}));
    EXPECT_EQ(channel.autoVibratoSweep, 4);
    EXPECT_EQ(channel.autoVibratoPosition, 6);
}

// The sweep is 0 here, which means full depth from the first call, 64 x 9 / 64 = 9, and must not
// be used as a divisor.
TEST(ModulatorTest, AutoVibratoRateZeroHoldsThePhase) {
    Instrument instrument = {};
    instrument.vibratoType = 1;
    instrument.vibratoDepth = 9;
    Channel channel = {};
    for (int32_t i = 0; i < 3; i++) {
        channel.periodOffset = 0;
        channel.updateFlags = 0;
        AutoVibrato(&channel, &instrument);
        EXPECT_EQ(channel.periodOffset, 9);
        EXPECT_EQ(channel.updateFlags, kUpdateFrequency);
    }
    EXPECT_EQ(channel.autoVibratoPosition, 0);
}

// 200 + 200 = 400 wraps to 144. Depth is 0, so the phase advances even when the vibrato cannot be
// heard.
TEST(ModulatorTest, AutoVibratoPhaseWrapsAt256) {
    Instrument instrument = {};
    instrument.vibratoRate = 200;
    Channel channel = {};
    AutoVibrato(&channel, &instrument);
    EXPECT_EQ(channel.autoVibratoPosition, 200);
    AutoVibrato(&channel, &instrument);
    EXPECT_EQ(channel.autoVibratoPosition, 144);
}

}  // namespace
