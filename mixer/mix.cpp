// The block mixer: MixVoices adds every sounding voice into a span of float
// stereo frames, resampled by linear interpolation and volume-ramped, one
// segment at a time; ConvertToPcm16 rounds and clips such a span to 16 bits.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>  // getenv: WOBIX_MIX_PATH forces a path
#include <cstring>
#include <type_traits>  // MakeMixCaches: zeroed memory is a valid record

#include "mixer/mix_kernels.h"
#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"
#include "mixer/mixer_state.h"

// Constants ------------------------------------------------------------------

// 1/255 in single precision (0x3B808081): volume to gain.
static const float kOneOver255 = 1.0f / 255.0f;
static const double kOneOver256 = 1.0 / 256.0;

// Short forward loops, unrolled ------------------------------------------------

// A loop that short, cut into a segment at every wrap, costs more in the
// per-segment work than in the kernel: the wide paths mix it from an unrolled
// copy instead, kUnrolledPoints points or more of the loop repeated, so that
// a segment lasts until the copy's end. The copy holds the same pair of points
// at each position as the sample does (the loader's guard point at the loop
// end repeats its start), so each frame is computed from the same values.
static const uint32_t kLongestUnrolledLoop = 256;
static const uint32_t kUnrolledPoints = 2048;

struct UnrolledLoop {
    const int16_t* data;  // the sample's data the copy was made from; null: none yet
    uint32_t loopStart;
    uint32_t loopLength;
    uint32_t length;  // points of whole loops in the copy, kUnrolledPoints or more
    // The loop repeated, one more point (the first again), and room for the
    // kernels' pair reads.
    int16_t points[kUnrolledPoints + kLongestUnrolledLoop + 8];
};

// Short ping-pong loops, unfolded ---------------------------------------------

// A ping-pong loop that starts at point 0 goes back and forth on a straight
// course u (in 2^-32 points) that the turns never break: forward at x = u for
// u below the loop's width W, backward at x = 2W - 1 - u (each turn mirrors x
// to 2b - x - 2^-32) up to 2W - 1, where it is one unit before point 0 going
// forward (whose frame is data[0], as at backward x = 0), and so on modulo
// 2W. The wide paths mix such a loop from a table over u: for each whole
// point of u the pair of points the frame reads and whether its fraction is
// mirrored (the fraction of 2W - 1 - u is that of u with every bit flipped),
// several periods long, so that a segment lasts until the table's end.
static const uint32_t kUnfoldedEntries = 1024;

struct UnfoldedLoop {
    const int16_t* data;  // the sample's data the table was made from; null: none yet
    uint32_t loopLength;
    uint32_t length;                         // entries: whole periods, kUnfoldedEntries or more
    int16_t loop[kLongestUnrolledLoop + 1];  // the loop's points and guard point the table was made from
    uint64_t entries[kUnfoldedEntries + 2 * kLongestUnrolledLoop];  // see MixTablePointAt
};

// State ----------------------------------------------------------------------

// kernels: the mixing path in use, chosen from the processor (or
// WOBIX_MIX_PATH) at the first mix, replaced by UseMixPath; shared by every
// mixer (the processor is the same for all).
static struct { std::atomic<const MixKernels*> kernels{nullptr}; } mix;

// The caches of one mixer: one copy per voice of its short forward loop
// (unrolled), one table per voice of its short ping-pong loop (unfolded), each
// made on first use and kept while the voice plays the same loop, written by
// the thread that mixes only.
struct MixCaches {
    UnrolledLoop unrolled[kVoiceCount];
    UnfoldedLoop unfolded[kVoiceCount];
};

// Helpers --------------------------------------------------------------------

// A 32.32 play position, signed and wide: one unit before point 0 is -1 (a
// mirror at loopStart 0), and the end of a segment with an extreme step can lie
// far beyond 2^64 units.
typedef __int128 Fixed;

static inline Fixed PointsToFixed(uint64_t points) {
    return Fixed(points) << 32;
}

