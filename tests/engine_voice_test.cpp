// Envelopes, Lxx, fadeout and the voice update: final volume, stereo
// placement (panning 0 left, 255 right), triggers with the hand-over to the
// partner voice, sample offsets and the rewind.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine_test_support.h"

using namespace enginetest;

namespace {

// Checks what the engine leaves in a Channel and its Voice after a single step or after whole
// ticks. The table tests run once per row, and RowName turns the row's name into GoogleTest's test
// name, so a name must be unique in its table and hold only letters, digits and underscores. Tests
// of UpdateVoice call Start first, then set the channel's fields and updateFlags, because the bits
// in updateFlags choose which parts of the voice are touched. Envelope and fadeout tests need no
// Song and step a zeroed Channel. The pattern tests write cells and call Tick, so the effect
// decides which update bits are raised.
std::string RowName(const char* name) {
    return std::string(name);
}

// --- Final volume -------------------------------------------------------------

struct VolumeCase {
    const char* name;
    int32_t volume;
    // 64 is the neutral value; the last row goes far above it.
    int32_t envelope;
    // 65536 is a note that has not faded at all, 0 one that is silent.
    int32_t fadeout;
    int32_t globalVolume;
    int32_t finalVolume;
};

class FinalVolumeTest : public EngineTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(FinalVolumeTest, FactorsGiveTheFinalVolume) {
    const VolumeCase& c = GetParam();
    Start();
    song.globalVolume = c.globalVolume;
    Channel& channel = ChannelAt(0);
    channel.volume = c.volume;
    channel.volEnv.output = c.envelope;
    channel.fadeoutVolume = c.fadeout;
    // Only the volume bit is raised, so panning and the sample pointer play no part in the result.
    channel.updateFlags = kUpdateVolume;
    UpdateVoice(&channel, EmptySample(), &song);
    EXPECT_EQ(VoiceAt(0).finalVolume, c.finalVolume);
}

// The results fit volume * envelope/64 * fadeout/65536 * global/64 * 255/128, rounded down. Volume
// 64 gives 127.5 and so 127, volume 32 gives 63.75 and so 63, and volume 255 gives 508. In the
// last row the bare product of the factors is far beyond 32 bits, so the calculation has to stay
// exact in a wider type or divide on the way.
const VolumeCase kVolumeCases[] = {
    {"Full", 64, 64, 65536, 64, 127},
    {"Half", 32, 64, 65536, 64, 63},
    {"VolumeOne", 1, 64, 65536, 64, 1},
    {"GlobalOne", 64, 64, 65536, 1, 1},
    {"LoudFromCxx", 255, 64, 65536, 64, 508},
    {"FadedOut", 64, 64, 0, 64, 0},
    {"HugeEnvelopeValue", 255, 65535, 65536, 64, 520192},
};

INSTANTIATE_TEST_SUITE_P(Voice, FinalVolumeTest, ::testing::ValuesIn(kVolumeCases),
                         [](const auto& info) { return RowName(info.param.name); });

// --- Panning and stereo placement -----------------------------------------------

struct PanningCase {
    const char* name;
    int32_t panning;
    // 32 is the middle of the envelope and moves nothing; lower values pull left, higher ones
    // right.
    int32_t envelope;
    int32_t finalPanning;
    int32_t targetLeft;  // at finalVolume 508 (volume 255)
    int32_t targetRight;
};

class PanningTest : public EngineTest, public ::testing::WithParamInterface<PanningCase> {};

// Panning 0 is the left (first) output value, 255 the right (second).
TEST_P(PanningTest, PanningAndEnvelopePlaceTheVoice) {
    const PanningCase& c = GetParam();
    Start();
    song.globalVolume = 64;
    Channel& channel = ChannelAt(0);
    // Volume 255 gives a finalVolume of 508, large enough for the rounding of the two sides to
    // show.
    channel.volume = 255;
    channel.volEnv.output = 64;
    channel.fadeoutVolume = 65536;
    channel.panning = c.panning;
    channel.panEnv.output = c.envelope;
    channel.updateFlags = kUpdateVolume | kUpdatePanning;
    UpdateVoice(&channel, EmptySample(), &song);
    EXPECT_EQ(VoiceAt(0).finalPanning, c.finalPanning);
    EXPECT_EQ(VoiceAt(0).targetLeft, c.targetLeft);
    EXPECT_EQ(VoiceAt(0).targetRight, c.targetRight);
}

// The envelope's pull shrinks towards the edges. The rows fit panning + (envelope - 32) * weight,
// where weight is (128 - |panning - 128|) / 32 in whole numbers. Panning 100 with envelope 50 has
// weight 100 / 32 = 3, so 100 + 18 * 3 = 154. At 0 and 255 the weight is 0. The sides then take
// 508 * (255 - 154) / 255 = 201 and 508 * 154 / 255 = 306. Both round down, so in the centre 253 +
// 254 is one less than 508.
const PanningCase kPanningCases[] = {
    {"HardLeft", 0, 32, 0, 508, 0},
    {"HardRight", 255, 32, 255, 0, 508},
    {"CentreLeansRight", 128, 32, 128, 253, 254},
    {"EnvelopeTopIsLimited", 128, 64, 255, 0, 508},
    {"EnvelopeBottom", 128, 0, 0, 508, 0},
    {"EdgesIgnoreTheEnvelope", 255, 0, 255, 0, 508},
    {"LeftEdgeIgnoresTheEnvelope", 0, 64, 0, 508, 0},
    {"EnvelopeWeightThree", 100, 50, 154, 201, 306},
    {"SlidBelowZeroIsLimited", -40, 32, 0, 508, 0},
    {"SlidFarAboveIsLimited", INT32_MAX, 0, 255, 0, 508},
};

INSTANTIATE_TEST_SUITE_P(Voice, PanningTest, ::testing::ValuesIn(kPanningCases),
                         [](const auto& info) { return RowName(info.param.name); });

// A volume change alone uses the panning last stored in the voice, and a
// panning change alone the volume last stored.
TEST_F(EngineTest, VolumeAndPanningUpdateSeparately) {
    Start();
    song.globalVolume = 64;
    Channel& channel = ChannelAt(0);
    channel.volume = 64;
    channel.volEnv.output = 64;
    channel.fadeoutVolume = 65536;
    channel.panning = 0;
    channel.panEnv.output = 32;
    // The volume is set in the channel but its bit is not raised, so the voice still holds the
    // finalVolume of 0 it got when the output was opened.
    channel.updateFlags = kUpdatePanning;
    UpdateVoice(&channel, EmptySample(), &song);
    EXPECT_EQ(VoiceAt(0).targetLeft, 0);  // no volume stored yet
    channel.updateFlags = kUpdateVolume;
    UpdateVoice(&channel, EmptySample(), &song);
    // The panning bit is gone now, yet all 127 go left: the finalPanning of 0 from the first call
    // is still in the voice.
    EXPECT_EQ(VoiceAt(0).targetLeft, 127);
    EXPECT_EQ(VoiceAt(0).targetRight, 0);
}

// --- Envelopes ---------------------------------------------------------------------

struct EnvelopeCase {
    const char* name;
    std::vector<EnvelopePoint> points;
    uint8_t flags;  // on is added
    uint8_t sustain;
    uint8_t loopStart;
    uint8_t loopEnd;
    // Key-off is set just before this step runs, so that step already sees it.
    int32_t keyOffAtStep;  // -1: never
    // One value per step; the length of this list is also the number of steps run.
    std::vector<int32_t> outputs;
    bool finished;
};

class EnvelopeTest : public ::testing::TestWithParam<EnvelopeCase> {};

// Steps an envelope whose points sit at the very end of their own allocation,
// so a read beyond the 20 points of room is caught by AddressSanitizer.
TEST_P(EnvelopeTest, OutputsStepByStep) {
    const EnvelopeCase& c = GetParam();
    // The trailing parentheses zero the points that a case does not fill.
    std::unique_ptr<EnvelopePoint[]> points(new EnvelopePoint[kEnvelopePointRoom]());
    for (size_t i = 0; i < c.points.size(); i++) points[i] = c.points[i];
    Channel channel = {};
    channel.volEnv.level = 7 << 16;  // left over from an earlier note
    channel.volEnv.output = 64;
    std::vector<int32_t> outputs;
    for (int32_t step = 0; step < (int32_t)c.outputs.size(); step++) {
        if (step == c.keyOffAtStep) channel.keyOff = 1;
        channel.updateFlags = 0;
        // A finished envelope is not stepped again, so its last output is repeated in the list.
        if (!channel.volEnv.finished) {
            StepEnvelope(&channel, &channel.volEnv, points.get(), (int32_t)c.points.size(), c.flags | kEnvelopeOn,
                         c.sustain, c.loopStart, c.loopEnd, kUpdateVolume);
            // The bit passed as the last argument is raised on each step, even while the level is
            // held or there are no points.
            EXPECT_EQ(channel.updateFlags, kUpdateVolume);
        }
        outputs.push_back(channel.volEnv.output);
    }
    EXPECT_EQ(outputs, c.outputs);
    EXPECT_EQ(channel.volEnv.finished, c.finished ? 1 : 0);
}

// The level moves in a straight line between points: from 0 to 64 over 4 ticks is 16 a tick. A
// held sustain point still gives its value on the step of the key-off (32 at step 5), and the fall
// starts one step later with 16. A loop end takes the value of the loop start instead of its own,
// so the loop between 64 and 0 gives 64, 32, 64 and never 0. An envelope finishes on the step that
// reaches its last point, unless the loop jumps back from there. Levels saturate at 32767, the
// largest whole part of a signed 16.16 number.
const EnvelopeCase kEnvelopeCases[] = {
    {"RampToTheLastPoint", {{0, 0}, {4, 64}}, 0, 0, 0, 0, -1, {0, 16, 32, 48, 64, 64}, true},
    {"SustainHoldsUntilKeyOff",
     {{0, 64}, {2, 32}, {4, 0}},
     kEnvelopeSustain,
     1,
     0,
     0,
     5,
     {64, 48, 32, 32, 32, 32, 16, 0},
     true},
    {"SustainOnTheLastPointFinishes", {{0, 64}, {2, 32}}, kEnvelopeSustain, 1, 0, 0, -1, {64, 48, 32, 32}, true},
    {"LoopEndOnTheLastPointNeverFinishes",
     {{0, 0}, {2, 64}, {4, 0}},
     kEnvelopeLoop,
     0,
     1,
     2,
     -1,
     {0, 32, 64, 32, 64, 32, 64},
     false},
    {"SustainOnTheFirstPointHoldsThere",
     {{0, 16}, {2, 48}, {4, 0}},
     kEnvelopeSustain,
     0,
     0,
     0,
     -1,
     {16, 16, 16},
     false},
    {"AfterKeyOffTheLoopRunsOn",
     {{0, 16}, {2, 48}, {4, 0}},
     kEnvelopeSustain | kEnvelopeLoop,
     1,
     1,
     2,
     0,
     {16, 32, 48, 24, 48, 24},
     false},
    {"PointsAtTheSamePositionStall",
     {{0, 10}, {3, 40}, {3, 60}, {5, 0}},
     0,
     0,
     0,
     0,
     -1,
     {10, 20, 30, 40, 40, 40, 40, 40},
     false},
    {"FirstPointAfterZeroKeepsTheOldLevel", {{2, 40}, {4, 0}}, 0, 0, 0, 0, -1, {7, 7, 40, 20, 0}, true},
    {"LoopStartBeyondThePointsIsNotTaken",
     {{0, 0}, {2, 64}, {4, 0}},
     kEnvelopeLoop,
     0,
     200,
     1,
     -1,
     {0, 32, 64, 32, 0},
     true},
    {"SustainIndexBeyondThePointsNeverHolds", {{0, 0}, {2, 64}}, kEnvelopeSustain, 250, 0, 0, -1, {0, 32, 64}, true},
    {"HugePointValuesSaturate", {{0, 65535}, {1, 0}}, 0, 0, 0, 0, -1, {32767, 0}, true},
    {"NoPoints", {}, 0, 0, 0, 0, -1, {7, 7}, false},
};

INSTANTIATE_TEST_SUITE_P(Envelopes, EnvelopeTest, ::testing::ValuesIn(kEnvelopeCases),
                         [](const auto& info) { return RowName(info.param.name); });

// A point count beyond the 20 points of room reads no further than the room.
TEST(EnvelopeBoundsTest, PointCountBeyondTheRoomStopsAtTheRoom) {
    std::unique_ptr<EnvelopePoint[]> points(new EnvelopePoint[kEnvelopePointRoom]());
    for (int32_t i = 0; i < kEnvelopePointRoom; i++) points[i] = EnvelopePoint{(uint16_t)i, (uint16_t)i};
    Channel channel = {};
    // The limit of 40 steps ends the test if the envelope never finishes; 20 steps are enough to
    // reach point 19.
    for (int32_t i = 0; i < 40 && !channel.volEnv.finished; i++) {
        // The count, the sustain point and both loop indices lie beyond the room. Point 19 must
        // therefore act as the last one, with neither a hold nor a jump.
        StepEnvelope(&channel, &channel.volEnv, points.get(), 255, kEnvelopeOn | kEnvelopeLoop | kEnvelopeSustain, 250,
                     240, 255, kUpdateVolume);
    }
    EXPECT_EQ(channel.volEnv.finished, 1);
    EXPECT_EQ(channel.volEnv.output, 19);
}

struct PositionCase {
    const char* name;
    int32_t position;
    int32_t output;
    // -1 is the value set before the call, so a row that expects -1 says that the field is left
    // alone.
    int32_t tick;
    int32_t nextPoint;
    bool finished;
};

class EnvelopePositionTest : public ::testing::TestWithParam<PositionCase> {};

// Volume envelope (0,0) (10,40) (20,20); Lxx places it.
TEST_P(EnvelopePositionTest, LxxPlacesTheEnvelope) {
    const PositionCase& c = GetParam();
    Instrument instrument = {};
    instrument.volumeEnvelope[0] = {0, 0};
    instrument.volumeEnvelope[1] = {10, 40};
    instrument.volumeEnvelope[2] = {20, 20};
    instrument.volumePointCount = 3;
    instrument.volumeEnvelopeFlags = kEnvelopeOn;
    Channel channel = {};
    channel.volEnv.tick = -1;
    channel.volEnv.nextPoint = -1;
    // Starts as the opposite of the expected value, so the test passes only if the call really
    // writes the flag.
    channel.volEnv.finished = c.finished ? 0 : 1;
    SetEnvelopePosition(&channel, &instrument, c.position);
    EXPECT_EQ(channel.volEnv.output, c.output);
    EXPECT_EQ(channel.volEnv.tick, c.tick);
    EXPECT_EQ(channel.volEnv.nextPoint, c.nextPoint);
    EXPECT_EQ(channel.volEnv.finished, c.finished ? 1 : 0);
}

// Position 15 lies halfway from 40 to 20 and gives 30. A position exactly on a point counts as the
// end of the segment before it, so at 10 nextPoint is still 1. The last point itself does not
// finish the envelope; one tick further does, with the last point's value as output.
const PositionCase kPositionCases[] = {
    {"Start", 0, 0, 0, 1, false},
    {"InsideTheFirstSegment", 5, 20, 5, 1, false},
    {"OnTheSecondPoint", 10, 40, 10, 1, false},
    {"InsideTheSecondSegment", 15, 30, 15, 2, false},
    {"OnTheLastPoint", 20, 20, 20, 2, false},
    {"BeyondTheLastPoint", 21, 20, -1, -1, true},
    {"FarBeyond", 255, 20, -1, -1, true},
};

INSTANTIATE_TEST_SUITE_P(Envelopes, EnvelopePositionTest, ::testing::ValuesIn(kPositionCases),
                         [](const auto& info) { return RowName(info.param.name); });

// After key-off the fadeout reaches 0 after 65536 / fadeout ticks, rounded up.
TEST(FadeoutTest, ReachesZeroAfterTheRoundedUpTickCount) {
    Instrument instrument = {};
    instrument.fadeout = 3000;  // 65536 / 3000 = 21.8: 22 ticks
    Channel channel = {};
    channel.fadeoutVolume = 65536;
    StepFadeout(&channel, &instrument);
    EXPECT_EQ(channel.fadeoutVolume, 65536);  // not released: nothing happens
    EXPECT_EQ(channel.updateFlags, 0);
    channel.keyOff = 1;
    int32_t ticks = 0;
    // 21 steps take away 63000 and leave 2536; the 22nd would go below zero and is limited to 0.
    while (channel.fadeoutVolume > 0) {
        StepFadeout(&channel, &instrument);
        ticks++;
    }
    EXPECT_EQ(ticks, 22);
    EXPECT_EQ(channel.updateFlags, kUpdateVolume);
    StepFadeout(&channel, &instrument);
    EXPECT_EQ(channel.fadeoutVolume, 0);
}

// --- Triggers and the partner voice ------------------------------------------------

TEST_F(EngineTest, TriggerOnAnIdleVoiceUsesThatVoice) {
    int32_t instrument = AddInstrument();
    Start();
    Channel& channel = ChannelAt(0);
    channel.period = 4608;
    // An offset waiting in the voice is used up by the next trigger: it becomes the start position
    // and is cleared.
    VoiceAt(0).startOffset = 300;
    channel.updateFlags = kUpdateTrigger;
    UpdateVoice(&channel, &SampleOf(instrument), &song);
    EXPECT_EQ(VoiceIndexOf(0), 0);
    EXPECT_EQ(VoiceAt(0).sample, &SampleOf(instrument));
    EXPECT_EQ(VoiceAt(0).positionInt, 300u);
    EXPECT_EQ(VoiceAt(0).startOffset, 0u);
    EXPECT_EQ(VoiceAt(0).direction, kForward);
    // Voice 32 is the partner of voice 0, and stays untouched because voice 0 had no sample and
    // could take the note itself.
    EXPECT_EQ(VoiceAt(32).sample, nullptr);
}

TEST_F(EngineTest, TriggerOnASoundingVoiceHandsOverToThePartner) {
    int32_t first = AddInstrument();
    int32_t second = AddInstrument(SampleSpec{.length = 50});
    Start();
    Voice& old = VoiceAt(0);
    // A sample pointer in the voice is what makes it count as sounding.
    old.sample = &SampleOf(first);
    old.positionInt = 700;
    old.direction = kBackward;
    old.finalVolume = 90;
    old.targetLeft = 40;
    old.targetRight = 50;
    old.currentLeft = 999;
    old.startOffset = 60;  // beyond the new sample's end: the new note starts at 0
    Channel& channel = ChannelAt(0);
    // Without the volume and panning bits nothing is recalculated, so the values checked below
    // come from the hand-over alone.
    channel.updateFlags = kUpdateTrigger;
    UpdateVoice(&channel, &SampleOf(second), &song);
    EXPECT_EQ(VoiceIndexOf(0), 32);
    EXPECT_EQ(old.sample, &SampleOf(first));  // the old note keeps playing, silenced
    EXPECT_EQ(old.positionInt, 700u);
    EXPECT_EQ(old.finalVolume, 0);
    EXPECT_EQ(old.targetLeft, 0);
    EXPECT_EQ(old.targetRight, 0);
    EXPECT_EQ(old.voiceIndex, 0);
    Voice& partner = VoiceAt(32);
    EXPECT_EQ(partner.voiceIndex, 32);
    EXPECT_EQ(partner.sample, &SampleOf(second));
    EXPECT_EQ(partner.positionInt, 0u);
    EXPECT_EQ(partner.direction, kForward);
    EXPECT_EQ(partner.finalVolume, 90);  // copied, until the volume bit says otherwise
    EXPECT_EQ(partner.currentLeft, 0);   // ramps in from silence
}

// E91 at speed 6: the note is triggered on every tick, moving between voice 0
// and voice 32, each time leaving the other one silenced.
TEST_F(EngineTest, RetriggerEveryTickAlternatesBetweenPartners) {
    int32_t instrument = AddInstrument();
    int32_t p = AddPattern(1);
    Put(p, 0, 0, kC4, (uint8_t)instrument, 0, 14, 0x91);
    Start();
    std::vector<int32_t> voices;
    for (int32_t tick = 0; tick < 6; tick++) {
        Tick();
        voices.push_back(VoiceIndexOf(0));
        // The index of the voice that the note has left, not the left output side.
        int32_t left = VoiceIndexOf(0) == 0 ? 32 : 0;
        EXPECT_EQ(VoiceAt(VoiceIndexOf(0)).finalVolume, 127) << tick;
        // On tick 0 the other voice has not played anything yet.
        if (tick > 0) {
            EXPECT_EQ(VoiceAt(left).finalVolume, 0) << tick;
            EXPECT_EQ(VoiceAt(left).sample, &SampleOf(instrument)) << tick;
        }
    }
    EXPECT_EQ(voices, (std::vector<int32_t>{0, 32, 0, 32, 0, 32}));
}

// 9xx at or beyond the end of the note's sample: no trigger, the voice jumps
// back to point 0 of the sample it already plays.
TEST_F(EngineTest, SampleOffsetBeyondTheEndRewinds) {
    int32_t longer = AddInstrument(SampleSpec{.length = 4000});
    int32_t shorter = AddInstrument(SampleSpec{.length = 512});
    int32_t p = AddPattern(2);
    Put(p, 0, 0, kC4, (uint8_t)longer);
    Put(p, 1, 0, kC4, (uint8_t)shorter, 0, 9, 0x02);  // 512: the end of the shorter sample
    Start();
    // Six ticks at speed 6 finish row 0, so the next Tick starts row 1.
    Ticks(6);
    VoiceAt(0).positionInt = 3000;
    Tick();
    EXPECT_EQ(VoiceIndexOf(0), 0);
    EXPECT_EQ(VoiceAt(0).sample, &SampleOf(longer));
    EXPECT_EQ(VoiceAt(0).positionInt, 0u);
    EXPECT_EQ(ChannelAt(0).updateFlags & kUpdateTrigger, 0);
    EXPECT_EQ(ChannelAt(0).offsetMemory, 2);
}

TEST_F(EngineTest, SampleOffsetWithinTheSampleStartsThere) {
    int32_t instrument = AddInstrument(SampleSpec{.length = 4000});
    int32_t p = AddPattern(3);
    Put(p, 0, 0, kC4, (uint8_t)instrument, 0, 9, 0x03);
    // 5 * 256 = 1280 is kept in startOffset, since without a note nothing triggers. Row 2 triggers
    // with parameter 0, which recalls the 5, and the note moves to voice 32 because voice 0 is
    // still sounding.
    Put(p, 1, 0, 0, 0, 0, 9, 0x05);    // no note: waits in the voice
    Put(p, 2, 0, kC4, 0, 0, 9, 0x00);  // memory 5
    Start();
    Tick();
    EXPECT_EQ(VoiceAt(0).positionInt, 768u);
    Ticks(5);
    Tick();
    EXPECT_EQ(VoiceAt(0).startOffset, 1280u);
    Ticks(5);
    Tick();
    EXPECT_EQ(VoiceIndexOf(0), 32);
    EXPECT_EQ(VoiceAt(32).positionInt, 1280u);
}

// A rewind of a voice going backward through a ping-pong loop that starts
// after point 0 turns it forward, so the position never lies before loopStart
// while it moves backward.
TEST_F(EngineTest, RewindInsideAPingPongLoopTurnsForward) {
    int32_t instrument =
        AddInstrument(SampleSpec{.length = 1000, .loopStart = 400, .loopLength = 500, .loopType = kLoopPingPong});
    Start();
    Voice& voice = VoiceAt(0);
    voice.sample = &SampleOf(instrument);
    voice.positionInt = 800;
    voice.positionFrac = 5;
    voice.direction = kBackward;
    voice.currentLeft = 77;
    ChannelAt(0).updateFlags = kUpdateRewind;
    UpdateVoice(&ChannelAt(0), &SampleOf(instrument), &song);
    EXPECT_EQ(voice.positionInt, 0u);
    EXPECT_EQ(voice.positionFrac, 0u);
    EXPECT_EQ(voice.direction, kForward);
    EXPECT_EQ(voice.currentLeft, 77);  // not a trigger: the ramp state stays
    EXPECT_EQ(voice.sample, &SampleOf(instrument));
}

TEST_F(EngineTest, RewindKeepsTheDirectionWhereItIsValid) {
    // With the loop starting at 0, point 0 lies inside it, so going backward from there is valid
    // and the direction need not change.
    int32_t instrument =
        AddInstrument(SampleSpec{.length = 1000, .loopStart = 0, .loopLength = 900, .loopType = kLoopPingPong});
    Start();
    Voice& voice = VoiceAt(0);
    voice.sample = &SampleOf(instrument);
    voice.positionInt = 800;
    voice.direction = kBackward;
    ChannelAt(0).updateFlags = kUpdateRewind;
    UpdateVoice(&ChannelAt(0), &SampleOf(instrument), &song);
    EXPECT_EQ(voice.positionInt, 0u);
    EXPECT_EQ(voice.direction, kBackward);
}

}  // namespace
