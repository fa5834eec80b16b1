// The block mixer's wide paths against the scalar reference: the same voices
// mixed on every path this processor has must give the same float frames and
// the same voice state, bit for bit, and the same 16-bit values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "mixer/mix_kernels.h"
#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"
#include "stream/stream.h"

namespace {

bool NoOpen(void*, int32_t) {
    return true;
}
void NoPlay(void*, const int16_t*, uint32_t) {}
void NoReset(void*) {}
void NoClose(void*) {}
const AudioDevice kQuietDevice = {NoOpen, NoPlay, nullptr, NoReset, NoClose, nullptr, nullptr, nullptr};

void OpenAt(int32_t rate) {
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    UseAudioDevice(&kQuietDevice);
    ASSERT_TRUE(OpenOutput(rate));
}

// The wide paths this processor has (the reference itself is left out).
std::vector<int32_t> WidePaths() {
    std::vector<int32_t> paths;
    for (int32_t path = kMixPathScalar + 1; path < kMixPathCount; path++)
        if (MixPathAvailable(path)) paths.push_back(path);
    return paths;
}

// A Sample over owned points: length points, the loop, and the guard point
// at the loop end as the loader prepares it.
struct OwnedSample {
    std::vector<int16_t> points;
    Sample sample = {};
};

void MakeSample(OwnedSample* s, std::mt19937_64& random, uint32_t length, uint8_t loopType, uint32_t loopStart,
                uint32_t loopLength) {
    s->points.assign(length + 8, 0);
    std::uniform_int_distribution<int> value(-32768, 32767);
    for (uint32_t i = 0; i < length; i++) s->points[i] = int16_t(value(random));
    if (length > 1) {  // full-scale points, where the differences are largest
        s->points[0] = -32768;
        s->points[length - 1] = 32767;
    }
    s->sample = {};
    s->sample.data = s->points.data();
    s->sample.length = length;
    s->sample.loopType = loopType;
    s->sample.loopStart = loopStart;
    s->sample.loopLength = loopLength;
    s->sample.bitsPerPoint = 16;
    uint32_t end = loopStart + loopLength;
    if (loopType == kLoopForward) s->points[end] = s->points[loopStart];
    if (loopType == kLoopPingPong) s->points[end] = s->points[end - 1];
    if (loopType == kLoopNone) s->points[end] = 0;
}

// What a scenario varies: the kinds of step and where voices start.
struct Scenario {
    const char* name;
    uint64_t smallestStep;  // 32.32
    uint64_t largestStep;
    bool nearBoundaries;   // start one to three steps before the boundary
    bool retarget;         // new targets between calls: ramps start mid-block
    bool pointBeforeData;  // ping-pong voices one unit before point 0
    bool shortLoops;       // loops of 1 to 64 points (and around the longest the wide paths unroll)
    bool rewriteLoops;     // new points in every loop between calls, the samples' places kept
    bool wholePoints;      // steps and positions of whole points: frames land on the loop boundaries
};

uint64_t RandomStep(std::mt19937_64& random, const Scenario& c) {
    // Spread over the orders of magnitude between the smallest and the
    // largest step, with an odd fraction so interpolation is exercised.
    double low = std::log2(double(c.smallestStep));
    double high = std::log2(double(c.largestStep));
    double exponent = std::uniform_real_distribution<double>(low, high)(random);
    uint64_t step = uint64_t(std::exp2(exponent));
    if (step < c.smallestStep) step = c.smallestStep;
    if (step > c.largestStep) step = c.largestStep;
    if (c.wholePoints) return step < (1ull << 32) ? 1ull << 32 : step >> 32 << 32;
    return step | 1;
}

// Sets every voice from the random stream: samples of the three kinds, the
// positions the voice invariants allow, volumes with ramps in progress.
void RandomVoices(std::mt19937_64& random, const Scenario& c, std::vector<OwnedSample>& samples) {
    auto pick = [&](uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(random); };
    Voice* voices = VoiceTable();
    for (int32_t i = 0; i < kVoiceCount; i++) {
        Voice* v = &voices[i];
        if (pick(8) == 0) {
            v->sample = nullptr;  // idle
            continue;
        }
        OwnedSample& s = samples[pick(samples.size())];
        const Sample& sample = s.sample;
        uint64_t loopStart = sample.loopStart;
        uint64_t loopEnd = loopStart + sample.loopLength;
        uint64_t step = RandomStep(random, c);
        v->sample = &s.sample;
        v->direction = (sample.loopType == kLoopPingPong && pick(2)) ? kBackward : kForward;
        uint64_t position;
        uint64_t lowest = v->direction == kBackward ? loopStart : 0;
        if (c.nearBoundaries) {
            uint64_t before = step * (1 + pick(3)) + pick(4096);
            uint64_t boundary = (v->direction == kBackward ? loopStart : loopEnd) << 32;
            position = v->direction == kBackward ? boundary + before : boundary - before;
            uint64_t low = lowest << 32, high = (loopEnd << 32) - 1;
            if (v->direction == kBackward ? position < boundary || position > high
                                          : position > boundary || position < low)
                position = low + pick(high - low + 1);
        } else {
            position = (lowest << 32) + pick(((loopEnd - lowest) << 32));
        }
        if (c.wholePoints) position = position >> 32 << 32;
        if (c.pointBeforeData && sample.loopType == kLoopPingPong && loopStart == 0 && pick(2)) {
            position = ~uint64_t(0);  // one unit before point 0, going forward
            v->direction = kForward;
        }
        v->positionInt = uint32_t(position >> 32);
        v->positionFrac = uint32_t(position);
        v->stepInt = uint32_t(step >> 32);
        v->stepFrac = uint32_t(step);
        v->targetLeft = int32_t(pick(4) == 0 ? 0 : pick(509));
        v->targetRight = int32_t(pick(4) == 0 ? 0 : pick(509));
        v->currentLeft = int32_t(pick(509 * 256));
        v->currentRight = int32_t(pick(509 * 256));
        v->rampRemaining = 0;
        v->rampTargetLeft = v->targetLeft;
        v->rampTargetRight = v->targetRight;
        v->rampIncLeft = v->rampIncRight = 0.0f;
        if (pick(3) == 0) {
            // Silent and settled: a voice that only moves on.
            v->targetLeft = v->targetRight = v->rampTargetLeft = v->rampTargetRight = 0;
            v->currentLeft = v->currentRight = 0;
        } else if (pick(2) == 0) {
            // A ramp in progress, part of the way through.
            v->rampRemaining = int32_t(1 + pick(RampLength()));
            // Increments as a ramp set-up makes them: a volume difference
            // times the single-precision 1/255 and 1/rampLength.
            const double oneOver255 = double(std::bit_cast<float>(uint32_t(0x3B808081)));
            v->rampIncLeft = float(double(int32_t(pick(1017)) - 508) * oneOver255 * double(RampReciprocal()));
            v->rampIncRight = float(double(int32_t(pick(1017)) - 508) * oneOver255 * double(RampReciprocal()));
        } else if (pick(2) == 0) {
            v->currentLeft = 256 * v->targetLeft;  // settled: constant gains
            v->currentRight = 256 * v->targetRight;
        }
    }
}

bool SameVoices(const Voice* a, const Voice* b, std::string* why) {
    for (int32_t i = 0; i < kVoiceCount; i++) {
        if (std::memcmp(&a[i], &b[i], sizeof(Voice)) != 0) {
            *why = "voice " + std::to_string(i) + " differs: position " + std::to_string(a[i].positionInt) + "." +
                   std::to_string(a[i].positionFrac) + " vs " + std::to_string(b[i].positionInt) + "." +
                   std::to_string(b[i].positionFrac) + ", direction " + std::to_string(a[i].direction) + " vs " +
                   std::to_string(b[i].direction) + ", loop " +
                   (a[i].sample
                        ? std::to_string(a[i].sample->loopType) + " of " + std::to_string(a[i].sample->loopLength) +
                              " from " + std::to_string(a[i].sample->loopStart)
                        : std::string("none"));
            return false;
        }
    }
    return true;
}

// First index where two spans differ bit for bit, or -1.
long FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size(); i++)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return long(i);
    return -1;
}