// The voice's stored 32.32 position; 0xFFFFFFFF.FFFFFFFF is one unit before 0.
static inline Fixed LoadPosition(const Voice* voice) {
    uint64_t raw = (uint64_t(voice->positionInt) << 32) | voice->positionFrac;
    return Fixed(int64_t(raw));
}

static inline void StorePosition(Voice* voice, Fixed position) {
    uint64_t raw = uint64_t(int64_t(position));
    voice->positionInt = uint32_t(raw >> 32);
    voice->positionFrac = uint32_t(raw);
}

// Fixed gains, two frames per round; an odd last frame by itself.
static void MixConstant(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                        double leftGain, double rightGain) {
    int32_t pairs = frames / 2;
    for (int32_t i = 0; i < pairs; i++, out += 4) {
        double first = MixPointAt(data, position);
        position += stride;
        double second = MixPointAt(data, position);
        position += stride;
        MixAccumulate(out, first, leftGain, rightGain);
        MixAccumulate(out + 2, second, leftGain, rightGain);
    }
    if (frames & 1) MixAccumulate(out, MixPointAt(data, position), leftGain, rightGain);
}

// Running gains, one frame per round: each frame uses the gains in force,
// then they move by one increment.
static void MixRamp(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                    double* leftGain, double* rightGain, double leftIncrement, double rightIncrement) {
    double left = *leftGain;
    double right = *rightGain;
    for (int32_t i = 0; i < frames; i++, out += 2) {
        MixAccumulate(out, MixPointAt(data, position), left, right);
        position += stride;
        left += leftIncrement;
        right += rightIncrement;
    }
    *leftGain = left;
    *rightGain = right;
}

// Points from an unfolded table (see MixTablePointAt) at fixed gains.
void MixTableConstant(float* out, int32_t frames, const uint64_t* table, uint64_t position, uint64_t stride,
                      double leftGain, double rightGain) {
    for (int32_t i = 0; i < frames; i++, out += 2) {
        MixAccumulate(out, MixTablePointAt(table, position), leftGain, rightGain);
        position += stride;
    }
}

// Rounds to nearest, halfway cases to even (the default rounding mode), and
// clips; NaN (which no mix produces) gives 0 rather than an undefined cast.
static void ConvertValues(int16_t* output, const float* input, int32_t count) {
    for (int32_t i = 0; i < count; i++) output[i] = MixRoundToPcm16(input[i]);
}

// The mixing paths by number (kMixPathScalar ...): the name WOBIX_MIX_PATH
// and MixPathName give, the kernels (null: not in this build) and whether the
// processor has what they need (null: every processor the build runs on).
struct MixPath {
    const char* name;
    const MixKernels* const* kernels;
    bool (*processorHas)();
};

static const MixKernels* const kScalarPath = &kScalarKernels;
#if defined(__x86_64__) || defined(__i386__)
static const MixKernels* const kSse2Path = &kSse2Kernels;
static const MixKernels* const* const kAvx2Path = &kAvx2Kernels;
static const MixKernels* const* const kAvx512Path = &kAvx512Kernels;

static bool ProcessorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// (The AVX-512 path uses AVX2 kernels too; every processor with these has AVX2.)
static bool ProcessorHasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
}
#else
// The x86 paths' files are not built for other processors.
static const MixKernels* const kSse2Path = nullptr;
static const MixKernels* const kNoWidePath = nullptr;
static const MixKernels* const* const kAvx2Path = &kNoWidePath;
static const MixKernels* const* const kAvx512Path = &kNoWidePath;
static bool ProcessorHasAvx2() {
    return false;
}
static bool ProcessorHasAvx512() {
    return false;
}
#endif

static const MixPath kMixPaths[kMixPathCount] = {
    {"scalar", &kScalarPath, nullptr},
    {"sse2", &kSse2Path, nullptr},
    {"avx2", kAvx2Path, ProcessorHasAvx2},
    {"avx512", kAvx512Path, ProcessorHasAvx512},
};

