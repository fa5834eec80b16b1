// Effect and volume-column commands, notes, instruments and key-off, played
// through XmTick over a tiny in-memory Song and checked tick by tick.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine_test_support.h"

using namespace enginetest;

namespace {

// What a trace reads after each tick.
enum class Quantity { Volume, Panning, Period, PeriodOffset, FinalVolume, FinalPanning, GlobalVolume };

// Places one cell in the test pattern. Row and channel both count from zero, so {0, 1, ...} is the
// second channel of the first row.
struct PlacedCell {
    int32_t row;
    int32_t channel;
    NoteCell cell;
};

// One table entry: the cells to place, the sample's defaults, and the quantity to read after the
// six ticks of one row. Rows before the traced one play in full first, which is how effect memory
// and carried-over volumes get set up.
struct TraceCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // just letters, digits and underscores.
    const char* name;
    std::vector<PlacedCell> cells;  // instrument 1 is the test sample
    uint8_t sampleVolume;
    int32_t samplePanning;
    // Counts from zero and must stay below 4, the number of rows the test adds to its pattern.
    int32_t tracedRow;
    Quantity quantity;
    // Must hold exactly six values, because the test compares the whole vector, length included.
    std::vector<int32_t> expected;  // after ticks 0..5 of the traced row (speed 6)
};

// Joins the engine fixture to a table entry. Read turns the entry's Quantity into a number, so one
// test body serves the channel fields, the voice's final values and the song's global volume
// alike.
class TraceTest : public EngineTest, public ::testing::WithParamInterface<TraceCase> {
protected:
    // Looks at channel 0 in all cases. Cells on channel 1 matter just through what they do to the
    // song's shared global volume.
    int32_t Read(Quantity quantity) {
        const Channel& channel = ChannelAt(0);
        // The voice is dereferenced before the switch, even for quantities that don't need it, so
        // channel 0 must already have one when this runs. The pointer is fetched anew on each call
        // because a retrigger moves the channel to another voice.
        const Voice& voice = *channel.voice;
        switch (quantity) {
            case Quantity::Volume:
                return channel.volume;
            case Quantity::Panning:
                return channel.panning;
            case Quantity::Period:
                return channel.period;
            case Quantity::PeriodOffset:
                return channel.periodOffset;
            case Quantity::FinalVolume:
                return voice.finalVolume;
            case Quantity::FinalPanning:
                return voice.finalPanning;
            case Quantity::GlobalVolume:
                return song.globalVolume;
        }
        // Each enumerator returns inside the switch. This line gives the function a result for a
        // value outside the enum; a new enumerator needs its own case or it would trace as 0.
        return 0;
    }
};

TEST_P(TraceTest, ChannelFollowsTheCommands) {
    const TraceCase& c = GetParam();
    SampleSpec spec;
    spec.volume = c.sampleVolume;
    spec.panning = c.samplePanning;
    // The returned number is dropped because the table's cells name instrument 1 directly. This
    // must therefore stay the first instrument added.
    AddInstrument(spec);
    int32_t p = AddPattern(4);
    for (const PlacedCell& placed : c.cells) Cell(p, placed.row, placed.channel) = placed.cell;
    Start();
    // Skips the rows before the traced one at six ticks each: row 1 means 6 ticks, row 0 means
    // none. A cell that changes the speed in an earlier row would break this count.
    Ticks(6 * c.tracedRow);
    std::vector<int32_t> seen;
    for (int32_t tick = 0; tick < 6; tick++) {
        // The read comes after the tick, so the first value already includes what tick 0 of the
        // row did.
        Tick();
        seen.push_back(Read(c.quantity));
    }
    // Comparing the full vectors makes a failure print all six ticks, which shows where the trace
    // departs.
    EXPECT_EQ(seen, c.expected);
}

// Two semitones above C4 at 64 period units each: 4608 - 2 x 64 = 4480.
constexpr uint8_t kD4 = kC4 + 2;  // period 4480

