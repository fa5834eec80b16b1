// The block mixer: MixVoices adds every sounding voice into a span of float
// stereo frames, resampled by linear interpolation and volume-ramped, one
// segment at a time; ConvertToPcm16 rounds and clips such a span to 16 bits.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>  // getenv: WOBIX_MIX_PATH forces a path
#include <cstring>

#include "mixer/mix_kernels.h"
#include "mixer/mixer.h"

// Constants ------------------------------------------------------------------

// 1/255 in single precision (0x3B808081): volume to gain.
static const float kOneOver255 = 1.0f / 255.0f;
static const double kOneOver256 = 1.0 / 256.0;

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

// Rounds to nearest, halfway cases to even (the default rounding mode), and
// clips; NaN (which no mix produces) gives 0 rather than an undefined cast.
static void ConvertValues(int16_t* output, const float* input, int32_t count) {
    for (int32_t i = 0; i < count; i++) output[i] = MixRoundToPcm16(input[i]);
}

// The mixing path in use: chosen from the processor (or WOBIX_MIX_PATH) at
// the first mix, replaced by UseMixPath.
static std::atomic<const MixKernels*> currentKernels{nullptr};

static const MixKernels* KernelsOf(int32_t path) {
    switch (path) {
        case kMixPathScalar:
            return &kScalarKernels;
#if defined(__x86_64__) || defined(__i386__)
        case kMixPathSse2:
            return &kSse2Kernels;
        case kMixPathAvx2:
            if (!kAvx2Kernels) return nullptr;
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") ? kAvx2Kernels : nullptr;
#endif
        default:
            return nullptr;
    }
}

// The widest path the processor has, unless WOBIX_MIX_PATH names another one
// it has (scalar, sse2 or avx2).
static const MixKernels* DefaultKernels() {
    const char* forced = std::getenv("WOBIX_MIX_PATH");
    if (forced) {
        for (int32_t path = 0; path < kMixPathCount; path++) {
            const MixKernels* kernels = KernelsOf(path);
            if (kernels && std::strcmp(forced, kernels->name) == 0) return kernels;
        }
    }
    for (int32_t path = kMixPathCount - 1; path >= 0; path--) {
        if (const MixKernels* kernels = KernelsOf(path)) return kernels;
    }
    return &kScalarKernels;
}

static const MixKernels* Kernels() {
    const MixKernels* kernels = currentKernels.load(std::memory_order_acquire);
    if (!kernels) {
        kernels = DefaultKernels();
        currentKernels.store(kernels, std::memory_order_release);
    }
    return kernels;
}