// The kernels of a path, or null when the build or the processor lacks it.
static const MixKernels* KernelsOf(int32_t path) {
    if (path < 0 || path >= kMixPathCount) return nullptr;
    const MixPath& entry = kMixPaths[path];
    if (!*entry.kernels) return nullptr;
    if (entry.processorHas && !entry.processorHas()) return nullptr;
    return *entry.kernels;
}

// The widest path the processor has, unless WOBIX_MIX_PATH names another one
// it has.
static const MixKernels* DefaultKernels() {
    const char* forced = std::getenv("WOBIX_MIX_PATH");
    for (int32_t path = 0; forced && path < kMixPathCount; path++) {
        const MixKernels* kernels = KernelsOf(path);
        if (kernels && std::strcmp(forced, kMixPaths[path].name) == 0) return kernels;
    }
    for (int32_t path = kMixPathCount - 1; path >= 0; path--) {
        if (const MixKernels* kernels = KernelsOf(path)) return kernels;
    }
    return &kScalarKernels;
}

static const MixKernels* Kernels() {
    const MixKernels* kernels = mix.kernels.load(std::memory_order_acquire);
    if (!kernels) {
        kernels = DefaultKernels();
        mix.kernels.store(kernels, std::memory_order_release);
    }
    return kernels;
}

// Sets up a new ramp unless the one in progress still heads for the targets.
static void SetUpRamp(Voice* voice, uint32_t rampLength, float rampReciprocal) {
    if (voice->rampRemaining != 0 && voice->targetLeft == voice->rampTargetLeft &&
        voice->targetRight == voice->rampTargetRight)
        return;
    voice->rampTargetLeft = voice->targetLeft;
    voice->rampTargetRight = voice->targetRight;
    int32_t leftDifference = voice->targetLeft - voice->currentLeft / 256;
    int32_t rightDifference = voice->targetRight - voice->currentRight / 256;
    if (leftDifference == 0 && rightDifference == 0) {
        // Settled (the common case, once per segment): what the sums below
        // give for no difference, without them.
        voice->rampIncLeft = 0.0f;
        voice->rampIncRight = 0.0f;
        voice->rampRemaining = 0;
        return;
    }
    double reciprocal = double(rampReciprocal);
    voice->rampIncLeft = float(double(leftDifference) * double(kOneOver255) * reciprocal);
    voice->rampIncRight = float(double(rightDifference) * double(kOneOver255) * reciprocal);
    voice->rampRemaining = int32_t(rampLength);
}

// The position a forward loop continues at after passing its loop end: as far
// past loopStart as it overshot, modulo loopLength (what subtracting loopLength
// until the position is below the loop end gives, in constant time).
static Fixed WrapForward(Fixed position, uint64_t loopStart, uint64_t loopLength) {
    Fixed fraction = position & Fixed(0xFFFFFFFFu);
    Fixed whole = position >> 32;
    Fixed loopEnd = Fixed(loopStart + loopLength);
    Fixed overshoot = whole - loopEnd;
    // (Nearly always less than one loop: no 128-bit division then.)
    Fixed wrapped = Fixed(loopStart) + (overshoot < Fixed(loopLength) ? overshoot : overshoot % Fixed(loopLength));
    return (wrapped << 32) | fraction;
}

// Mirrors a position that reached a ping-pong boundary, again and again at the
// other boundary while it lies outside the loop, in constant time. Each mirror
// x -> 2b - x - 2^-32 is a reflection of z = 2(x - loopStart) + 1 (in 2^-32
// units) about 0 (at loopStart) or 2W (at the loop end, W the loop in units),
// so the mirrors fold z with period 4W. Returns the new direction.
static int32_t MirrorPingPong(Fixed* position, int32_t direction, uint64_t loopStart, uint64_t loopLength) {
    Fixed start = PointsToFixed(loopStart);
    Fixed width = PointsToFixed(loopLength);
    Fixed z = 2 * (*position - start) + 1;
    if (direction == kBackward) {
        z = -z;  // the mirror at loopStart
        if (z == -1) {
            // Landed exactly on loopStart: one unit before it, going forward.
            *position = start - 1;
            return kForward;
        }
    }
    Fixed period = 4 * width;
    Fixed folded = z < period ? z : z % period;  // z is positive here
    int32_t newDirection = kForward;
    if (folded > 2 * width) {
        folded = period - folded;
        newDirection = kBackward;
    }
    *position = start + (folded - 1) / 2;
    return newDirection;
}