class PathsEqualTheReference : public testing::TestWithParam<Scenario> {};

// Many random voice tables, each mixed over a run of calls of random length
// (1 frame up to several blocks, odd and even) into spans already holding
// sound, first on the reference path and then on every wide path.
TEST_P(PathsEqualTheReference, FramesAndVoicesBitForBit) {
    const Scenario& c = GetParam();
    OpenAt(22050);
    const std::vector<int32_t> paths = WidePaths();
    for (uint64_t seed = 1; seed <= 40; seed++) {
        std::mt19937_64 random(seed * 7919 + std::hash<std::string>{}(c.name));
        auto pick = [&](uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(random); };
        std::vector<OwnedSample> samples(c.shortLoops ? 11 : 9);
        if (c.shortLoops) {
            // Loops that wrap or turn many times per block, most of them
            // within a frame at the larger steps.
            uint32_t forward = 1 + uint32_t(pick(64));
            uint32_t before = uint32_t(pick(100));
            MakeSample(&samples[0], random, before + forward + uint32_t(pick(50)), kLoopForward, before, forward);
            uint32_t tiny = 1 + uint32_t(pick(8));
            MakeSample(&samples[1], random, tiny, kLoopForward, 0, tiny);
            MakeSample(&samples[2], random, 64, kLoopForward, 0, 64);
            MakeSample(&samples[3], random, 300, kLoopForward, 20, 256);
            MakeSample(&samples[4], random, 300, kLoopForward, 20, 257);
            uint32_t pingPong = 1 + uint32_t(pick(64));
            MakeSample(&samples[5], random, 50 + pingPong, kLoopPingPong, uint32_t(pick(50)), pingPong);
            uint32_t tinyPingPong = 1 + uint32_t(pick(4));
            MakeSample(&samples[6], random, tinyPingPong, kLoopPingPong, 0, tinyPingPong);
            // A guard point that does not repeat the loop's first point.
            MakeSample(&samples[7], random, 40, kLoopForward, 5, 16);
            samples[7].points[21] = int16_t(samples[7].points[5] ^ 0x1234);
            uint32_t oneShot = 1 + uint32_t(pick(64));
            MakeSample(&samples[8], random, oneShot, kLoopNone, 0, oneShot);
            uint32_t fromZero = 1 + uint32_t(pick(64));
            MakeSample(&samples[9], random, fromZero + uint32_t(pick(20)), kLoopPingPong, 0, fromZero);
            uint32_t longest = 256 + uint32_t(pick(2));  // the longest unfolded, and one more
            MakeSample(&samples[10], random, longest, kLoopPingPong, 0, longest);
        } else {
            uint32_t oneShot = 1 + uint32_t(pick(3000));
            MakeSample(&samples[0], random, oneShot, kLoopNone, 0, oneShot);
            MakeSample(&samples[1], random, 2, kLoopNone, 0, 2);
            MakeSample(&samples[2], random, 4000, kLoopForward, 100 + uint32_t(pick(900)), 1 + uint32_t(pick(2900)));
            MakeSample(&samples[3], random, 64, kLoopForward, 0, 1);  // a loop of one point
            MakeSample(&samples[4], random, 5000, kLoopPingPong, uint32_t(pick(2000)), 1 + uint32_t(pick(2900)));
            MakeSample(&samples[5], random, 16, kLoopPingPong, 0, 2);
            MakeSample(&samples[6], random, 300, kLoopPingPong, 0, 300);
            MakeSample(&samples[7], random, 8, kLoopPingPong, 3, 1);
            MakeSample(&samples[8], random, 70000, kLoopForward, 0, 70000);  // beyond 16-bit indices
        }
        RandomVoices(random, c, samples);
        std::vector<Voice> start(VoiceTable(), VoiceTable() + kVoiceCount);

        // The calls: frame counts, span contents and retargets, fixed per seed.
        const int calls = 6;
        std::vector<int32_t> counts(calls);
        std::vector<std::vector<float>> spans(calls);
        std::vector<std::vector<int32_t>> targets(calls);
        std::vector<std::vector<std::vector<int16_t>>> points(calls);  // each sample's points at call k
        for (int k = 0; k < calls; k++) {
            for (OwnedSample& sample : samples) {
                points[k].push_back(sample.points);
                if (!c.rewriteLoops || k == 0) continue;
                // New points in the loop (its guard point as the loader makes it).
                std::vector<int16_t>& next = points[k].back();
                uint32_t start = sample.sample.loopStart, end = start + sample.sample.loopLength;
                for (uint32_t i = start; i < end; i++) next[i] = int16_t(next[i] + 1 + int32_t(pick(3)));
                if (sample.sample.loopType == kLoopForward) next[end] = next[start];
                if (sample.sample.loopType == kLoopPingPong) next[end] = next[end - 1];
            }
            counts[k] = int32_t(pick(5) == 0 ? 1 + pick(3) : 1 + pick(1500));
            spans[k].resize(2 * size_t(counts[k]));
            for (float& value : spans[k]) value = float(int32_t(pick(200001)) - 100000) / 7.0f;
            for (int32_t i = 0; i < kVoiceCount && c.retarget; i++)
                targets[k].push_back(pick(3) == 0 ? int32_t(pick(509)) : -1);
        }

        auto run = [&](int32_t path, std::vector<std::vector<float>>* out, std::vector<Voice>* voices) {
            ASSERT_TRUE(UseMixPath(path));
            std::copy(start.begin(), start.end(), VoiceTable());
            *out = spans;
            for (int k = 0; k < calls; k++) {
                for (size_t j = 0; j < samples.size(); j++)
                    std::copy(points[k][j].begin(), points[k][j].end(), samples[j].points.begin());
                for (int32_t i = 0; i < int32_t(targets[k].size()); i++)
                    if (targets[k][i] >= 0) VoiceTable()[i].targetLeft = targets[k][i];
                MixVoices((*out)[k].data(), counts[k]);
            }
            voices->assign(VoiceTable(), VoiceTable() + kVoiceCount);
        };
        std::vector<std::vector<float>> expected;
        std::vector<Voice> expectedVoices;
        run(kMixPathScalar, &expected, &expectedVoices);
        for (int32_t path : paths) {
            std::vector<std::vector<float>> got;
            std::vector<Voice> gotVoices;
            run(path, &got, &gotVoices);
            for (int k = 0; k < calls; k++) {
                long at = FirstDifference(got[k], expected[k]);
                ASSERT_EQ(at, -1) << MixPathName(path) << " seed " << seed << " call " << k << " value " << at << ": "
                                  << got[k][size_t(at)] << " vs " << expected[k][size_t(at)];
            }
            std::string why;
            ASSERT_TRUE(SameVoices(gotVoices.data(), expectedVoices.data(), &why))
                << MixPathName(path) << " seed " << seed << ": " << why;
        }
    }
    ASSERT_TRUE(UseMixPath(kMixPathScalar));
}