// Sets up a new ramp unless the one in progress still heads for the targets.
static void SetUpRamp(Voice* voice) {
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
    double reciprocal = double(RampReciprocal());
    voice->rampIncLeft = float(double(leftDifference) * double(kOneOver255) * reciprocal);
    voice->rampIncRight = float(double(rightDifference) * double(kOneOver255) * reciprocal);
    voice->rampRemaining = (leftDifference != 0 || rightDifference != 0) ? int32_t(RampLength()) : 0;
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

// Mixes one voice over the span; see MixVoices.
static void MixVoice(const MixKernels* kernels, Voice* voice, float* span, int32_t count) {
    const Sample* sample = voice->sample;
    const int16_t* data = sample->data;
    uint64_t loopStart = sample->loopStart;
    uint64_t loopLength = sample->loopLength;
    uint64_t loopEnd = loopStart + loopLength;
    uint64_t step = (uint64_t(voice->stepInt) << 32) | voice->stepFrac;
    Fixed position = LoadPosition(voice);
    int32_t direction = voice->direction;
    bool sounding = true;
    int32_t done = 0;

    // A loop end of 0 has no data to read; a voice without data ends at once.
    if (!data && loopEnd != 0) sounding = false;

    while (sounding) {
        int32_t remaining = count - done;
        bool backward = direction == kBackward;

        // 1. Frames until the position reaches or passes the loop boundary.
        Fixed boundary = PointsToFixed(backward ? loopStart : loopEnd);
        Fixed distance = backward ? position - boundary : boundary - position;
        int32_t segment = remaining;
        bool atBoundary = false;
        if (distance <= 0) {
            segment = 0;
            atBoundary = true;
        } else if (step != 0 && distance <= Fixed(remaining) * Fixed(step)) {
            // The boundary is reached within the span: ceil(distance / step)
            // <= remaining exactly when distance <= remaining x step, so only
            // these segments divide. Exact for every distance: a far loop end
            // (2^24 points and more) is still reached by a step large enough.
            // (A 64-bit division where the numerator fits, as it nearly
            // always does: the 128-bit one is a library call.)
            Fixed numerator = distance + Fixed(step) - 1;
            Fixed frames = (numerator >> 64) == 0 ? Fixed(uint64_t(numerator) / step) : numerator / Fixed(step);
            segment = int32_t(frames);
            atBoundary = true;
        }

        // 2, 3. Volume ramp.
        SetUpRamp(voice);
        bool ramping = voice->rampRemaining != 0;
        bool cutByRamp = false;
        if (ramping && voice->rampRemaining < segment) {
            segment = voice->rampRemaining;
            atBoundary = false;
            cutByRamp = true;
        }

        // 4, 5. Gains and the segment's frames.
        double fixedLeft = double(float(double(voice->targetLeft) * double(kOneOver255)));
        double fixedRight = double(float(double(voice->targetRight) * double(kOneOver255)));
        double runningLeft = double(float(double(voice->currentLeft) * kOneOver256 * double(kOneOver255)));
        double runningRight = double(float(double(voice->currentRight) * kOneOver256 * double(kOneOver255)));
        // Fixed gains of 0 add nothing to the frames (x + 0.0 is x for every
        // value a span holds; only -0.0 would change, and no sum of +0.0 and
        // products ever gives -0.0): such a segment only moves the position.
        bool silent = !ramping && fixedLeft == 0.0 && fixedRight == 0.0;
        float* out = span + 2 * done;
        int32_t frames = segment;
        uint64_t cursor = uint64_t(int64_t(position));
        uint64_t stride = backward ? uint64_t(0) - step : step;
        if (frames > 0 && position < 0 && !silent) {
            // One unit before point 0 (a mirror at loopStart 0): the point
            // before the data stands in as the first point itself.
            double value = double(data[0]);
            if (ramping) {
                MixAccumulate(out, value, runningLeft, runningRight);
                runningLeft += double(voice->rampIncLeft);
                runningRight += double(voice->rampIncRight);
            } else {
                MixAccumulate(out, value, fixedLeft, fixedRight);
            }
            out += 2;
            frames--;
            cursor += step;
        }
        if (ramping) {
            if (frames > 0)
                kernels->mixRamp(out, frames, data, cursor, stride, &runningLeft, &runningRight,
                                 double(voice->rampIncLeft), double(voice->rampIncRight));
        } else if (frames > 0 && !silent) {
            kernels->mixConstant(out, frames, data, cursor, stride, fixedLeft, fixedRight);
        }
        Fixed travelled = Fixed(segment) * Fixed(step);
        position = backward ? position - travelled : position + travelled;
        done += segment;

        // 6. Ramp bookkeeping.
        if (ramping) {
            voice->currentLeft = int32_t(std::nearbyint(runningLeft * 255.0 * 256.0));
            voice->currentRight = int32_t(std::nearbyint(runningRight * 255.0 * 256.0));
            voice->rampRemaining -= segment;
            if (voice->rampRemaining == 0) {
                voice->currentLeft = 256 * voice->targetLeft;
                voice->currentRight = 256 * voice->targetRight;
                voice->rampIncLeft = 0.0f;
                voice->rampIncRight = 0.0f;
            }
        }
        if (cutByRamp) continue;

        // 7. Wrap, turn or end at the boundary.
        if (atBoundary) {
            if (sample->loopType == kLoopForward && loopLength != 0) {
                if (backward) {
                    // Only a ping-pong loop runs backward; a forward loop met
                    // backward (a sample changed under a turned voice) turns.
                    direction = kForward;
                } else {
                    position = WrapForward(position, loopStart, loopLength);
                }
            } else if (sample->loopType == kLoopPingPong && loopLength != 0) {
                direction = MirrorPingPong(&position, direction, loopStart, loopLength);
            } else {
                sounding = false;
                break;
            }
        }
        if (done >= count) break;
    }

    if (!sounding) {
        voice->sample = nullptr;
        position = 0;
    }
    StorePosition(voice, position);
    voice->direction = direction;
}

// Public functions -----------------------------------------------------------

const MixKernels kScalarKernels = {"scalar", MixConstant, MixRamp, ConvertValues};

void MixVoices(float* span, int32_t frameCount) {
    if (!span || frameCount <= 0) return;
    const MixKernels* kernels = Kernels();
    Voice* voices = VoiceTable();
    for (int32_t i = 0; i < kVoiceCount; i++) {
        if (voices[i].sample) MixVoice(kernels, &voices[i], span, frameCount);
    }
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
    currentKernels.store(kernels, std::memory_order_release);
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
    switch (path) {
        case kMixPathScalar:
            return kScalarKernels.name;
        case kMixPathSse2:
            return kSse2Kernels.name;
        case kMixPathAvx2:
            return "avx2";
        default:
            return "";
    }
}