// True when the loop can be mixed from an unrolled copy with the same bits:
// forward, short, and its guard point repeating its first point.
static bool Unrollable(const Sample* sample) {
    uint32_t length = sample->loopLength;
    return sample->loopType == kLoopForward && length != 0 && length <= kLongestUnrolledLoop && sample->data &&
           sample->data[sample->loopStart + length] == sample->data[sample->loopStart];
}

// The voice's unrolled copy of the sample's loop, made anew unless it already
// holds these points.
static const UnrolledLoop* UnrolledCopy(UnrolledLoop* copy, const Sample* sample) {
    const int16_t* loop = sample->data + sample->loopStart;
    uint32_t length = sample->loopLength;
    if (copy->data == sample->data && copy->loopStart == sample->loopStart && copy->loopLength == length &&
        std::memcmp(copy->points, loop, (size_t(length) + 1) * sizeof(int16_t)) == 0)
        return copy;
    uint32_t copies = (kUnrolledPoints + length - 1) / length;
    for (uint32_t i = 0; i < copies; i++) std::memcpy(copy->points + i * length, loop, length * sizeof(int16_t));
    copy->length = copies * length;
    copy->points[copy->length] = loop[0];
    copy->data = sample->data;
    copy->loopStart = sample->loopStart;
    copy->loopLength = length;
    return copy;
}

// True when the ping-pong loop can be mixed from an unfolded table with the
// same bits: short and starting at point 0 (elsewhere the frame one unit
// before the loop start reads the point before it, which the table lacks).
static bool Unfoldable(const Sample* sample) {
    return sample->loopType == kLoopPingPong && sample->loopStart == 0 && sample->loopLength != 0 &&
           sample->loopLength <= kLongestUnrolledLoop && sample->data;
}

// The voice's unfolded table of the sample's ping-pong loop, made anew
// unless it was made from these points.
static const UnfoldedLoop* UnfoldedTable(UnfoldedLoop* table, const Sample* sample) {
    const int16_t* loop = sample->data;
    uint32_t width = sample->loopLength;
    size_t bytes = (size_t(width) + 1) * sizeof(int16_t);
    if (table->data == loop && table->loopLength == width && std::memcmp(table->loop, loop, bytes) == 0) return table;
    uint32_t period = 2 * width;
    table->length = (kUnfoldedEntries + period - 1) / period * period;
    for (uint32_t j = 0; j < table->length; j++) {
        uint32_t m = j % period;
        bool backward = m >= width;
        uint32_t index = backward ? period - 1 - m : m;
        table->entries[j] = uint64_t(uint16_t(loop[index])) | (uint64_t(uint16_t(loop[index + 1])) << 16) |
                            (backward ? uint64_t(0xFFFFFFFFu) << 32 : 0);
    }
    std::memcpy(table->loop, loop, bytes);
    table->data = loop;
    table->loopLength = width;
    return table;
}

// The steps of a voice's mix --------------------------------------------------

// A voice on its way through one span: what the steps of MixVoice share.
struct VoiceRun {
    Voice* voice;
    const Sample* sample;
    const int16_t* data;
    uint64_t loopStart;
    uint64_t loopLength;
    uint64_t loopEnd;
    uint64_t step;
    Fixed position;
    int32_t direction;
};