// Cells read note, instrument, volume column, effect, parameter. Effects are numbered 0..9 and
// then by letter, so 10 is A, 14 is E, 16 is G and 33 is X. Axy slides skip tick 0, while
// volume-column slides 6x and 7x also run on it: from 64, A0F gives 64, 49, 34 and 6F gives 49,
// 34, 19. Porta parameters count four period units each, so 102 moves 4608 to 4600, whereas X13
// moves it by just 3. Arpeggio 47 offsets by 4 x 64 = 256 and 7 x 64 = 448.
const TraceCase kTraceCases[] = {
    {"A0FLowers75StoppingAtZero",
     {{0, 0, {kC4, 1, 0, 10, 0x0F}}},
     64,
     128,
     0,
     Quantity::Volume,
     {64, 49, 34, 19, 4, 0}},
    {"VolumeColumn6FSlidesOnEveryTick",
     {{0, 0, {kC4, 1, 0x6F, 0, 0}}},
     64,
     128,
     0,
     Quantity::Volume,
     {49, 34, 19, 4, 0, 0}},
    {"VolumeColumn7xStopsAt64", {{0, 0, {kC4, 1, 0x75, 0, 0}}}, 50, 128, 0, Quantity::Volume, {55, 60, 64, 64, 64, 64}},
    {"VolumeColumnFineSlidesOnlyOnTickZero",
     {{0, 0, {kC4, 1, 0x84, 0, 0}}},
     50,
     128,
     0,
     Quantity::Volume,
     {46, 46, 46, 46, 46, 46}},
    {"A00RepeatsTheLastSlide",
     {{0, 0, {kC4, 1, 0, 10, 0x01}}, {1, 0, {0, 0, 0, 10, 0x00}}},
     64,
     128,
     1,
     Quantity::Volume,
     {59, 58, 57, 56, 55, 54}},
    {"FiveXYWithZeroContinuesTheSlide",
     {{0, 0, {kC4, 1, 0, 10, 0x02}}, {1, 0, {0, 0, 0, 5, 0x00}}},
     64,
     128,
     1,
     Quantity::Volume,
     {54, 52, 50, 48, 46, 44}},
    {"SixXYWithZeroContinuesTheSlide",
     {{0, 0, {kC4, 1, 0, 10, 0x02}}, {1, 0, {0, 0, 0, 6, 0x00}}},
     64,
     128,
     1,
     Quantity::Volume,
     {54, 52, 50, 48, 46, 44}},
    {"SlideUpWinsOverDown", {{0, 0, {kC4, 1, 0, 10, 0x3F}}}, 50, 128, 0, Quantity::Volume, {50, 53, 56, 59, 62, 64}},
    {"C7FThenSlideUpLimitsTo64",
     {{0, 0, {kC4, 1, 0, 12, 0x7F}}, {1, 0, {0, 0, 0, 10, 0x10}}},
     64,
     128,
     1,
     Quantity::Volume,
     {127, 64, 64, 64, 64, 64}},
    // A slide holds only the side it goes to: down from 127 stays above 64,
    // and an upward slide by 0 still brings it back to 64.
    {"C7FThenSlideDownKeepsAbove64",
     {{0, 0, {kC4, 1, 0, 12, 0x7F}}, {1, 0, {0, 0, 0, 10, 0x01}}},
     64,
     128,
     1,
     Quantity::Volume,
     {127, 126, 125, 124, 123, 122}},
    {"C7FThenVolumeColumn61SlidesFrom127",
     {{0, 0, {kC4, 1, 0, 12, 0x7F}}, {1, 0, {0, 0, 0x61, 0, 0}}},
     64,
     128,
     1,
     Quantity::Volume,
     {126, 125, 124, 123, 122, 121}},
    {"C7FThenVolumeColumn70LimitsTo64",
     {{0, 0, {kC4, 1, 0, 12, 0x7F}}, {1, 0, {0, 0, 0x70, 0, 0}}},
     64,
     128,
     1,
     Quantity::Volume,
     {64, 64, 64, 64, 64, 64}},
    {"C7FThenFineVolumeDownE1KeepsAbove64",
     {{0, 0, {kC4, 1, 0, 12, 0x7F}}, {1, 0, {0, 0, 0, 14, 0xB1}}},
     64,
     128,
     1,
     Quantity::Volume,
     {126, 126, 126, 126, 126, 126}},
    {"CxxOverridesTheVolumeColumn",
     {{0, 0, {kC4, 1, 0x30, 12, 0x10}}},
     64,
     128,
     0,
     Quantity::Volume,
     {16, 16, 16, 16, 16, 16}},
    {"VolumeColumnOverridesTheSampleVolume",
     {{0, 0, {kC4, 1, 0x20, 0, 0}}},
     64,
     128,
     0,
     Quantity::Volume,
     {16, 16, 16, 16, 16, 16}},
    {"FineVolumeMemoryIsShared",
     {{0, 0, {kC4, 1, 0, 14, 0xA4}}, {1, 0, {0, 0, 0, 14, 0xB0}}},
     40,
     128,
     1,
     Quantity::Volume,
     {40, 40, 40, 40, 40, 40}},
    {"NoteCutOnTick3", {{0, 0, {kC4, 1, 0, 14, 0xC3}}}, 64, 128, 0, Quantity::Volume, {64, 64, 64, 0, 0, 0}},
    {"NoteCutZeroDoesNothing", {{0, 0, {kC4, 1, 0, 14, 0xC0}}}, 64, 128, 0, Quantity::Volume, {64, 64, 64, 64, 64, 64}},
    {"TremoloVolumeCarriesIntoTheNextRow",
     {{0, 0, {kC4, 1, 0, 7, 0x4F}}, {1, 0, {0, 0, 0, 0, 0}}},
     40,
     128,
     1,
     Quantity::Volume,
     {64, 64, 64, 64, 64, 64}},
    {"TremoloOnBothRowsStartsFromTheVolumeBefore",
     {{0, 0, {kC4, 1, 0, 7, 0x4F}}, {1, 0, {0, 0, 0, 7, 0}}},
     40,
     128,
     1,
     Quantity::Volume,
     {40, 40, 40, 40, 40, 40}},
    {"TremorZeroIsSilentOnEveryTick",
     {{0, 0, {kC4, 1, 0, 29, 0x00}}},
     64,
     128,
     0,
     Quantity::FinalVolume,
     {0, 0, 0, 0, 0, 0}},
    {"TremorOneOneAlternates",
     {{0, 0, {kC4, 1, 0, 29, 0x11}}},
     64,
     128,
     0,
     Quantity::FinalVolume,
     {127, 127, 0, 0, 127, 127}},
    {"KeyOffWithoutEnvelopeSilencesAtOnce",
     {{0, 0, {kC4, 1, 0, 0, 0}}, {1, 0, {kKeyOff, 0, 0, 0, 0}}},
     64,
     128,
     1,
     Quantity::FinalVolume,
     {0, 0, 0, 0, 0, 0}},
    {"K00ReleasesLikeAKeyOffNote",
     {{0, 0, {kC4, 1, 0, 0, 0}}, {1, 0, {0, 0, 0, 20, 0x00}}},
     64,
     128,
     1,
     Quantity::FinalVolume,
     {0, 0, 0, 0, 0, 0}},
    {"KeyOffWithInstrumentResetsThenReleases",
     {{0, 0, {kC4, 1, 0, 0, 0}}, {1, 0, {kKeyOff, 1, 0, 0, 0}}},
     64,
     128,
     1,
     Quantity::FinalVolume,
     {0, 0, 0, 0, 0, 0}},
    {"VolumeColumnPanningSlideHasNoLimit",
     {{0, 0, {kC4, 1, 0xD8, 0, 0}}},
     64,
     10,
     0,
     Quantity::Panning,
     {2, -6, -14, -22, -30, -38}},
    {"OnlyTheFinalPanningIsLimited",
     {{0, 0, {kC4, 1, 0xD8, 0, 0}}},
     64,
     10,
     0,
     Quantity::FinalPanning,
     {2, 0, 0, 0, 0, 0}},
    {"VolumeColumnPanningSlideRight",
     {{0, 0, {kC4, 1, 0xE8, 0, 0}}},
     64,
     240,
     0,
     Quantity::Panning,
     {248, 256, 264, 272, 280, 288}},
    {"VolumeColumnSetPanning", {{0, 0, {kC4, 1, 0xC3, 0, 0}}}, 64, 128, 0, Quantity::Panning, {48, 48, 48, 48, 48, 48}},
    {"SetPanning8xx", {{0, 0, {kC4, 1, 0, 8, 0x40}}}, 64, 128, 0, Quantity::FinalPanning, {64, 64, 64, 64, 64, 64}},
    {"SetPanningE8x", {{0, 0, {kC4, 1, 0, 14, 0x8F}}}, 64, 128, 0, Quantity::Panning, {240, 240, 240, 240, 240, 240}},
    {"PanningSlideRight",
     {{0, 0, {kC4, 1, 0, 25, 0x20}}},
     64,
     250,
     0,
     Quantity::Panning,
     {250, 252, 254, 255, 255, 255}},
    {"PanningSlideLeft", {{0, 0, {kC4, 1, 0, 25, 0x07}}}, 64, 20, 0, Quantity::Panning, {20, 13, 6, 0, 0, 0}},
    {"GlobalVolumeG41Stores64",
     {{0, 0, {kC4, 1, 0, 16, 0x41}}},
     64,
     128,
     0,
     Quantity::GlobalVolume,
     {64, 64, 64, 64, 64, 64}},
    {"GlobalVolumeSlideDown",
     {{0, 0, {kC4, 1, 0, 16, 0x20}}, {0, 1, {0, 0, 0, 17, 0x02}}},
     64,
     128,
     0,
     Quantity::GlobalVolume,
     {32, 30, 28, 26, 24, 22}},
    {"TwoChannelsSlideTheGlobalVolumeTwice",
     {{0, 0, {kC4, 1, 0, 17, 0x02}}, {0, 1, {0, 0, 0, 17, 0x00}}},
     64,
     128,
     0,
     Quantity::GlobalVolume,
     {64, 60, 56, 52, 48, 44}},
    {"PortaUp", {{0, 0, {kC4, 1, 0, 1, 0x02}}}, 64, 128, 0, Quantity::Period, {4608, 4600, 4592, 4584, 4576, 4568}},
    {"PortaDownFromMemory",
     {{0, 0, {kC4, 1, 0, 2, 0x03}}, {1, 0, {0, 0, 0, 2, 0x00}}},
     64,
     128,
     1,
     Quantity::Period,
     {4668, 4680, 4692, 4704, 4716, 4728}},
    {"FinePortaUp",
     {{0, 0, {kC4, 1, 0, 14, 0x12}}},
     64,
     128,
     0,
     Quantity::Period,
     {4600, 4600, 4600, 4600, 4600, 4600}},
    {"FinePortaDown",
     {{0, 0, {kC4, 1, 0, 14, 0x22}}},
     64,
     128,
     0,
     Quantity::Period,
     {4616, 4616, 4616, 4616, 4616, 4616}},
    {"ExtraFineUp",
     {{0, 0, {kC4, 1, 0, 33, 0x13}}},
     64,
     128,
     0,
     Quantity::Period,
     {4605, 4605, 4605, 4605, 4605, 4605}},
    {"ExtraFineDownFromMemory",
     {{0, 0, {kC4, 1, 0, 33, 0x23}}, {1, 0, {0, 0, 0, 33, 0x20}}},
     64,
     128,
     1,
     Quantity::Period,
     {4614, 4614, 4614, 4614, 4614, 4614}},
    {"ExtraFineOtherXDoesNothing",
     {{0, 0, {kC4, 1, 0, 33, 0x33}}},
     64,
     128,
     0,
     Quantity::Period,
     {4608, 4608, 4608, 4608, 4608, 4608}},
    {"TonePortamentoSlidesToTheNewNote",
     {{0, 0, {kC4, 1, 0, 0, 0}}, {1, 0, {kD4, 0, 0, 3, 0x08}}},
     64,
     128,
     1,
     Quantity::Period,
     {4608, 4576, 4544, 4512, 4480, 4480}},
    {"VolumeColumnTonePortamentoJumpsToANewNote",
     {{0, 0, {kC4, 1, 0, 0, 0}}, {1, 0, {kD4, 0, 0xF1, 0, 0}}},
     64,
     128,
     1,
     Quantity::Period,
     {4480, 4480, 4480, 4480, 4480, 4480}},
    {"VolumeColumnAndEffectPortamentoSlideTwice",
     {{0, 0, {kC4, 1, 0, 0, 0}}, {1, 0, {kD4, 0, 0xF1, 3, 0x04}}},
     64,
     128,
     1,
     Quantity::Period,
     {4608, 4576, 4544, 4512, 4480, 4480}},
    {"VibratoSine", {{0, 0, {kC4, 1, 0, 4, 0x8F}}}, 64, 128, 0, Quantity::PeriodOffset, {0, 0, -84, -116, -84, 0}},
    {"VolumeColumnVibrato",
     {{0, 0, {kC4, 1, 0xA8, 0, 0}}, {1, 0, {0, 0, 0xBF, 0, 0}}},
     64,
     128,
     1,
     Quantity::PeriodOffset,
     {0, 0, -84, -116, -84, 0}},
    {"VibratoReplacesTheVolumeColumnVibrato",
     {{0, 0, {kC4, 1, 0xA8, 0, 0}}, {1, 0, {0, 0, 0xBF, 4, 0x00}}},
     64,
     128,
     1,
     Quantity::PeriodOffset,
     {0, -84, -84, 84, 84, -84}},
    {"PortaResetsTheVolumeColumnVibrato",
     {{0, 0, {kC4, 1, 0xA8, 0, 0}}, {1, 0, {0, 0, 0xBF, 1, 0x00}}},
     64,
     128,
     1,
     Quantity::PeriodOffset,
     {0, 0, 0, 0, 0, 0}},
    {"ArpeggioLinear", {{0, 0, {kC4, 1, 0, 0, 0x47}}}, 64, 128, 0, Quantity::PeriodOffset, {0, 256, 448, 0, 256, 448}},
    {"UnknownEffectDoesNothing",
     {{0, 0, {kC4, 1, 0, 18, 0xFF}}},
     50,
     128,
     0,
     Quantity::Volume,
     {50, 50, 50, 50, 50, 50}},
};