const uint64_t kUnit = 1;            // 2^-32 of a point
const uint64_t kPoint = 1ull << 32;  // one point
INSTANTIATE_TEST_SUITE_P(
    Voices, PathsEqualTheReference,
    testing::Values(
        Scenario{"tinySteps", kUnit, kPoint / 64, false, false, false, false, false, false},
        Scenario{"musicalSteps", kPoint / 8, 8 * kPoint, false, false, false, false, false, false},
        Scenario{"hugeSteps", 8 * kPoint, kPoint << 14, false, false, false, false, false, false},
        Scenario{"allStepsNearBoundaries", kUnit, kPoint << 12, true, false, true, false, false, false},
        Scenario{"rampsStartingMidBlock", kPoint / 8, 4 * kPoint, false, true, false, false, false, false},
        Scenario{"pointBeforeTheData", kPoint / 3, 3 * kPoint, true, true, true, false, false, false},
        Scenario{"shortLoopsMusicalSteps", kPoint / 8, 4 * kPoint, false, false, false, true, false, false},
        Scenario{"shortLoopsStepsFarAboveOne", 4 * kPoint, 64 * kPoint, false, false, false, true, false, false},
        Scenario{"shortLoopsNearBoundaries", kUnit, 64 * kPoint, true, false, true, true, false, false},
        Scenario{"shortLoopsRampsStartingMidBlock", kPoint / 8, 16 * kPoint, false, true, false, true, false, false},
        Scenario{"shortLoopsRewritten", kPoint / 4, 8 * kPoint, false, true, false, true, true, false},
        Scenario{"shortLoopsWholePoints", kPoint, 8 * kPoint, true, true, true, true, false, true}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// The conversion: values that round half to even, clip, are infinite, not a
// number or negative zero, in runs of every length around the register
// widths and at every alignment.
struct ConvertCase {
    const char* name;
    std::vector<float> values;
};

class ConvertPathsEqualTheReference : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertPathsEqualTheReference, EveryLengthAndAlignment) {
    const ConvertCase& c = GetParam();
    const std::vector<int32_t> paths = WidePaths();
    std::vector<float> input;
    std::mt19937 random(7);
    for (int i = 0; i < 160; i++) input.push_back(c.values[random() % c.values.size()]);
    for (int32_t offset = 0; offset < 8; offset++) {
        for (int32_t frames = 1; frames <= 40; frames++) {
            std::vector<int16_t> expected(2 * size_t(frames) + 4, 0x5A5A);
            ASSERT_TRUE(UseMixPath(kMixPathScalar));
            ConvertToPcm16(expected.data() + 1, input.data() + offset, frames);
            for (int32_t path : paths) {
                std::vector<int16_t> got(2 * size_t(frames) + 4, 0x5A5A);
                ASSERT_TRUE(UseMixPath(path));
                ConvertToPcm16(got.data() + 1, input.data() + offset, frames);
                ASSERT_EQ(got, expected) << MixPathName(path) << " offset " << offset << " frames " << frames;
            }
        }
    }
    ASSERT_TRUE(UseMixPath(kMixPathScalar));
}

const float kInf = std::numeric_limits<float>::infinity();
INSTANTIATE_TEST_SUITE_P(
    Values, ConvertPathsEqualTheReference,
    testing::Values(ConvertCase{"halfwayCases", {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, -2.5f, 32766.5f, -32767.5f}},
                    ConvertCase{"clipping", {32767.4f, 32767.5f, 32768.0f, -32768.5f, -32769.0f, 1e9f, -1e9f, 3e38f}},
                    ConvertCase{"specialValues", {kInf, -kInf, std::nanf(""), -0.0f, 0.0f, 1e-30f, -1e-30f}},
                    ConvertCase{"ordinarySound", {0.25f, -123.75f, 1000.49f, -1000.51f, 20000.0f, -7.0f, 3.0f}}),
    [](const testing::TestParamInfo<ConvertCase>& info) { return std::string(info.param.name); });

// The reference clips, rounds half to even and turns NaN into 0.
TEST(ConvertPaths, ReferenceValues) {
    ASSERT_TRUE(UseMixPath(kMixPathScalar));
    const float input[8] = {2.5f, -2.5f, 3.5f, 40000.0f, -kInf, std::nanf(""), -0.4f, 32767.5f};
    int16_t output[8];
    ConvertToPcm16(output, input, 4);
    const int16_t expected[8] = {2, -2, 4, 32767, -32768, 0, 0, 32767};
    EXPECT_EQ(std::vector<int16_t>(output, output + 8), std::vector<int16_t>(expected, expected + 8));
}

#if defined(__x86_64__)
// The kernels of a wide path this processor has.
const MixKernels* WideKernels(int32_t path) {
    if (path == kMixPathSse2) return &kSse2Kernels;
    if (path == kMixPathAvx2) return kAvx2Kernels;
    if (path == kMixPathAvx512) return kAvx512Kernels;
    return nullptr;
}

// The wide kernels read no point that the reference does not: each run of
// frames mixed from points that end where its reads end (one point after the
// highest frame's) and start where they start (the lowest frame's point), so
// that AddressSanitizer sees any read past either end. Forward and backward,
// at steps around the largest each size of window takes, over 1 to 120 frames.
TEST(WideKernels, ReadOnlyThePointsOfTheirFrames) {
    // Around the largest stride for windows of n points, (n - 1)/7 points,
    // and others at random up to 10 points.
    std::vector<uint64_t> steps = {kPoint / 9 + 5,    kPoint / 3 + 77,       kPoint,
                                   kPoint + 1,        (15 * kPoint) / 7,     (15 * kPoint) / 7 + 1,
                                   (31 * kPoint) / 7, (31 * kPoint) / 7 + 1, 9 * kPoint + 5};
    std::mt19937_64 random(5);
    for (int i = 0; i < 40; i++) steps.push_back(1 + random() % (10 * kPoint));
    for (int32_t path : WidePaths()) {
        const MixKernels* kernels = WideKernels(path);
        ASSERT_NE(kernels, nullptr);
        for (uint64_t step : steps) {
            for (bool backward : {false, true}) {
                for (int32_t frames = 1; frames <= 120; frames++) {
                    // The lowest frame's position lies within point 0.
                    uint64_t span = uint64_t(frames - 1) * step;
                    uint64_t lowest = random() & 0xFFFFFFFFu;
                    uint64_t position = backward ? lowest + span : lowest;
                    uint64_t stride = backward ? uint64_t(0) - step : step;
                    std::vector<int16_t> points(((lowest + span) >> 32) + 2);
                    for (int16_t& point : points) point = int16_t(random());
                    std::vector<float> expected(2 * size_t(frames), 0.5f);
                    std::vector<float> got = expected;
                    kScalarKernels.mixConstant(expected.data(), frames, points.data(), position, stride, 0.25, 0.75);
                    kernels->mixConstant(got.data(), frames, points.data(), position, stride, 0.25, 0.75);
                    std::string where = std::string(MixPathName(path)) + " step " + std::to_string(step) +
                                        (backward ? " backward" : "") + " frames " + std::to_string(frames);
                    ASSERT_EQ(FirstDifference(got, expected), -1) << "constant gains " << where;
                    double left = 0.5, right = 0.125;
                    double gotLeft = left, gotRight = right;
                    const double increment = double(float(1.0 / 255.0 / 64.0));
                    kScalarKernels.mixRamp(expected.data(), frames, points.data(), position, stride, &left, &right,
                                           increment, -increment);
                    kernels->mixRamp(got.data(), frames, points.data(), position, stride, &gotLeft, &gotRight,
                                     increment, -increment);
                    ASSERT_EQ(FirstDifference(got, expected), -1) << "running gains " << where;
                }
            }
        }
    }
}

// The kernels with gains of every kind, not just those a voice makes: fixed
// gains, and running gains where each sum of gain and increment is exact and
// where it is not (full-precision gains, an increment finer than the gain's
// last bit), down to the smallest doubles; on every wide path, forward and
// backward, over 1 to 100 frames.
TEST(WideKernels, AnyGainsAsTheReference) {
    struct Gains {
        const char* name;
        double left, right, leftIncrement, rightIncrement;
    };
    const double oneStep = double(float(1.0 / 255.0 / 64.0));
    const Gains cases[] = {
        {"asRampsMakeThem", double(0.5f), double(0.25f), -oneStep, 3 * oneStep},
        {"fullPrecision", 0.1, 1.0 / 3.0, 1e-3 / 7.0, -1e-3 / 9.0},
        {"incrementFinerThanTheGain", 0.75, 0.5, 1e-17, -3e-18},
        {"largeAgainstSmall", 3e5, 1e-9, 1e-12, -7.5},
        {"zeroGains", 0.0, 0.0, 0.0, 0.0},
        {"onlyIncrements", 0.0, 0.0, 1e-3 / 3.0, -oneStep},
        {"tinyGains", 1e-300, 3e-310, 0.0, 0.0},
        {"subnormalGains", 1e-320, -4e-322, 0.0, 0.0},
        {"tinyRamps", 0.5, 1e-290, 1e-300, 5e-324},
    };
    std::mt19937_64 random(11);
    std::vector<int16_t> points(8192);
    for (int16_t& point : points) point = int16_t(random());
    const uint64_t steps[] = {kPoint / 3 + 12345, kPoint, 2 * kPoint + kPoint / 7, 5 * kPoint + 1};
    for (int32_t path : WidePaths()) {
        const MixKernels* kernels = WideKernels(path);
        ASSERT_NE(kernels, nullptr);
        for (const Gains& g : cases) {
            for (uint64_t step : steps) {
                for (bool backward : {false, true}) {
                    for (int32_t frames = 1; frames <= 100; frames++) {
                        uint64_t position = (backward ? 7000 * kPoint : 100 * kPoint) + 0x89ABCDEFu;
                        uint64_t stride = backward ? uint64_t(0) - step : step;
                        // Sound, and silence (where a product too small for a float
                        // still gives its sign to a zero).
                        std::vector<float> span(2 * size_t(frames));
                        for (float& value : span)
                            value = random() % 3 == 0 ? 0.0f : float(int32_t(random() % 20001) - 10000) / 3.0f;
                        std::vector<float> expected = span, got = span;
                        double expectedLeft = g.left, expectedRight = g.right;
                        double gotLeft = g.left, gotRight = g.right;
                        kScalarKernels.mixRamp(expected.data(), frames, points.data(), position, stride, &expectedLeft,
                                               &expectedRight, g.leftIncrement, g.rightIncrement);
                        kernels->mixRamp(got.data(), frames, points.data(), position, stride, &gotLeft, &gotRight,
                                         g.leftIncrement, g.rightIncrement);
                        std::string where = std::string(MixPathName(path)) + " " + g.name + " step " +
                                            std::to_string(step) + (backward ? " backward" : "") + " frames " +
                                            std::to_string(frames);
                        ASSERT_EQ(FirstDifference(got, expected), -1) << "running gains " << where;
                        ASSERT_EQ(std::bit_cast<uint64_t>(gotLeft), std::bit_cast<uint64_t>(expectedLeft)) << where;
                        ASSERT_EQ(std::bit_cast<uint64_t>(gotRight), std::bit_cast<uint64_t>(expectedRight)) << where;
                        expected = got = span;
                        kScalarKernels.mixConstant(expected.data(), frames, points.data(), position, stride, g.left,
                                                   g.right);
                        kernels->mixConstant(got.data(), frames, points.data(), position, stride, g.left, g.right);
                        ASSERT_EQ(FirstDifference(got, expected), -1) << "fixed gains " << where;
                    }
                }
            }
        }
    }
}
#endif

TEST(MixPaths, SelectionRefusesWhatTheProcessorLacks) {
    EXPECT_TRUE(MixPathAvailable(kMixPathScalar));
#if defined(__x86_64__)
    EXPECT_TRUE(MixPathAvailable(kMixPathSse2));  // every x86-64 processor has SSE2
#endif
    EXPECT_FALSE(MixPathAvailable(-1));
    EXPECT_FALSE(MixPathAvailable(kMixPathCount));
    ASSERT_TRUE(UseMixPath(kMixPathScalar));
    EXPECT_FALSE(UseMixPath(kMixPathCount));
    EXPECT_EQ(CurrentMixPath(), kMixPathScalar);  // a refused path changes nothing
    for (int32_t path : WidePaths()) {
        ASSERT_TRUE(UseMixPath(path));
        EXPECT_EQ(CurrentMixPath(), path);
        EXPECT_STRNE(MixPathName(path), MixPathName(kMixPathScalar));
    }
    ASSERT_TRUE(UseMixPath(kMixPathScalar));
}

}  // namespace