// The gains of one segment: fixed (the targets) or running (a ramp).
struct SegmentGains {
    bool ramping;
    bool silent;  // fixed gains of 0: the segment only moves the position
    double fixedLeft;
    double fixedRight;
    double runningLeft;
    double runningRight;
};

// Frames from a position until it reaches or passes a boundary `distance`
// away at `step` per frame, when that happens within `remaining` frames
// (*reached then true); else remaining.
static int32_t FramesToReach(Fixed distance, uint64_t step, int32_t remaining, bool* reached) {
    *reached = false;
    if (distance <= 0) {
        *reached = true;
        return 0;
    }
    if (step == 0 || distance > Fixed(remaining) * Fixed(step)) return remaining;
    // The boundary is reached within the span: ceil(distance / step) <=
    // remaining exactly when distance <= remaining x step, so only these
    // segments divide. Exact for every distance: a far loop end (2^24 points
    // and more) is still reached by a step large enough. (A 64-bit division
    // where the numerator fits, as it nearly always does: the 128-bit one is
    // a library call.)
    *reached = true;
    Fixed numerator = distance + Fixed(step) - 1;
    Fixed frames = (numerator >> 64) == 0 ? Fixed(uint64_t(numerator) / step) : numerator / Fixed(step);
    return int32_t(frames);
}

// Step 1: frames until the position reaches or passes the loop boundary in
// the voice's direction (*atBoundary), or remaining.
static int32_t FramesToBoundary(const VoiceRun& run, int32_t remaining, bool* atBoundary) {
    bool backward = run.direction == kBackward;
    Fixed boundary = PointsToFixed(backward ? run.loopStart : run.loopEnd);
    Fixed distance = backward ? run.position - boundary : boundary - run.position;
    return FramesToReach(distance, run.step, remaining, atBoundary);
}

// Step 3: the segment's gains from the voice's targets and ramp.
static SegmentGains GainsOf(const Voice* voice) {
    SegmentGains gains;
    gains.ramping = voice->rampRemaining != 0;
    gains.fixedLeft = double(float(double(voice->targetLeft) * double(kOneOver255)));
    gains.fixedRight = double(float(double(voice->targetRight) * double(kOneOver255)));
    gains.runningLeft = 0.0;  // (used by ramps only)
    gains.runningRight = 0.0;
    if (gains.ramping) {
        gains.runningLeft = double(float(double(voice->currentLeft) * kOneOver256 * double(kOneOver255)));
        gains.runningRight = double(float(double(voice->currentRight) * kOneOver256 * double(kOneOver255)));
    }
    // Fixed gains of 0 add nothing to the frames (x + 0.0 is x for every
    // value a span holds; only -0.0 would change, and no sum of +0.0 and
    // products ever gives -0.0).
    gains.silent = !gains.ramping && gains.fixedLeft == 0.0 && gains.fixedRight == 0.0;
    return gains;
}

// Step 4: adds the segment's frames at out and moves the position past them.
static void MixSegment(const MixKernels* kernels, VoiceRun* run, SegmentGains* gains, float* out, int32_t segment) {
    const Voice* voice = run->voice;
    bool backward = run->direction == kBackward;
    int32_t frames = segment;
    uint64_t cursor = uint64_t(int64_t(run->position));
    uint64_t stride = backward ? uint64_t(0) - run->step : run->step;
    if (frames > 0 && run->position < 0 && !gains->silent) {
        // One unit before point 0 (a mirror at loopStart 0): the point
        // before the data stands in as the first point itself.
        double value = double(run->data[0]);
        if (gains->ramping) {
            MixAccumulate(out, value, gains->runningLeft, gains->runningRight);
            gains->runningLeft += double(voice->rampIncLeft);
            gains->runningRight += double(voice->rampIncRight);
        } else {
            MixAccumulate(out, value, gains->fixedLeft, gains->fixedRight);
        }
        out += 2;
        frames--;
        cursor += run->step;
    }
    if (gains->ramping) {
        if (frames > 0)
            kernels->mixRamp(out, frames, run->data, cursor, stride, &gains->runningLeft, &gains->runningRight,
                             double(voice->rampIncLeft), double(voice->rampIncRight));
    } else if (frames > 0 && !gains->silent) {
        kernels->mixConstant(out, frames, run->data, cursor, stride, gains->fixedLeft, gains->fixedRight);
    }
    Fixed travelled = Fixed(segment) * Fixed(run->step);
    run->position = backward ? run->position - travelled : run->position + travelled;
}