// Creates one test per table entry and names it after the entry, so a failure can be found and
// rerun by name instead of by index.
INSTANTIATE_TEST_SUITE_P(Effects, TraceTest, ::testing::ValuesIn(kTraceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Multi-retrigger -------------------------------------------------------------

struct RetriggerCase {
    const char* name;
    // The high nibble of the Rxy parameter. It has to fit in 0..15, as the test shifts it left by
    // four into a single byte.
    uint8_t change;
    int32_t volume;  // from 32 after the first retrigger (tick 1)
};

// Adds nothing to EngineTest but the parameter type, which a parameterised test needs a fixture of
// its own for.
class RetriggerTest : public EngineTest, public ::testing::WithParamInterface<RetriggerCase> {};

TEST_P(RetriggerTest, VolumeChangesOnEachRetrigger) {
    const RetriggerCase& c = GetParam();
    // A start volume of 32 leaves room on both sides: doubling reaches 64 exactly and subtracting
    // 16 stays above zero, so no case here depends on clamping.
    int32_t instrument = AddInstrument(SampleSpec{.volume = 32});
    int32_t p = AddPattern(1);
    // The low nibble 1 asks for a retrigger every tick. Change 6, for example, gives the parameter
    // 0x61.
    Put(p, 0, 0, kC4, (uint8_t)instrument, 0, 27, (uint8_t)((c.change << 4) | 1));
    Start();
    // Tick 0 starts the note and tick 1 retriggers it once. A further tick would apply the volume
    // change a second time.
    Ticks(2);
    EXPECT_EQ(ChannelAt(0).volume, c.volume);
    EXPECT_TRUE(ChannelAt(0).updateFlags & kUpdateTrigger);
    // The volume flag follows the change nibble and not the result: change 8 leaves the volume at
    // 32 and still raises it, while change 0 does not.
    EXPECT_EQ((ChannelAt(0).updateFlags & kUpdateVolume) != 0, c.change != 0);
    EXPECT_EQ(VoiceIndexOf(0), 32);  // retriggered onto the partner
}

// One entry for each of the sixteen change values. Fractions are cut down: change 6 takes two
// thirds of 32, which is 21.33, and stores 21.
const RetriggerCase kRetriggerCases[] = {
    {"None", 0, 32},      {"Minus1", 1, 31},  {"Minus2", 2, 30},       {"Minus4", 3, 28},
    {"Minus8", 4, 24},    {"Minus16", 5, 16}, {"TwoThirds", 6, 21},    {"Half", 7, 16},
    {"LimitOnly", 8, 32}, {"Plus1", 9, 33},   {"Plus2", 10, 34},       {"Plus4", 11, 36},
    {"Plus8", 12, 40},    {"Plus16", 13, 48}, {"ThreeHalves", 14, 48}, {"Double", 15, 64},
};

INSTANTIATE_TEST_SUITE_P(Effects, RetriggerTest, ::testing::ValuesIn(kRetriggerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, RetriggerLimitsAndRemembersItsParameter) {
    int32_t instrument = AddInstrument(SampleSpec{.volume = 60});
    int32_t p = AddPattern(2);
    Put(p, 0, 0, kC4, (uint8_t)instrument, 0, 27, 0xD2);  // +16 every 2 ticks
    Put(p, 1, 0, 0, 0, 0, 27, 0x00);                      // R00 uses the last one
    Start();
    std::vector<int32_t> volumes;
    // Twelve ticks cover both rows, so the second half of the list shows R00 at work.
    for (int32_t tick = 0; tick < 12; tick++) {
        Tick();
        volumes.push_back(ChannelAt(0).volume);
    }
    // The first retrigger falls on tick 2, where 60 + 16 = 76 is held at 64. Later retriggers add
    // again and stay at the limit.
    EXPECT_EQ(volumes, (std::vector<int32_t>{60, 60, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64}));
    // 0xD2 splits into interval 2 and change 13. Both are read after the R00 row, so they also
    // show that zero nibbles did not overwrite the stored ones.
    EXPECT_EQ(ChannelAt(0).retrigInterval, 2);
    EXPECT_EQ(ChannelAt(0).retrigVolumeChange, 13);
}

// --- Note delay ---------------------------------------------------------------------

class NoteDelayTest : public EngineTest {
protected:
    void SetUp() override {
        // Overriding SetUp replaces the base version, so this call has to stay, and stay first:
        // the helpers below build on what the base fixture sets up.
        EngineTest::SetUp();
        // The two instruments differ in volume and panning, so the values read later tell which
        // one is sounding.
        first = AddInstrument(SampleSpec{.volume = 20, .panning = 30});
        second = AddInstrument(SampleSpec{.volume = 50, .panning = 200});
        pattern = AddPattern(2);
        // Row 0 is the same for all the delay tests. Each test fills row 1 and then calls Start
        // itself.
        Put(pattern, 0, 0, kC4, (uint8_t)first);
    }
    // Instrument numbers as pattern cells use them, counted from one. Subtract one to compare with
    // a channel's instrumentIndex.
    int32_t first = 0;
    int32_t second = 0;
    int32_t pattern = 0;
};

// ED3 with a new note: ticks 0..2 keep the old note, volume and panning; tick 3 starts the new one.
TEST_F(NoteDelayTest, NewNoteStartsOnTheDelayTick) {
    // Volume column 0x30 means 0x30 - 0x10 = 32, chosen apart from the new sample's 50 so the
    // final volume shows which of the two was applied last.
    Put(pattern, 1, 0, kD4, (uint8_t)second, 0x30, 14, 0xD3);
    Start();
    Ticks(6);
    for (int32_t tick = 0; tick < 3; tick++) {
        Tick();
        // The streamed tick number tells which pass of the loop failed.
        EXPECT_EQ(VoiceIndexOf(0), 0) << tick;
        EXPECT_EQ(VoiceAt(0).sample, &SampleOf(first)) << tick;
        EXPECT_EQ(ChannelAt(0).period, 4608) << tick;
        EXPECT_EQ(VoiceAt(0).finalPanning, 30) << tick;
    }
    Tick();
    // A new note does not reuse voice 0 but goes to the channel's partner voice, 32 places further
    // on.
    EXPECT_EQ(VoiceIndexOf(0), 32);
    EXPECT_EQ(VoiceAt(32).sample, &SampleOf(second));
    EXPECT_EQ(ChannelAt(0).period, 4480);
    EXPECT_EQ(ChannelAt(0).volume, 32);  // the volume column again, after the sample default
    // The cell carries no panning command, so 200 can only come from the second instrument's
    // sample.
    EXPECT_EQ(VoiceAt(32).finalPanning, 200);
    // One tick later the trigger, volume and panning flags must be clear again, or the delayed
    // note would be started twice.
    Tick();
    EXPECT_EQ(ChannelAt(0).updateFlags & (kUpdateTrigger | kUpdateVolume | kUpdatePanning), 0);
}

TEST_F(NoteDelayTest, ZeroDelayNeverStarts) {
    Put(pattern, 1, 0, kD4, (uint8_t)second, 0, 14, 0xD0);
    Start();
    // Both rows play to their end, so a start on any tick of the delay row would be noticed.
    Ticks(12);
    EXPECT_EQ(VoiceIndexOf(0), 0);
    EXPECT_EQ(VoiceAt(0).sample, &SampleOf(first));
    EXPECT_EQ(ChannelAt(0).period, 4608);
    // The partner voice has never been given a sample, which rules out a note that started there
    // and was then replaced.
    EXPECT_EQ(VoiceAt(32).sample, nullptr);
}

TEST_F(NoteDelayTest, DelayOnAKeyOffRowRetriggersThePreviousNote) {
    Put(pattern, 1, 0, kKeyOff, 0, 0, 14, 0xD2);
    Start();
    // Plays row 0 and ticks 0 and 1 of row 1, stopping just before the delay tick so the key-off
    // can be seen in force.
    Ticks(6 + 2);
    EXPECT_EQ(ChannelAt(0).keyOff, 1);
    Tick();
    // The delayed retrigger undoes the release, although the row holds a key-off and no note.
    EXPECT_EQ(ChannelAt(0).keyOff, 0);
    EXPECT_EQ(VoiceIndexOf(0), 32);
    EXPECT_EQ(VoiceAt(32).sample, &SampleOf(first));
    // The product comes to 39.84 and is cut down to 39.
    EXPECT_EQ(VoiceAt(32).finalVolume, 39);  // volume 20 restored: 20 x 64 x 65536 x 64 x 255 / 2^35
}

// --- Notes, instruments and key-off ----------------------------------------------------

// Notes 97..254 index no note map: they are no note at all.
TEST_F(EngineTest, NoteValuesBeyond96AreNoNote) {
    int32_t instrument = AddInstrument();
    int32_t p = AddPattern(3);
    Put(p, 0, 0, kC4, (uint8_t)instrument);
    Put(p, 1, 0, 98, 0);
    Put(p, 2, 0, 254, 0);
    Start();
    Ticks(6);
    // Each pass checks the first tick of a row, where a note would act, then plays the other five
    // to reach the next row.
    for (int32_t row = 1; row < 3; row++) {
        Tick();
        // Channels store notes from zero and cells from one, so C4 is kept as kC4 - 1 = 48.
        EXPECT_EQ(ChannelAt(0).mapNote, kC4 - 1);
        EXPECT_EQ(ChannelAt(0).playedNote, kC4 - 1);
        EXPECT_EQ(ChannelAt(0).period, 4608);
        EXPECT_EQ(ChannelAt(0).keyOff, 0);
        EXPECT_EQ(ChannelAt(0).updateFlags & kUpdateTrigger, 0);
        EXPECT_EQ(VoiceIndexOf(0), 0);
        Ticks(5);
    }
}

TEST_F(EngineTest, InstrumentWithoutNoteResetsWithoutRetrigger) {
    int32_t instrument = AddInstrument(SampleSpec{.volume = 48, .panning = 90});
    int32_t p = AddPattern(2);
    // C05 moves the volume away from the sample's default. Without it, the 48 expected in row 1
    // would prove nothing about the reset.
    Put(p, 0, 0, kC4, (uint8_t)instrument, 0, 12, 0x05);
    Put(p, 1, 0, 0, (uint8_t)instrument, 0, 8, 0x00);
    Start();
    Ticks(6);
    // A marker position: a restart of the sample would lose it, so finding 500 again shows that
    // the voice simply played on.
    VoiceAt(0).positionInt = 500;
    Tick();
    EXPECT_EQ(ChannelAt(0).volume, 48);
    EXPECT_EQ(VoiceIndexOf(0), 0);
    EXPECT_EQ(VoiceAt(0).positionInt, 500u);
    EXPECT_EQ(ChannelAt(0).panning, 0);  // 800 after the reset
}

TEST_F(EngineTest, NoteWithoutInstrumentKeepsVolumeAndPanning) {
    int32_t instrument = AddInstrument();
    int32_t p = AddPattern(2);
    // Volume column 0x25 gives 0x25 - 0x10 = 21, a volume set by the cell that a reset to the
    // sample's default would replace.
    Put(p, 0, 0, kC4, (uint8_t)instrument, 0x25);
    Put(p, 1, 0, kD4, 0);
    Start();
    // Six ticks for row 0 and one more for the first tick of row 1.
    Ticks(7);
    EXPECT_EQ(ChannelAt(0).volume, 21);
    EXPECT_EQ(VoiceIndexOf(0), 32);
    EXPECT_EQ(ChannelAt(0).period, 4480);
}

// Relative note and finetune of the sample shape the period; the played note wraps at 256.
TEST_F(EngineTest, SampleRelativeNoteAndFinetuneShapeThePeriod) {
    int32_t up = AddInstrument(SampleSpec{.finetune = -3, .relativeNote = 12});
    // Cell note 1 is stored as 0, and 0 - 128 wraps to 128 in eight bits.
    int32_t wrap = AddInstrument(SampleSpec{.relativeNote = -128});
    int32_t p = AddPattern(2);
    Put(p, 0, 0, kC4, (uint8_t)up);
    Put(p, 1, 0, 1, (uint8_t)wrap);
    Start();
    Tick();
    EXPECT_EQ(ChannelAt(0).playedNote, 60);
    // 7680 - 3840 + 1 = 3841. The 1 is half of finetune -3, cut toward zero and subtracted.
    EXPECT_EQ(ChannelAt(0).period, 7680 - 64 * 60 + 1);
    Ticks(6);
    EXPECT_EQ(ChannelAt(0).playedNote, 128);
    // 7680 - 8192 = -512: the wrapped note gives a negative period, which is stored as it is.
    EXPECT_EQ(ChannelAt(0).period, 7680 - 64 * 128);
}

TEST_F(EngineTest, TonePortamentoRowKeepsTheInstrument) {
    int32_t first = AddInstrument(SampleSpec{.volume = 20});
    int32_t second = AddInstrument(SampleSpec{.volume = 50});
    int32_t p = AddPattern(2);
    Put(p, 0, 0, kC4, (uint8_t)first);
    // Names the second instrument together with a tone portamento. The checks below show that its
    // number is ignored while its note still becomes the slide's target.
    Put(p, 1, 0, kD4, (uint8_t)second, 0, 3, 0x10);
    Start();
    Ticks(7);
    EXPECT_EQ(ChannelAt(0).instrumentIndex, first - 1);
    EXPECT_EQ(ChannelAt(0).volume, 20);  // reset from the old instrument's sample
    // The target is set on the row's first tick, before the period has begun to slide towards it.
    EXPECT_EQ(ChannelAt(0).portaTarget, 4480);
    EXPECT_EQ(VoiceIndexOf(0), 0);  // no trigger
}

// An instrument number beyond the Song's plays the empty Sample, which the mixer ends at once.
TEST_F(EngineTest, UnknownInstrumentPlaysTheEmptySample) {
    AddInstrument();
    int32_t p = AddPattern(1);
    // The song holds one instrument, so 9 points past the end.
    Put(p, 0, 0, kC4, 9);
    Start();
    Tick();
    EXPECT_EQ(VoiceAt(0).sample, EmptySample());
    EXPECT_EQ(VoiceAt(0).positionInt, 0u);
    EXPECT_EQ(ChannelAt(0).volume, 0);
}

TEST_F(EngineTest, KeyOffWithEnvelopePassesTheSustainAndFades) {
    int32_t instrument = AddInstrument();
    Instrument& entry = InstrumentNumber(instrument);
    entry.volumeEnvelope[0] = {0, 64};
    entry.volumeEnvelope[1] = {1, 64};
    // Between the points at tick 1 and tick 5 the envelope falls from 64 to 0, which is 16 per
    // tick once the sustain is released.
    entry.volumeEnvelope[2] = {5, 0};
    entry.volumePointCount = 3;
    entry.volumeSustainPoint = 1;
    entry.volumeEnvelopeFlags = kEnvelopeOn | kEnvelopeSustain;
    // Taken from the 65536 fadeout volume on each tick after the key-off.
    entry.fadeout = 1024;
    int32_t p = AddPattern(2);
    Put(p, 0, 0, kC4, (uint8_t)instrument);
    Put(p, 1, 0, kKeyOff, 0);
    Start();
    Ticks(6);
    EXPECT_EQ(ChannelAt(0).volEnv.output, 64);
    EXPECT_EQ(ChannelAt(0).volEnv.tick, 1);  // held at the sustain point
    // On the key-off tick the fadeout already drops once, while the envelope still gives the
    // sustain value 64. It moves on from the next tick: 64 - 16 = 48.
    Tick();
    EXPECT_EQ(ChannelAt(0).fadeoutVolume, 65536 - 1024);
    EXPECT_EQ(ChannelAt(0).volEnv.output, 64);
    Tick();
    EXPECT_EQ(ChannelAt(0).volEnv.output, 48);
    EXPECT_EQ(ChannelAt(0).fadeoutVolume, 65536 - 2048);
}

TEST_F(EngineTest, EnvelopePositionLxxOnlyWithTheEnvelopeOn) {
    int32_t with = AddInstrument();
    Instrument& entry = InstrumentNumber(with);
    entry.volumeEnvelope[0] = {0, 64};
    // The line falls 8 per tick, so position 4 reads 64 - 4 x 8 = 32 and the tick after it reads
    // 24.
    entry.volumeEnvelope[1] = {8, 0};
    entry.volumePointCount = 2;
    entry.volumeEnvelopeFlags = kEnvelopeOn;
    int32_t without = AddInstrument();
    // The same points as the first instrument, but the envelope flag is left unset, so the two
    // rows differ just in that.
    InstrumentNumber(without).volumeEnvelope[0] = {0, 64};
    InstrumentNumber(without).volumeEnvelope[1] = {8, 0};
    InstrumentNumber(without).volumePointCount = 2;
    int32_t p = AddPattern(2);
    Put(p, 0, 0, kC4, (uint8_t)with, 0, 21, 4);
    Put(p, 1, 0, kC4, (uint8_t)without, 0, 21, 4);
    Start();
    Tick();
    EXPECT_EQ(ChannelAt(0).volEnv.output, 32);
    Tick();
    EXPECT_EQ(ChannelAt(0).volEnv.output, 24);
    Ticks(5);
    // Had L04 moved this envelope, the output would be 32 as in row 0.
    EXPECT_EQ(ChannelAt(0).volEnv.output, 64);
}

// E5y changes the Sample itself; the shared empty Sample stays all zero.
TEST_F(EngineTest, SetFinetuneWritesTheSampleButNeverTheEmptySample) {
    int32_t instrument = AddInstrument();
    int32_t p = AddPattern(2);
    // E57 stores 7 in the sample. The note's period was worked out earlier in the same tick, so it
    // still reflects the old finetune.
    Put(p, 0, 0, kC4, (uint8_t)instrument, 0, 14, 0x57);
    // Instrument 9 does not exist, so this row aims the same command at the empty sample.
    Put(p, 1, 0, kC4, 9, 0, 14, 0x57);
    Start();
    Tick();
    EXPECT_EQ(SampleOf(instrument).finetune, 7);
    EXPECT_EQ(ChannelAt(0).period, 4608);  // not recomputed
    Ticks(6);
    // The empty sample is shared, so a write here would change what every later unknown instrument
    // plays.
    EXPECT_EQ(EmptySample()->finetune, 0);
}

TEST_F(EngineTest, VibratoControlKeepsThePhaseAcrossNotes) {
    int32_t instrument = AddInstrument();
    int32_t p = AddPattern(4);
    Put(p, 0, 0, kC4, (uint8_t)instrument, 0, 14, 0x44);  // E44: sine, keep the phase
    Put(p, 1, 0, kC4, (uint8_t)instrument, 0, 4, 0x44);
    Put(p, 2, 0, kC4, (uint8_t)instrument, 0, 14, 0x40);  // runs after this row's reset
    Put(p, 3, 0, kC4, (uint8_t)instrument);
    Start();
    // Row 1 advances the vibrato by 4 on ticks 1 to 5, which makes 20. Tick 0 does not advance it.
    Ticks(12);
    EXPECT_EQ(ChannelAt(0).vibratoPosition, 20);
    // Row 2's note arrives while E44 still holds, so the phase survives. Its own E40 takes effect
    // too late for that note and shows at row 3, where the position returns to 0.
    Ticks(6);
    EXPECT_EQ(ChannelAt(0).vibratoPosition, 20);
    Tick();
    EXPECT_EQ(ChannelAt(0).vibratoPosition, 0);
}

// Channels before a Gxx hear the old global volume on this tick, the holder and later ones the new.
TEST_F(EngineTest, GlobalVolumeReachesLaterChannelsInTheSamePass) {
    // The test needs one channel before the first Gxx and one after it, so it sets the channel
    // count itself before Start.
    song.channelCount = 3;
    int32_t instrument = AddInstrument();
    int32_t p = AddPattern(1);
    Put(p, 0, 0, kC4, (uint8_t)instrument);
    Put(p, 0, 1, kC4, (uint8_t)instrument, 0, 16, 0x20);
    Put(p, 0, 2, kC4, (uint8_t)instrument, 0, 16, 0x10);
    Start();
    Tick();
    // Full volume gives 127.5 at global volume 64, 63.75 at 32 and 31.875 at 16, each cut down.
    // The three results therefore show the global volume in force when each channel was processed.
    EXPECT_EQ(VoiceAt(0).finalVolume, 127);
    EXPECT_EQ(VoiceAt(1).finalVolume, 63);
    EXPECT_EQ(VoiceAt(2).finalVolume, 31);
    // Channels run in order, so the last Gxx of the row is the one that stays.
    EXPECT_EQ(song.globalVolume, 16);
}

// One Fxx parameter and the song state expected after it. All three results are listed so that a
// case also shows what the command must leave alone.
struct SpeedCase {
    const char* name;
    uint8_t param;
    int32_t speed;
    int32_t bpm;
    // The expected values fit 55125 / bpm cut down: 125 gives 441, 32 gives 1722 and 255 gives
    // 216.
    int32_t samplesPerTick;
};

class SpeedTest : public EngineTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTest, FxxSetsSpeedOrTempo) {
    const SpeedCase& c = GetParam();
    int32_t p = AddPattern(1);
    Put(p, 0, 0, 0, 0, 0, 15, c.param);
    Start();
    // A single tick is enough, because the command acts on the first tick of its row.
    Tick();
    EXPECT_EQ(song.speed, c.speed);
    EXPECT_EQ(song.bpm, c.bpm);
    EXPECT_EQ(song.samplesPerTick, c.samplesPerTick);
}

// The split lies between 0x1F and 0x20: lower parameters set the speed and leave the tempo at 125,
// higher ones set the tempo and leave the speed at 6. Zero is stored as speed 0 and not replaced
// by a default.
const SpeedCase kSpeedCases[] = {
    {"SpeedZero", 0x00, 0, 125, 441},
    {"Speed31", 0x1F, 31, 125, 441},
    {"Tempo32", 0x20, 6, 32, 1722},
    {"Tempo255", 0xFF, 6, 255, 216},
};

INSTANTIATE_TEST_SUITE_P(Effects, SpeedTest, ::testing::ValuesIn(kSpeedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
