// The voice table and output sizes, SetTempo, and the block mixer: segments and
// loop boundaries against a frame-by-frame reference, ping-pong mirroring,
// ramps, the end of a one-shot voice, and the 16-bit conversion.
#include "mixer/mixer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mixer/mixer_internal.h"
#include "stream/stream.h"

namespace {

// A device that only records what is done to it.
struct DeviceLog {
    // Counts calls of LogOpen, refused ones included, since the count goes up before the answer is
    // given.
    int opens = 0;
    int resets = 0;
    int closes = 0;
    int32_t lastRate = 0;
    // When true, LogOpen still logs the attempt but answers false, which is how the tests play a
    // device that will not open.
    bool refuse = false;
    // Call names in the order they came, each with a space after it, so a whole sequence can be
    // compared as one string, such as "open reset close open ".
    std::string calls;
} deviceLog;

bool LogOpen(void*, int32_t rate) {
    deviceLog.opens++;
    deviceLog.lastRate = rate;
    deviceLog.calls += "open ";
    return !deviceLog.refuse;
}
void LogPlay(void*, const int16_t*, uint32_t) {
    deviceLog.calls += "play ";
}
// Reports position 0 and leaves no trace in the log, so polling it cannot disturb the call strings
// the tests compare.
uint64_t LogPosition(void*) {
    return 0;
}
void LogReset(void*) {
    deviceLog.resets++;
    deviceLog.calls += "reset ";
}
void LogClose(void*) {
    deviceLog.closes++;
    deviceLog.calls += "close ";
}
// The last three entries stay null, and OpenOutput must accept the device all the same: OpenAt
// asserts that it opens.
const AudioDevice kLogDevice = {LogOpen, LogPlay, LogPosition, LogReset, LogClose, nullptr, nullptr, nullptr};

void RegisterMemoryStream() {
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
}

// Opens the output at rate on the logging device, with a clean log.
void OpenAt(int32_t rate) {
    // The callbacks come first because OpenOutput refuses to open without a full set of them.
    RegisterMemoryStream();
    UseAudioDevice(&kLogDevice);
    // Closes what an earlier test left open before the log is cleared, so that its reset and close
    // do not show up in this test's calls.
    CloseOutput();
    deviceLog = DeviceLog{};
    // A failed ASSERT returns from this helper only; the test that called it is marked as failed
    // but runs on.
    ASSERT_TRUE(OpenOutput(rate));
}

// ---------------------------------------------------------------------------
// Output sizes and voices

struct SizeCase {
    // Names the case in the test's full name, so it may hold only letters, digits and underscores
    // and must be unique in its suite.
    const char* name;
    int32_t rate;
    // The expected values fit a fiftieth of the rate, cut to whole frames and rounded up to a
    // multiple of 4: 22050 gives 441, then 444; 345 gives 6, then 8.
    int32_t blockFrames;
    int32_t ringFrames;
    // The expected values fit rate x 64 / 22050 cut to whole frames: 48000 gives 139.3, so 139,
    // and 345 gives 1.001, so 1.
    uint32_t rampLength;
};

class OutputSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(OutputSizes, FollowTheRate) {
    const SizeCase& c = GetParam();
    OpenAt(c.rate);
    EXPECT_EQ(OutputRate(), c.rate);
    EXPECT_EQ(BlockFrames(), c.blockFrames);
    EXPECT_EQ(RingFrames(), c.ringFrames);
    // Ties the two sizes together: a ring is a whole number of blocks, 44400 / 444 = 100 in the
    // first case.
    EXPECT_EQ(RingFrames() / BlockFrames(), kRingBlocks);
    EXPECT_EQ(RampLength(), c.rampLength);
    // Compared exactly, so the reciprocal must be the double quotient rounded once to single
    // precision. The gain increments are built from it, and the ramp tests compare those bit for
    // bit.
    EXPECT_EQ(RampReciprocal(), float(1.0 / c.rampLength));
    EXPECT_EQ(deviceLog.lastRate, c.rate);
}

INSTANTIATE_TEST_SUITE_P(Rates, OutputSizes,
                         testing::Values(SizeCase{"demo22050", 22050, 444, 44400, 64},
                                         SizeCase{"cd44100", 44100, 884, 88400, 128},
                                         SizeCase{"low8000", 8000, 160, 16000, 23},
                                         SizeCase{"lowest345", 345, 8, 800, 1},
                                         SizeCase{"dat48000", 48000, 960, 96000, 139}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(OpenOutput, RefusesWithoutStreamCallbacksBeforeTouchingTheDevice) {
    OpenAt(22050);
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, nullptr);  // one missing
    deviceLog = DeviceLog{};
    EXPECT_FALSE(OpenOutput(44100));
    // An empty log shows that the refusal came before the open device was reset or closed; the
    // rate below is still that of the first open.
    EXPECT_EQ(deviceLog.calls, "");
    EXPECT_EQ(OutputRate(), 22050);
    // Puts the full set back, so that the incomplete one is not left registered when the test
    // ends.
    RegisterMemoryStream();
}

TEST(OpenOutput, RefusesUnsupportedRatesAndIncompleteDevices) {
    OpenAt(22050);
    deviceLog = DeviceLog{};
    // 344 is the first rate below the range: 344 x 64 / 22050 is 0.998, which cuts to 0, while 345
    // is in the table above with a ramp of 1 frame.
    EXPECT_FALSE(OpenOutput(344));  // a volume ramp would last 0 frames
    EXPECT_FALSE(OpenOutput(0));
    EXPECT_FALSE(OpenOutput(-22050));
    EXPECT_FALSE(OpenOutput(kMaxOutputRate + 1));
    EXPECT_EQ(deviceLog.calls, "");
    // The sizes of the successful open at 22050 must survive the four refusals.
    EXPECT_EQ(BlockFrames(), 444);

    // A copy that lacks only the open function, so that entry alone must be the reason for the
    // refusal.
    AudioDevice noOpen = kLogDevice;
    noOpen.open = nullptr;
    UseAudioDevice(&noOpen);
    EXPECT_FALSE(OpenOutput(22050));
    UseAudioDevice(nullptr);
    EXPECT_FALSE(OpenOutput(22050));
    // Selects the working device again, so neither the null device nor the local copy stays
    // selected after the test.
    UseAudioDevice(&kLogDevice);
}

TEST(OpenOutput, ResetsEveryVoiceToIdleWithStepOne) {
    OpenAt(22050);
    Voice* voices = VoiceTable();
    // Static storage, because the voice table keeps the address of the sample and would still hold
    // it after the test if the second open failed.
    static int16_t data[4] = {};
    static Sample sample = {};
    sample.data = data;
    voices[5].sample = &sample;
    voices[5].currentLeft = 77;
    voices[40].stepFrac = 123;
    // Opening again at the same rate must reset the table too: it is no shortcut that keeps the
    // voices.
    ASSERT_TRUE(OpenOutput(22050));
    for (int32_t i = 0; i < kVoiceCount; i++) {
        Voice expected = {};
        expected.voiceIndex = i;
        expected.stepInt = 1;
        // Compares whole structures byte by byte, so a field added to Voice must also come out of
        // the reset as zero, or be set in expected above.
        EXPECT_EQ(std::memcmp(&voices[i], &expected, sizeof(Voice)), 0) << "voice " << i;
    }
}

TEST(OpenOutput, SecondOpenClosesTheFirstDeviceFirst) {
    OpenAt(22050);
    EXPECT_EQ(deviceLog.calls, "open ");
    ASSERT_TRUE(OpenOutput(44100));
    // The old device is reset and closed before the new one is opened, so two are not open at
    // once. The log starts with the open made by OpenAt.
    EXPECT_EQ(deviceLog.calls, "open reset close open ");
    EXPECT_TRUE(OutputOpen());
}

TEST(OpenOutput, RefusedDeviceKeepsTheEarlierSizesButTakesTheRate) {
    OpenAt(22050);
    deviceLog.refuse = true;
    // The first device is closed before the second open is tried, so a refusal leaves no output
    // open rather than the earlier one.
    EXPECT_FALSE(OpenOutput(44100));
    EXPECT_FALSE(OutputOpen());
    // The rate is taken before the device answers while the sizes are set only after it accepts,
    // so after a refusal the rate and the sizes belong to different opens.
    EXPECT_EQ(OutputRate(), 44100);
    EXPECT_EQ(BlockFrames(), 444);
    EXPECT_EQ(RingFrames(), 44400);
    EXPECT_EQ(RampLength(), 64u);
    deviceLog.refuse = false;
    CloseOutput();  // nothing open: the refused device is not closed again
    // The one close is that of the first device, made by the refused OpenOutput; a second would
    // mean that CloseOutput closed a device that never opened.
    EXPECT_EQ(deviceLog.closes, 1);
}

TEST(VoiceTable, PartnersPairTheTwoBanks) {
    Voice* voices = VoiceTable();
    for (int32_t i = 0; i < kVoiceBank; i++) {
        // The pairing runs both ways at a distance of kVoiceBank, so asking for the partner of a
        // partner leads back to the same voice.
        EXPECT_EQ(PartnerVoice(&voices[i]), &voices[i + kVoiceBank]);
        EXPECT_EQ(PartnerVoice(&voices[i + kVoiceBank]), &voices[i]);
    }
    EXPECT_EQ(PartnerVoice(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// SetTempo

struct TempoCase {
    const char* name;
    int32_t rate;
    int32_t bpm;
    int32_t samplesPerTick;
};

class Tempo : public testing::TestWithParam<TempoCase> {};

// A tick rate of bpm x 2 / 5 per second fits the expected values: 125 bpm gives 50 ticks, and
// 22050 / 50 = 441 frames. For 49 bpm the exact quotient is 1125, but 19.6 in single precision
// lies slightly above 19.6, so the quotient falls just short and is cut to 1124. Doing this in
// double precision would change such cases. At 345 Hz and 32767 bpm the quotient is below 1 and is
// held at 1.
TEST_P(Tempo, FramesPerTickFromTheSinglePrecisionTickRate) {
    const TempoCase& c = GetParam();
    OpenAt(c.rate);
    Song song = {};
    SetTempo(&song, c.bpm);
    EXPECT_EQ(song.bpm, c.bpm);
    EXPECT_EQ(song.samplesPerTick, c.samplesPerTick);
}

INSTANTIATE_TEST_SUITE_P(Bpms, Tempo,
                         testing::Values(TempoCase{"bpm49JustBelow1125", 22050, 49, 1124},
                                         TempoCase{"bpm63JustBelow875", 22050, 63, 874},
                                         TempoCase{"bpm32", 22050, 32, 1722}, TempoCase{"bpm125", 22050, 125, 441},
                                         TempoCase{"bpm150", 22050, 150, 367}, TempoCase{"bpm255", 22050, 255, 216},
                                         TempoCase{"bpm125At44100", 44100, 125, 882},
                                         TempoCase{"hugeBpmKeepsOneFrame", 345, 32767, 1}),
                         [](const testing::TestParamInfo<TempoCase>& info) { return std::string(info.param.name); });

TEST(Tempo, BpmBelowOneIsIgnored) {
    OpenAt(22050);
    Song song = {};
    SetTempo(&song, 125);
    SetTempo(&song, 0);
    SetTempo(&song, -5);
    // Both the tempo and the frames per tick must stay as the valid call left them; a bpm of 0
    // would otherwise give a tick rate of zero to divide by.
    EXPECT_EQ(song.bpm, 125);
    EXPECT_EQ(song.samplesPerTick, 441);
    SetTempo(nullptr, 125);  // no Song: nothing
}

// ---------------------------------------------------------------------------
// The block mixer

// A Sample over owned points (with room for the guard point).
struct TestSample {
    std::vector<int16_t> points;
    Sample sample = {};
    TestSample(std::vector<int16_t> values, uint8_t loopType, uint32_t loopStart, uint32_t loopLength)
        : points(std::move(values)) {
        // Taken before the padding is added, so length counts only the real points.
        sample.length = uint32_t(points.size());
        points.resize(points.size() + 8, 0);
        // Set after the resize, which may move the points elsewhere. For the same reason a copied
        // TestSample is not usable: its data would still point into the points of the original.
        sample.data = points.data();
        sample.loopType = loopType;
        sample.loopStart = loopStart;
        sample.loopLength = loopLength;
        sample.bitsPerPoint = 16;
        uint32_t end = loopStart + loopLength;
        // The guard lets a frame between the last loop point and the loop end blend with the point
        // that follows in playing order. If the loop ends before the sample does, this overwrites
        // a real point: Ramp(40) with loop 10 to 30 has point 30 replaced by point 10.
        if (loopType == kLoopForward) points[end] = points[loopStart];
        // At a turn the neighbour of the last point is that point itself, so the guard repeats it.
        // Needs a loop end of at least 1. A one-shot needs no line here, as the padding past its
        // last point is already zero.
        if (loopType == kLoopPingPong) points[end] = points[end - 1];
    }
};

// point i has the value i + 1 (never 0, so a frame's left value tells the point)
std::vector<int16_t> Ramp(int n) {
    std::vector<int16_t> values(n);
    for (int i = 0; i < n; i++) values[i] = int16_t(i + 1);
    return values;
}

// Turns points into 32.32 fixed point, rounded to the nearest unit: 0.5 becomes 0x80000000. The
// argument must be non-negative and below 2^31, beyond which llround no longer fits.
uint64_t Fixed(double points) {
    return uint64_t(std::llround(points * 4294967296.0));
}

// Voice 0 plays the sample at full left volume (gain exactly 1.0), right 0, no
// ramp; every other voice idle.
Voice* PlayOnVoiceZero(Sample* sample, uint64_t position, uint64_t step, int32_t direction = kForward) {
    // Opening resets the whole table, so it must come before the fields are set. It also drops
    // voices that still point at samples of tests already finished, and fixes the ramp length at
    // 64 frames.
    OpenAt(22050);
    Voice* voice = &VoiceTable()[0];
    voice->sample = sample;
    voice->positionInt = uint32_t(position >> 32);
    voice->positionFrac = uint32_t(position);
    voice->stepInt = uint32_t(step >> 32);
    voice->stepFrac = uint32_t(step);
    voice->direction = direction;
    // Target, ramp target and current volume agree, so no ramp starts. Tests that want one change
    // these fields through the returned pointer before mixing.
    voice->targetLeft = voice->rampTargetLeft = 255;
    // Current volumes are kept in 256ths of a volume step, so 255 is stored as 65280.
    voice->currentLeft = 255 * 256;
    return voice;
}

// The span starts at zero, so it holds just what the voices add. The voices keep their state, so
// successive calls continue the same sound.
std::vector<float> Mix(int frames) {
    std::vector<float> span(2 * frames, 0.0f);
    MixVoices(span.data(), frames);
    return span;
}

// Frames are interleaved left, right, so the left values are the even entries.
std::vector<float> Lefts(const std::vector<float>& span) {
    std::vector<float> lefts;
    for (size_t i = 0; i < span.size(); i += 2) lefts.push_back(span[i]);
    return lefts;
}

TEST(MixVoices, IdleVoicesLeaveTheSpanAndConvertToSilence) {
    OpenAt(22050);
    std::vector<float> span(64, 0.0f);
    span[3] = 7.0f;
    MixVoices(span.data(), 32);
    // Mixing adds to the span rather than clearing it, so sound already there must survive when no
    // voice plays.
    EXPECT_EQ(span[3], 7.0f);
    span[3] = 0.0f;
    // Filled with 99 so that a value the conversion failed to write would show.
    std::vector<int16_t> pcm(64, 99);
    ConvertToPcm16(pcm.data(), span.data(), 32);
    EXPECT_EQ(pcm, std::vector<int16_t>(64, 0));
}

TEST(MixVoices, InterpolatesAndAppliesEachSidesGain) {
    TestSample s({1000, 2000, 0, 0}, kLoopNone, 0, 4);
    Voice* voice = PlayOnVoiceZero(&s.sample, (uint64_t(0) << 32) | 0x40000000u, 0);  // step 0: stays
    std::vector<float> span = Mix(2);
    // The fraction 0x40000000 is a quarter: 1000 + 0.25 x (2000 - 1000) = 1250. The right gain is
    // 0, and with step 0 the second frame is the same.
    EXPECT_EQ(span[0], 1250.0f);
    EXPECT_EQ(span[1], 0.0f);
    EXPECT_EQ(span[2], 1250.0f);
    EXPECT_EQ(voice->positionFrac, 0x40000000u);
}

// Which points successive frames play, seen through the left values (point i
// has the value i + 1; whole steps, so no interpolation is involved).
struct PathCase {
    const char* name;
    uint8_t loopType;
    double position;
    double step;
    int32_t direction;
    std::vector<float> points;  // the points the frames play
};

class LoopPaths : public testing::TestWithParam<PathCase> {};

// The loop covers points 10 to 29 with its end at 30. Step 47 from 12 reaches 59 and loses 20
// twice to land on 19; a single subtraction would give 39, outside the loop.
TEST_P(LoopPaths, FramesPlayThesePoints) {
    const PathCase& c = GetParam();
    TestSample s(Ramp(40), c.loopType, 10, 20);
    PlayOnVoiceZero(&s.sample, Fixed(c.position), Fixed(c.step), c.direction);
    std::vector<float> lefts = Lefts(Mix(int(c.points.size())));
    std::vector<float> expected;
    // Adding 1 turns a point number into its value in Ramp. Entries such as 10.99999999977f are 11
    // less one unit of 2^-32; single precision cannot hold that and stores 11, as the mixed value
    // is rounded too.
    for (float p : c.points) expected.push_back(p + 1.0f);
    EXPECT_EQ(lefts, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, LoopPaths,
    testing::Values(PathCase{"forwardStep1From25", kLoopForward, 25, 1, kForward, {25, 26, 27, 28, 29, 10, 11, 12}},
                    PathCase{"forwardStep3From28", kLoopForward, 28, 3, kForward, {28, 11, 14, 17, 20, 23, 26, 29, 12}},
                    PathCase{"forwardStep20IsTheLoop", kLoopForward, 12, 20, kForward, {12, 12, 12}},
                    PathCase{"forwardStep47OvershootsTwice", kLoopForward, 12, 47, kForward, {12, 19, 26, 13}},
                    PathCase{"pingPongBackToForwardAtStart",
                             kLoopPingPong,
                             11.0,
                             1,
                             kBackward,
                             {11, 10, 10.99999999977f, 11.99999999977f}}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(MixVoices, PingPongMirrorsAtTheLoopEndOneUnitShort) {
    TestSample s(Ramp(40), kLoopPingPong, 10, 20);
    Voice* voice = PlayOnVoiceZero(&s.sample, Fixed(28), Fixed(1));
    std::vector<float> lefts = Lefts(Mix(3));
    EXPECT_EQ(lefts[0], 29.0f);  // point 28
    EXPECT_EQ(lefts[1], 30.0f);  // point 29
    // 30 - 2^-32: practically point 29 again (its partner at the loop end is a copy).
    EXPECT_EQ(lefts[2], 30.0f);
    // The third step reaches 30 and mirrors to 2 x 30 - 30 - 2^-32, just under 30. That frame
    // plays, and one step back leaves 29 - 2^-32, stored as 28 with a fraction of all ones.
    EXPECT_EQ(voice->direction, kBackward);
    EXPECT_EQ(voice->positionInt, 28u);
    EXPECT_EQ(voice->positionFrac, 0xFFFFFFFFu);
    // ... and on backward down to the mirror at loopStart 10.
    lefts = Lefts(Mix(19));
    EXPECT_NEAR(lefts[17], 13.0f, 1e-4);  // 11.99...: practically point 12
    EXPECT_NEAR(lefts[18], 12.0f, 1e-4);  // 10.99...: practically point 11
    EXPECT_EQ(voice->direction, kForward);
    // The last frame plays 11 - 2^-32 and the next step gives 10 - 2^-32, past the start. The
    // mirror, 20 - (10 - 2^-32) - 2^-32, is exactly 10. It is already applied here, so a boundary
    // reached after the last frame is handled before MixVoices returns.
    EXPECT_EQ(voice->positionInt, 10u);
    EXPECT_EQ(voice->positionFrac, 0u);
}

TEST(MixVoices, OneShotEndsAfterItsLastPointAndItsZeroPartner) {
    std::vector<int16_t> values(100, 0);
    values[99] = 3000;
    TestSample s(values, kLoopNone, 0, 100);
    Voice* voice = PlayOnVoiceZero(&s.sample, Fixed(99), Fixed(0.5));
    std::vector<float> lefts = Lefts(Mix(6));
    // Position 99 plays 3000, and 99.5 blends 3000 with the zero after it into 1500. Position 100
    // is the loop end, where the voice stops and the rest of the span stays as it was.
    EXPECT_EQ(lefts, (std::vector<float>{3000, 1500, 0, 0, 0, 0}));
    EXPECT_EQ(voice->sample, nullptr);
    EXPECT_EQ(voice->positionInt, 0u);
    EXPECT_EQ(voice->positionFrac, 0u);
}

TEST(MixVoices, EmptySampleEndsAtOnceWithoutReadingData) {
    // Position 0 has already reached loop end 0, so the voice must end before its first frame;
    // data is null and a read would crash.
    Sample empty = {};  // no data, loop end 0, kind 0
    Voice* voice = PlayOnVoiceZero(&empty, 0, Fixed(1));
    std::vector<float> span = Mix(8);
    EXPECT_EQ(span, std::vector<float>(16, 0.0f));
    EXPECT_EQ(voice->sample, nullptr);
}

// Loops the loader never makes, which must still neither hang nor read out of
// bounds: a loop of length 0 ends like a one-shot, a forward loop met going
// backward turns forward.
TEST(MixVoices, DegenerateLoopsEndOrTurnInsteadOfHanging) {
    TestSample zero(Ramp(16), kLoopForward, 4, 0);
    Voice* voice = PlayOnVoiceZero(&zero.sample, Fixed(2), Fixed(1));
    std::vector<float> lefts = Lefts(Mix(4));
    // Points 2 and 3 play, then position 4 is both start and end. Wrapping by a length of 0 would
    // make no progress, so the voice must end there.
    EXPECT_EQ(lefts, (std::vector<float>{3, 4, 0, 0}));
    EXPECT_EQ(voice->sample, nullptr);

    TestSample pingZero(Ramp(16), kLoopPingPong, 4, 0);
    voice = PlayOnVoiceZero(&pingZero.sample, Fixed(3), Fixed(1));
    Mix(4);
    EXPECT_EQ(voice->sample, nullptr);

    TestSample forward(Ramp(16), kLoopForward, 4, 8);
    voice = PlayOnVoiceZero(&forward.sample, Fixed(6), Fixed(1), kBackward);
    lefts = Lefts(Mix(5));
    // Points 6, 5, 4, 5, 6: the turn happens at loopStart 4, which plays once, and the direction
    // stays forward from there on.
    EXPECT_EQ(lefts, (std::vector<float>{7, 6, 5, 6, 7}));
    EXPECT_EQ(voice->direction, kForward);
}

// A mirror at loopStart 0 that lands exactly on the boundary leaves the
// position one unit before point 0: the point before the data is taken to be
// the first point, so that frame plays point 0 itself, not a blend with zero.
TEST(MixVoices, PointBeforeTheDataIsTheFirstPoint) {
    TestSample s({-9000, 100, 200, 300, 400}, kLoopPingPong, 0, 4);
    Voice* voice = PlayOnVoiceZero(&s.sample, Fixed(2), Fixed(1), kBackward);
    std::vector<float> lefts = Lefts(Mix(4));
    // Points 2 and 1 play, then position 0 mirrors to one unit before the data and gives -9000.
    // The next frame is at 1 - 2^-32, so close to point 1 that it rounds to 100 in single
    // precision.
    EXPECT_EQ(lefts, (std::vector<float>{200, 100, -9000, 100}));
    EXPECT_EQ(voice->direction, kForward);
    EXPECT_EQ(voice->positionInt, 1u);
    EXPECT_EQ(voice->positionFrac, 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// Constant-time wrap and mirror against a frame-by-frame reference that
// subtracts and mirrors one loop length at a time.

// Positions here are signed 32.32 values: one unit before point 0 is -1.
struct ReferenceVoice {
    int64_t position;
    int32_t direction;
    bool sounding = true;
};

// Interpolates in double precision without rounding: a 17-bit difference times a 32-bit fraction
// fits the 53 bits available. The only rounding is the conversion to float in ReferenceMix. For
// index -1 both neighbours are point 0, so the fraction has no effect.
double ReferencePoint(const Sample& sample, int64_t position) {
    int64_t index = position >> 32;  // floor
    double p0 = index < 0 ? sample.data[0] : sample.data[index];
    double p1 = index < 0 ? sample.data[0] : sample.data[index + 1];
    double t = double(uint32_t(position)) / 4294967296.0;
    return p0 + (p1 - p0) * t;
}

// Handles a reached boundary the slow, literal way: one loop length, one
// mirror at a time.
void ReferenceBoundary(const Sample& sample, ReferenceVoice* v) {
    // Needs a loop length above 0 for both loop kinds, or the loops below would not finish. The
    // forward kind also expects a voice going forward, as here the direction is not turned.
    int64_t start = int64_t(sample.loopStart) << 32;
    int64_t end = int64_t(sample.loopStart + sample.loopLength) << 32;
    bool forward = v->direction == kForward;
    // Both ends count as reached when landed on exactly: loopEnd is no longer part of the loop,
    // and going backward the turn comes at loopStart itself.
    bool reached = forward ? v->position >= end : v->position <= start;
    if (!reached) return;
    if (sample.loopType == kLoopForward) {
        int64_t whole = v->position >> 32;
        while (whole >= int64_t(sample.loopStart + sample.loopLength)) whole -= sample.loopLength;
        // Only whole points are subtracted and the fraction is put back untouched. The cast to 32
        // bits drops the old whole part, which would otherwise mix with the new one.
        v->position = (whole << 32) | int64_t(uint32_t(v->position));
        return;
    }
    if (sample.loopType != kLoopPingPong) {
        v->sounding = false;
        // A finished voice rests at position 0, as the mixer leaves it, so the position comparison
        // still holds in the calls after the end.
        v->position = 0;
        return;
    }
    // The extra unit keeps a mirrored position inside the loop when it lands exactly on the end:
    // 30 becomes 30 - 2^-32, not 30 again.
    v->position = 2 * (forward ? end : start) - v->position - 1;
    v->direction = forward ? kBackward : kForward;
    for (;;) {
        // The start is tested strictly here, unlike in the first check, so a mirror that lands
        // exactly on it stands. Two mirrors together take off two loop lengths: with loop 5 to 6,
        // position 3003 becomes -2991 - 2^-32, then 3001, and so on down to 5.
        bool outside = v->direction == kBackward ? v->position < start : v->position >= end;
        if (!outside) return;
        bool atEnd = v->direction == kForward;
        v->position = 2 * (atEnd ? end : start) - v->position - 1;
        v->direction = atEnd ? kBackward : kForward;
    }
}

std::vector<float> ReferenceMix(const Sample& sample, ReferenceVoice* v, int64_t step, int frames) {
    std::vector<float> lefts(frames, 0.0f);
    for (int i = 0; i < frames && v->sounding; i++) {
        // Boundaries are settled before a frame is read, so a step far past the loop never reads
        // outside it. If the voice ends here, the remaining frames stay zero.
        ReferenceBoundary(sample, v);
        if (!v->sounding) break;
        lefts[i] = float(0.0 + ReferencePoint(sample, v->position) * 1.0);
        v->position = v->direction == kForward ? v->position + step : v->position - step;
    }
    // Once more after the last frame, so that the state left between calls matches the one
    // MixVoices leaves and can be compared.
    if (v->sounding) ReferenceBoundary(sample, v);
    return lefts;
}

struct ExtremeCase {
    const char* name;
    uint8_t loopType;
    uint32_t loopStart;
    uint32_t loopLength;
    double position;
    double step;
};

class ExtremePitch : public testing::TestWithParam<ExtremeCase> {};

// Mixes three runs of 37 frames and compares frames, position, direction and ending after each
// one. An error in the carried state would thus show even if the first run of frames agreed.
TEST_P(ExtremePitch, MatchesTheStepByStepReference) {
    const ExtremeCase& c = GetParam();
    std::vector<int16_t> values(12);
    // Gives 1000, -2000, 3000 and so on, large steps of changing sign, so being one point off is
    // plain to see. The product is unsigned and wraps for the negative ones; narrowing to 16 bits
    // brings back the right value.
    for (size_t i = 0; i < values.size(); i++) values[i] = int16_t(1000 * (i + 1) * (i % 2 ? -1 : 1));
    TestSample s(values, c.loopType, c.loopStart, c.loopLength);
    Voice* voice = PlayOnVoiceZero(&s.sample, Fixed(c.position), Fixed(c.step));
    ReferenceVoice reference = {int64_t(Fixed(c.position)), kForward};
    for (int call = 0; call < 3; call++) {
        std::vector<float> expected = ReferenceMix(s.sample, &reference, int64_t(Fixed(c.step)), 37);
        std::vector<float> lefts = Lefts(Mix(37));
        ASSERT_EQ(lefts, expected) << "call " << call;
        // Joins the halves before the signed cast, so that all ones in both reads as -1, the
        // reference's form of one unit before point 0.
        int64_t position = int64_t((uint64_t(voice->positionInt) << 32) | voice->positionFrac);
        ASSERT_EQ(position, reference.position) << "call " << call;
        ASSERT_EQ(voice->direction, reference.direction) << "call " << call;
        ASSERT_EQ(voice->sample != nullptr, reference.sounding);
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, ExtremePitch,
                         testing::Values(ExtremeCase{"forward1PointStep3000", kLoopForward, 5, 1, 3, 3000.0},
                                         ExtremeCase{"forward1PointStepFraction", kLoopForward, 5, 1, 2.5, 4097.75},
                                         ExtremeCase{"forward2PointStep5001", kLoopForward, 5, 2, 5.5, 5001.0},
                                         ExtremeCase{"forward2PointStepFraction", kLoopForward, 0, 2, 0.25, 2999.3},
                                         ExtremeCase{"pingPong1PointStep3000", kLoopPingPong, 5, 1, 3, 3000.0},
                                         ExtremeCase{"pingPong1PointStepFraction", kLoopPingPong, 5, 1, 5.5, 4097.75},
                                         ExtremeCase{"pingPong2PointStep5001", kLoopPingPong, 5, 2, 6, 5001.0},
                                         ExtremeCase{"pingPong2PointStepFraction", kLoopPingPong, 3, 2, 4.75, 2999.3},
                                         ExtremeCase{"pingPongAtZeroStepOdd", kLoopPingPong, 0, 2, 1, 3001.0},
                                         ExtremeCase{"pingPongAtZeroStepEven", kLoopPingPong, 0, 2, 0, 3000.0},
                                         ExtremeCase{"pingPong9PointsStep2", kLoopPingPong, 1, 9, 1.5, 2.0},
                                         ExtremeCase{"oneShotStep3000", kLoopNone, 0, 12, 0, 3000.0}),
                         [](const testing::TestParamInfo<ExtremeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Volume ramps

// The gain of volume 1: the single-precision 1/255.
const float kGainOf1 = std::bit_cast<float>(uint32_t(0x3B808081));

TEST(Ramps, VolumeOneIsTheSinglePrecisionReciprocalOf255) {
    TestSample s(std::vector<int16_t>(16, 1000), kLoopForward, 0, 16);
    Voice* voice = PlayOnVoiceZero(&s.sample, 0, Fixed(1));
    voice->targetLeft = voice->rampTargetLeft = 1;
    // Volume 1 in 256ths, equal to the target, so the gain is constant and no ramp hides the
    // reciprocal being tested.
    voice->currentLeft = 256;
    std::vector<float> span = Mix(2);
    // The product is formed in double precision from the single-precision gain and rounded once;
    // using the double 1/255 could change the last bit.
    EXPECT_EQ(span[0], float(1000.0 * double(kGainOf1)));
    EXPECT_EQ(span[2], float(1000.0 * double(kGainOf1)));
}

// A looping sample of constant 1000, so a frame's value is 1000 x its gain; long
// enough that no loop boundary cuts the ramps below.
struct ConstantSample : TestSample {
    ConstantSample() : TestSample(std::vector<int16_t>(1000, 1000), kLoopForward, 0, 1000) {}
};

TEST(Ramps, TriggeredVoiceRisesOverRampLengthFrames) {
    ConstantSample s;
    Voice* voice = PlayOnVoiceZero(&s.sample, 0, Fixed(1));
    // Voice zero starts at full volume, so the current volume is lowered to 0 to give the ramp its
    // full distance.
    voice->currentLeft = voice->currentRight = 0;
    voice->targetLeft = voice->targetRight = 255;
    voice->rampRemaining = 0;
    std::vector<float> span = Mix(70);
    for (int i = 0; i < 64; i++) {
        // The frame plays before the gain moves, so frame 0 is silent, frame 32 has gain 0.5 and
        // full volume first sounds at frame 64. The results are exact because 1/64 is a power of
        // two.
        ASSERT_EQ(span[2 * i], float(1000.0 * i / 64)) << "frame " << i;
        ASSERT_EQ(span[2 * i + 1], float(1000.0 * i / 64)) << "frame " << i;
    }
    for (int i = 64; i < 70; i++) EXPECT_EQ(span[2 * i], 1000.0f);
    EXPECT_EQ(voice->currentLeft, 65280);
    EXPECT_EQ(voice->currentRight, 65280);
    EXPECT_EQ(voice->rampRemaining, 0);
    EXPECT_EQ(voice->rampIncLeft, 0.0f);
}

TEST(Ramps, RampCutByTheBlockContinuesWithItsIncrements) {
    ConstantSample s;
    Voice* voice = PlayOnVoiceZero(&s.sample, 0, Fixed(1));
    voice->currentLeft = voice->currentRight = 0;
    voice->targetLeft = voice->targetRight = 255;
    Mix(10);
    EXPECT_EQ(voice->rampRemaining, 54);
    EXPECT_EQ(voice->currentLeft, 10200);  // 10/64 of 65280
    EXPECT_EQ(voice->rampIncLeft, 1.0f / 64);
    std::vector<float> span = Mix(60);
    // The running gain starts again from the stored volume, in single precision.
    double gain = double(float(10200.0 / 256.0 * double(kGainOf1)));
    for (int i = 0; i < 54; i++) {
        // Exact against a gain summed frame by frame, as the mixer does it; the line below checks
        // only that it stays near the ideal line.
        ASSERT_EQ(span[2 * i], float(1000.0 * gain)) << "frame " << i;
        ASSERT_NEAR(span[2 * i], 1000.0 * (i + 10) / 64, 1e-3);
        gain += 1.0 / 64;
    }
    // The first frame after the ramp has exactly the target's gain, whatever rounding the running
    // sum has gathered.
    EXPECT_EQ(span[2 * 54], 1000.0f);
    EXPECT_EQ(voice->rampRemaining, 0);
    EXPECT_EQ(voice->currentLeft, 65280);
}

TEST(Ramps, NewTargetsRestartTheRampFromTheVolumeReached) {
    ConstantSample s;
    Voice* voice = PlayOnVoiceZero(&s.sample, 0, Fixed(1));
    voice->currentLeft = voice->currentRight = 0;
    voice->targetLeft = voice->targetRight = 255;
    Mix(32);  // half way: 127.5 x 256
    // Half of 65280, which is 127.5 volume steps. The odd half matters below, where the new
    // increments are made from 127 only.
    EXPECT_EQ(voice->currentLeft, 32640);
    voice->targetLeft = 0;  // the engine silences the left side
    std::vector<float> span = Mix(1);
    // A new ramp for both sides from the integer part of the volume reached,
    // 127: down to 0 on the left, on up to 255 on the right.
    EXPECT_EQ(voice->rampIncLeft, float(-127.0 * double(1.0f / 255.0f) * double(1.0f / 64.0f)));
    EXPECT_EQ(voice->rampIncRight, float(128.0 * double(1.0f / 255.0f) * double(1.0f / 64.0f)));
    // The first frame still plays the full 127.5, so the change of target causes no jump in level.
    EXPECT_EQ(span[0], float(1000.0 * double(float(32640.0 / 256.0 * double(1.0f / 255.0f)))));
    EXPECT_EQ(voice->rampRemaining, 63);
    Mix(63);
    span = Mix(1);
    // Starting at 127.5 and falling by 127 in all, the sum would stop at half a volume step. The
    // end of the ramp therefore sets the target itself, and the next frame is truly silent.
    EXPECT_EQ(voice->currentLeft, 0);
    EXPECT_EQ(voice->currentRight, 65280);
    EXPECT_EQ(span[0], 0.0f);
    EXPECT_EQ(span[1], 1000.0f);
}

TEST(Ramps, RampEndsWhereTheLoopTurnsInTheSameFrame) {
    // A ramp of 64 frames and a loop boundary 64 frames away: both cut the
    // same segment; the voice must wrap and leave the ramp finished.
    std::vector<int16_t> values(64, 500);
    TestSample s(values, kLoopForward, 0, 64);
    Voice* voice = PlayOnVoiceZero(&s.sample, 0, Fixed(1));
    // Lowering only the current volume is enough to start a ramp, though the target has not
    // changed.
    voice->currentLeft = 0;
    Mix(64);
    // Position 64 is the loop end, already wrapped to 0 when the call returns.
    EXPECT_EQ(voice->positionInt, 0u);
    EXPECT_EQ(voice->rampRemaining, 0);
    EXPECT_EQ(voice->currentLeft, 65280);
}

// ---------------------------------------------------------------------------
// Sums and conversion

TEST(MixVoices, VoicesAddInIndexOrderWithoutHeadroom) {
    ConstantSample s;
    PlayOnVoiceZero(&s.sample, 0, Fixed(1));
    Voice* voices = VoiceTable();
    voices[63] = voices[0];
    // The assignment copied the index of voice 0 too, so it is put back to match the voice's place
    // in the table.
    voices[63].voiceIndex = 63;
    std::vector<float> span = Mix(4);
    // 1000 + 1000 with no scaling down: sums may pass the 16-bit range, and only the conversion
    // clips them.
    EXPECT_EQ(span[0], 2000.0f);
    EXPECT_EQ(span[1], 0.0f);
}

struct ConvertCase {
    const char* name;
    float input;
    int16_t output;
};

class Convert : public testing::TestWithParam<ConvertCase> {};

TEST_P(Convert, RoundsHalfToEvenAndClips) {
    const ConvertCase& c = GetParam();
    // The count passed to ConvertToPcm16 is in frames, so one frame needs two values in both
    // arrays.
    float input[2] = {c.input, -c.input};
    int16_t output[2] = {};
    ConvertToPcm16(output, input, 1);
    EXPECT_EQ(output[0], c.output);
}

// 2.5 and 3.5 together tell half to even from half upward, which would give 3 and 4. 32767.5 would
// round to 32768, which 16 bits cannot hold, so it has to clip.
INSTANTIATE_TEST_SUITE_P(Values, Convert,
                         testing::Values(ConvertCase{"twoAndAHalf", 2.5f, 2}, ConvertCase{"threeAndAHalf", 3.5f, 4},
                                         ConvertCase{"minusTwoAndAHalf", -2.5f, -2}, ConvertCase{"half", 0.5f, 0},
                                         ConvertCase{"justAboveHalf", 0.50001f, 1}, ConvertCase{"top", 32767.0f, 32767},
                                         ConvertCase{"topAndAHalf", 32767.5f, 32767},
                                         ConvertCase{"above", 40000.0f, 32767},
                                         ConvertCase{"bottom", -32768.0f, -32768},
                                         ConvertCase{"bottomAndAHalf", -32768.5f, -32768},
                                         ConvertCase{"below", -1.0e9f, -32768}),
                         [](const testing::TestParamInfo<ConvertCase>& info) { return std::string(info.param.name); });

TEST(Convert, TwoFullScaleVoicesClip) {
    TestSample s({30000, 30000, -30000, -30000}, kLoopForward, 0, 4);
    PlayOnVoiceZero(&s.sample, 0, Fixed(1));
    // A full copy of voice 0 shares its sample and position, so both play the same point in each
    // frame and add up to 60000 or -60000.
    VoiceTable()[1] = VoiceTable()[0];
    std::vector<float> span = Mix(4);
    std::vector<int16_t> pcm(8);
    ConvertToPcm16(pcm.data(), span.data(), 4);
    EXPECT_EQ(pcm[0], 32767);
    // Value 4 is the left side of frame 2, the first negative point. Clipping keeps the sign,
    // where a plain cut to 16 bits would turn -60000 into 5536.
    EXPECT_EQ(pcm[4], -32768);
    EXPECT_EQ(pcm[1], 0);
}

TEST(Convert, NothingForNoFramesOrMissingSpans) {
    float input[2] = {5.0f, 6.0f};
    int16_t output[2] = {1, 1};
    ConvertToPcm16(output, input, 0);
    ConvertToPcm16(output, nullptr, 1);
    ConvertToPcm16(nullptr, input, 1);
    // Still the initial 1: neither a count of 0 nor a missing input may write to the output.
    EXPECT_EQ(output[0], 1);
    // There is no result to check; a null span must simply return without being written to.
    MixVoices(nullptr, 4);
}

}  // namespace