// Step 5: the voice's ramp after a segment of its frames.
static void AdvanceRamp(Voice* voice, const SegmentGains& gains, int32_t segment) {
    voice->currentLeft = int32_t(std::nearbyint(gains.runningLeft * 255.0 * 256.0));
    voice->currentRight = int32_t(std::nearbyint(gains.runningRight * 255.0 * 256.0));
    voice->rampRemaining -= segment;
    if (voice->rampRemaining == 0) {
        voice->currentLeft = 256 * voice->targetLeft;
        voice->currentRight = 256 * voice->targetRight;
        voice->rampIncLeft = 0.0f;
        voice->rampIncRight = 0.0f;
    }
}

// Step 6: wraps, turns or ends the voice at its loop boundary; false when it
// ends.
static bool CrossBoundary(VoiceRun* run) {
    const Sample* sample = run->sample;
    if (sample->loopType == kLoopForward && run->loopLength != 0) {
        if (run->direction == kBackward) {
            // Only a ping-pong loop runs backward; a forward loop met
            // backward (a sample changed under a turned voice) turns.
            run->direction = kForward;
        } else {
            run->position = WrapForward(run->position, run->loopStart, run->loopLength);
        }
        return true;
    }
    if (sample->loopType == kLoopPingPong && run->loopLength != 0) {
        run->direction = MirrorPingPong(&run->position, run->direction, run->loopStart, run->loopLength);
        return true;
    }
    return false;
}

// A settled segment of a short forward loop, from the unrolled copy: the
// position goes on in the copy up to its end, then back into the loop as far
// past its start as the copy's end was passed (the copy holds whole loops).
// Returns the frames mixed.
static int32_t MixUnrolledSegment(const MixKernels* kernels, VoiceRun* run, const UnrolledLoop* copy,
                                  const SegmentGains& gains, float* out, int32_t remaining) {
    Fixed start = PointsToFixed(run->loopStart);
    Fixed offset = run->position - start;  // into the copy: 0 up to one loop
    bool reached;
    int32_t frames = FramesToReach(PointsToFixed(copy->length) - offset, run->step, remaining, &reached);
    if (frames > 0 && !gains.silent)
        kernels->mixConstant(out, frames, copy->points, uint64_t(offset), run->step, gains.fixedLeft, gains.fixedRight);
    offset += Fixed(frames) * Fixed(run->step);
    Fixed whole = offset >> 32;
    Fixed loop = Fixed(run->loopLength);
    Fixed inLoop = whole < loop ? whole : whole % loop;
    run->position = start + ((inLoop << 32) | (offset & Fixed(0xFFFFFFFFu)));
    return frames;
}

// A settled segment of a short ping-pong loop, from the unfolded table: the
// course goes on in the table up to its end, then back to the position and
// direction it stands for.
static int32_t MixUnfoldedSegment(const MixKernels* kernels, VoiceRun* run, const UnfoldedLoop* table,
                                  const SegmentGains& gains, float* out, int32_t remaining) {
    Fixed width = PointsToFixed(run->loopLength);
    Fixed period = 2 * width;
    Fixed course;
    if (run->direction == kBackward)
        course = period - 1 - run->position;
    else
        course = run->position < 0 ? period - 1 : run->position;
    bool reached;
    int32_t frames = FramesToReach(PointsToFixed(table->length) - course, run->step, remaining, &reached);
    if (frames > 0 && !gains.silent)
        kernels->mixTable(out, frames, table->entries, uint64_t(course), run->step, gains.fixedLeft, gains.fixedRight);
    Fixed last = course + Fixed(frames - 1) * Fixed(run->step);  // the last frame's course
    if (last >= period) last %= period;
    course = last + Fixed(run->step);
    if (course >= period) course %= period;
    if (course < width) {
        run->position = course;
        run->direction = kForward;
    } else if (course == period - 1) {
        // At point 0 itself: a backward frame that steps onto it exactly
        // turns there (one unit before point 0, going forward); a step that
        // passes turns beyond it lands there going backward.
        bool exactly = last >= width && last + Fixed(run->step) == period - 1;
        run->position = exactly ? Fixed(-1) : Fixed(0);
        run->direction = exactly ? kForward : kBackward;
    } else {
        run->position = period - 1 - course;
        run->direction = kBackward;
    }
    return frames;
}

// A settled voice at gains 0 that stays clear of its loop boundary over the
// span: moves it on, as the steps below would (their ramp set-up, one silent
// segment), without them. False, changing nothing, for any other voice.
static bool MoveSilentVoice(Voice* voice, int32_t count) {
    if (voice->rampRemaining != 0 || voice->targetLeft != 0 || voice->targetRight != 0 ||
        voice->currentLeft / 256 != 0 || voice->currentRight / 256 != 0)
        return false;
    const Sample* sample = voice->sample;
    uint64_t loopStart = sample->loopStart;
    uint64_t loopEnd = loopStart + sample->loopLength;
    if (!sample->data && loopEnd != 0) return false;  // ends at once
    uint64_t step = (uint64_t(voice->stepInt) << 32) | voice->stepFrac;
    Fixed position = LoadPosition(voice);
    bool backward = voice->direction == kBackward;
    Fixed boundary = PointsToFixed(backward ? loopStart : loopEnd);
    Fixed distance = backward ? position - boundary : boundary - position;
    Fixed travelled = Fixed(count) * Fixed(step);
    if (distance <= travelled) return false;  // (distance > 0 too: count is at least 1)
    voice->rampTargetLeft = 0;
    voice->rampTargetRight = 0;
    voice->rampIncLeft = 0.0f;
    voice->rampIncRight = 0.0f;
    StorePosition(voice, backward ? position - travelled : position + travelled);
    return true;
}

// Mixes one voice over the span, one segment at a time: a segment ends at the
// loop boundary, at the end of a ramp or at the span's end.
static void MixVoice(const MixKernels* kernels, const Mixer* mixer, Voice* voice, UnrolledLoop* unrolled,
                     UnfoldedLoop* unfolded, float* span, int32_t count) {
    if (kernels->takesShortcuts && MoveSilentVoice(voice, count)) return;
    VoiceRun run;
    run.voice = voice;
    run.sample = voice->sample;
    run.data = run.sample->data;
    run.loopStart = run.sample->loopStart;
    run.loopLength = run.sample->loopLength;
    run.loopEnd = run.loopStart + run.loopLength;
    run.step = (uint64_t(voice->stepInt) << 32) | voice->stepFrac;
    run.position = LoadPosition(voice);
    run.direction = voice->direction;
    // A loop end of 0 has no data to read; a voice without data ends at once.
    bool sounding = run.data || run.loopEnd == 0;
    const UnrolledLoop* copy = nullptr;
    const UnfoldedLoop* table = nullptr;
    bool unrollable = kernels->takesShortcuts && Unrollable(run.sample);
    bool unfoldable = kernels->takesShortcuts && Unfoldable(run.sample);
    int32_t done = 0;

    while (sounding) {
        int32_t remaining = count - done;
        // Step 2: the volume ramp.
        SetUpRamp(voice, mixer->rampLength, mixer->rampReciprocal);
        SegmentGains gains = GainsOf(voice);
        float* out = span + 2 * done;

        if (unrollable && !gains.ramping && run.direction == kForward && run.position >= PointsToFixed(run.loopStart) &&
            run.position < PointsToFixed(run.loopEnd)) {
            if (!copy) copy = UnrolledCopy(unrolled, run.sample);
            done += MixUnrolledSegment(kernels, &run, copy, gains, out, remaining);
            if (done >= count) break;
            continue;
        }
        if (unfoldable && !gains.ramping && run.position < PointsToFixed(run.loopEnd) &&
            (run.direction == kForward ? run.position >= -1 : run.position > 0)) {
            if (!table) table = UnfoldedTable(unfolded, run.sample);
            done += MixUnfoldedSegment(kernels, &run, table, gains, out, remaining);
            if (done >= count) break;
            continue;
        }

        bool atBoundary;
        int32_t segment = FramesToBoundary(run, remaining, &atBoundary);
        bool cutByRamp = gains.ramping && voice->rampRemaining < segment;
        if (cutByRamp) {
            segment = voice->rampRemaining;
            atBoundary = false;
        }
        MixSegment(kernels, &run, &gains, out, segment);
        done += segment;
        if (gains.ramping) AdvanceRamp(voice, gains, segment);
        if (cutByRamp) continue;
        if (atBoundary && !CrossBoundary(&run)) sounding = false;
        if (done >= count) break;
    }

    if (!sounding) {
        voice->sample = nullptr;
        run.position = 0;
    }
    StorePosition(voice, run.position);
    voice->direction = run.direction;
}

// Public functions -----------------------------------------------------------

// The reference mixes every loop as it is, cut at each wrap.
const MixKernels kScalarKernels = {"scalar", MixConstant, MixRamp, ConvertValues, MixTableConstant, false};

// Zeroed memory from calloc rather than a zeroing constructor: a large
// block comes straight from the system's zero pages, so only the caches a
// voice uses are ever touched (each page costs a fault the first time).
MixCaches* MakeMixCaches() {
    static_assert(std::is_trivially_default_constructible_v<MixCaches>, "zeroed memory is a valid MixCaches");
    return static_cast<MixCaches*>(std::calloc(1, sizeof(MixCaches)));
}

void ReleaseMixCaches(MixCaches* caches) {
    std::free(caches);
}

void MixVoices(Mixer* mixer, float* span, int32_t frameCount) {
    if (!span || frameCount <= 0) return;
    const MixKernels* kernels = Kernels();
    Voice* voices = mixer->voices;
    MixCaches* caches = mixer->caches;
    for (int32_t i = 0; i < kVoiceCount; i++) {
        if (voices[i].sample)
            MixVoice(kernels, mixer, &voices[i], &caches->unrolled[i], &caches->unfolded[i], span, frameCount);
    }
}

void MixVoices(float* span, int32_t frameCount) {
    MixVoices(DefaultMixer(), span, frameCount);
}

void ConvertToPcm16(int16_t* output, const float* input, int32_t frameCount) {
    if (!output || !input || frameCount <= 0) return;
    Kernels()->convert(output, input, 2 * frameCount);
}

int16_t MixRoundToPcm16(float input) {
    // Round to nearest, halfway cases to even (the default rounding mode).
    double value = std::nearbyint(double(input));
    if (value > 32767.0) value = 32767.0;
    if (value < -32768.0) value = -32768.0;
    if (value != value) value = 0.0;
    return int16_t(value);
}

bool MixPathAvailable(int32_t path) {
    return KernelsOf(path) != nullptr;
}

bool UseMixPath(int32_t path) {
    const MixKernels* kernels = KernelsOf(path);
    if (!kernels) return false;
    mix.kernels.store(kernels, std::memory_order_release);
    return true;
}

int32_t CurrentMixPath() {
    const MixKernels* kernels = Kernels();
    for (int32_t path = 0; path < kMixPathCount; path++) {
        if (KernelsOf(path) == kernels) return path;
    }
    return kMixPathScalar;
}

const char* MixPathName(int32_t path) {
    return path >= 0 && path < kMixPathCount ? kMixPaths[path].name : "";
}
