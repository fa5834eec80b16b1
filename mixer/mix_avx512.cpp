// The AVX-512 path of the block mixer: eight frames per round, their
// positions in the eight 64-bit lanes of a register, each frame computed
// exactly as the reference computes it (see mix_kernels.h). The round's
// points come from two windows of the sample (32, 16 or 8 points), each
// frame's pair picked out of them by word permutes instead of eight separate
// loads. Tables, conversion, large steps, runs of frames reading fewer than 9
// points, gains below 2^-990 and ramps whose running gains are not exact sums
// go to the AVX2 kernels. Built with AVX-512 F, BW, DQ and VL (and without
// fused multiply-add); mix.cpp calls it only on a processor that has them.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "mixer/mix_kernels.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512DQ__) && defined(__AVX512VL__)
// GCC 12's AVX-512 intrinsics fill the don't-care lanes of their results from
// a deliberately uninitialised value, which -Wmaybe-uninitialized reports in
// the header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>  // AVX-512

// The lanes hold frames 0, 4, 1, 5, 2, 6, 3 and 7 of a round, in that order:
// the left and right products then interleave into frames 0-3 and 4-7 with
// in-lane unpacks.
static inline __m512i LanePositions(uint64_t position, uint64_t stride) {
    return _mm512_set_epi64(int64_t(position + 7 * stride), int64_t(position + 3 * stride),
                            int64_t(position + 6 * stride), int64_t(position + 2 * stride),
                            int64_t(position + 5 * stride), int64_t(position + stride), int64_t(position + 4 * stride),
                            int64_t(position));
}

// Windows ---------------------------------------------------------------------

// A window holds kPoints points (32, 16 or 8), repeated to fill a register:
// the first points of the round's eight frames, when a stride of at most
// (kPoints - 1)/7 points keeps them within kPoints - 1 of each other (the
// fraction of frame 0 adds less than one). A second window one point further
// on holds the points after them.
template <int kPoints>
static inline __m512i LoadWindow(const int16_t* points) {
    if (kPoints == 32) return _mm512_loadu_si512(points);
    if (kPoints == 16) return _mm512_broadcast_i64x4(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(points)));
    return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(points)));
}

// The interpolated points of the round's frames (lanes as above), times
// 2^32, from the windows that start at point `start` of data. Every step is
// exact, as in the reference: the points times 2^32 and their difference are
// whole numbers below 2^53, and so is the difference times the fraction
// (below 2^49) and their sum.
template <int kPoints>
static inline __m512d WindowPointsAt(const int16_t* data, int64_t start, __m512i positions) {
    // Each lane's position less the window's start: its word 2 (the low half
    // of the point index) is then the point's place in the window, and the
    // word permute (which reads the low 5 bits of each index: a place within
    // the window, repeated as it is) puts that point, and the next one from
    // the second window, into word 2 of the lane, the other words 0.
    __m512i relative = _mm512_sub_epi64(positions, _mm512_set1_epi64(int64_t(uint64_t(start) << 32)));
    const __mmask32 word2 = 0x44444444u;
    __m512i points0 = _mm512_maskz_permutexvar_epi16(word2, relative, LoadWindow<kPoints>(data + start));
    __m512i points1 = _mm512_maskz_permutexvar_epi16(word2, relative, LoadWindow<kPoints>(data + start + 1));
    // A point p there, its sign bit flipped, under the exponent of 2^52 is
    // the double 2^52 + (p + 2^15) x 2^32; less that bias, p x 2^32.
    const __m512i magic = _mm512_set1_epi64(0x4330800000000000LL);
    const __m512d bias = _mm512_set1_pd(4503599627370496.0 + 140737488355328.0);  // 2^52 + 2^47
    __m512d biased0 = _mm512_castsi512_pd(_mm512_xor_si512(points0, magic));
    __m512d difference = _mm512_sub_pd(_mm512_castsi512_pd(_mm512_xor_si512(points1, magic)), biased0);
    __m512d p0 = _mm512_sub_pd(biased0, bias);
    // The fraction times 2^-32, exactly: the double 2^20 + fraction x 2^-32
    // (the fraction as the low mantissa bits) less 2^20.
    const __m512i exponent = _mm512_set1_epi64(0x4130000000000000LL);
    __m512i fraction =
        _mm512_ternarylogic_epi64(positions, _mm512_set1_epi64(0xFFFFFFFFLL), exponent, 0xEA);  // a & b | c
    __m512d t = _mm512_sub_pd(_mm512_castsi512_pd(fraction), _mm512_castsi512_pd(exponent));
    return _mm512_add_pd(p0, _mm512_mul_pd(difference, t));
}

// Where the windows of a call's rounds may start. The points the frames read
// run from the lowest frame's point to the point after the highest frame's;
// a round's two windows lie within them: they start at the round's frame 0
// going forward and end at the point after it going backward, moved back
// inside where they would stick out. Unusable for a stride too large or
// frames reading fewer points than the two windows span.
struct WindowPlan {
    bool usable;
    int64_t lowest;        // the lowest start
    int64_t highestStart;  // the highest start
    int64_t startOffset;   // from the round's frame 0's point to its windows' start
};

template <int kPoints>
static inline WindowPlan PlanWindows(int32_t frames, uint64_t position, uint64_t stride) {
    const uint64_t largestStride = (uint64_t(kPoints - 1) << 32) / 7;
    WindowPlan plan;
    bool backward = int64_t(stride) < 0;
    uint64_t magnitude = backward ? uint64_t(0) - stride : stride;
    int64_t first = int64_t(position >> 32);
    int64_t last = int64_t((position + uint64_t(frames - 1) * stride) >> 32);
    plan.lowest = backward ? last : first;
    plan.highestStart = (backward ? first : last) + 1 - kPoints;
    plan.startOffset = backward ? 1 - kPoints : 0;
    plan.usable = frames > 0 && magnitude <= largestStride && plan.highestStart >= plan.lowest;
    return plan;
}

static inline int64_t WindowStart(const WindowPlan& plan, uint64_t position) {
    int64_t start = int64_t(position >> 32) + plan.startOffset;
    return start < plan.lowest ? plan.lowest : start > plan.highestStart ? plan.highestStart : start;
}

// Mixing ---------------------------------------------------------------------

// Adds the first `count` of the eight frames' values (lanes as above) times
// the gains to the frames at out, touching no frame past them. (Values times
// 2^32 and gains times 2^-32 give the same products, rounded alike.)
template <bool kAllEight>
static inline void AccumulateEight(float* out, __m512d values, __m512d leftGains, __m512d rightGains,
                                   int32_t count = 8) {
    __m512d left = _mm512_mul_pd(values, leftGains);
    __m512d right = _mm512_mul_pd(values, rightGains);
    __m512d products03 = _mm512_unpacklo_pd(left, right);  // L0 R0 L1 R1 L2 R2 L3 R3
    __m512d products47 = _mm512_unpackhi_pd(left, right);  // L4 R4 ... L7 R7
    if (kAllEight) {
        _mm256_storeu_ps(out, _mm512_cvtpd_ps(_mm512_add_pd(_mm512_cvtps_pd(_mm256_loadu_ps(out)), products03)));
        _mm256_storeu_ps(out + 8,
                         _mm512_cvtpd_ps(_mm512_add_pd(_mm512_cvtps_pd(_mm256_loadu_ps(out + 8)), products47)));
    } else {
        __mmask16 floats = __mmask16((1u << (2 * count)) - 1);
        __mmask8 mask03 = __mmask8(floats), mask47 = __mmask8(floats >> 8);
        __m512d frames03 = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(mask03, out));
        __m512d frames47 = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(mask47, out + 8));
        _mm256_mask_storeu_ps(out, mask03, _mm512_cvtpd_ps(_mm512_add_pd(frames03, products03)));
        _mm256_mask_storeu_ps(out + 8, mask47, _mm512_cvtpd_ps(_mm512_add_pd(frames47, products47)));
    }
}

static const double kUnscale = 1.0 / 4294967296.0;  // 2^-32

// The gains of a call, times 2^-32: fixed, or a ramp's running gains, which
// at frame k are start + k x increment (see RampSumsExact).
struct LaneGains {
    double left, right;                    // (at frame 0)
    double leftIncrement, rightIncrement;  // 0 for fixed gains
};

// The frames of a call, eight per round from windows of kPoints points; the
// last ones in a round of their own whose lanes past them are not stored
// (their points still come from within the windows: a permute index wraps
// around the window).
template <int kPoints, bool kRamp>
static void MixWindowed(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                        const WindowPlan& plan, const LaneGains& gains) {
    const __m512d leftStart = _mm512_set1_pd(gains.left * kUnscale);
    const __m512d rightStart = _mm512_set1_pd(gains.right * kUnscale);
    const __m512d leftSteps = _mm512_set1_pd(gains.leftIncrement * kUnscale);
    const __m512d rightSteps = _mm512_set1_pd(gains.rightIncrement * kUnscale);
    __m512d frameNumbers = _mm512_setr_pd(0, 4, 1, 5, 2, 6, 3, 7);  // lane by lane
    __m512d leftGains = leftStart, rightGains = rightStart;
    const __m512i advance = _mm512_set1_epi64(int64_t(8 * stride));
    __m512i positions = LanePositions(position, stride);
    for (; frames > 0; frames -= 8, out += 16) {
        __m512d values = WindowPointsAt<kPoints>(data, WindowStart(plan, position), positions);
        if (kRamp) {
            leftGains = _mm512_add_pd(leftStart, _mm512_mul_pd(frameNumbers, leftSteps));
            rightGains = _mm512_add_pd(rightStart, _mm512_mul_pd(frameNumbers, rightSteps));
            frameNumbers = _mm512_add_pd(frameNumbers, _mm512_set1_pd(8.0));
        }
        if (frames >= 8) {
            AccumulateEight<true>(out, values, leftGains, rightGains);
        } else {
            AccumulateEight<false>(out, values, leftGains, rightGains, frames);
        }
        positions = _mm512_add_epi64(positions, advance);
        position += 8 * stride;
    }
}

// Mixes from the widest windows the frames allow; false, doing nothing, when
// none fits.
template <bool kRamp>
static bool MixFromWindows(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                           const LaneGains& gains) {
    WindowPlan plan = PlanWindows<32>(frames, position, stride);
    if (plan.usable) {
        MixWindowed<32, kRamp>(out, frames, data, position, stride, plan, gains);
        return true;
    }
    plan = PlanWindows<16>(frames, position, stride);
    if (plan.usable) {
        MixWindowed<16, kRamp>(out, frames, data, position, stride, plan, gains);
        return true;
    }
    plan = PlanWindows<8>(frames, position, stride);
    if (plan.usable) {
        MixWindowed<8, kRamp>(out, frames, data, position, stride, plan, gains);
        return true;
    }
    return false;
}

// True when the gain times 2^-32 is exact: 0, infinite, not a number, or
// large enough that its lowest bit stays within the doubles (2^-990 and up).
static bool ScalesExactly(double gain) {
    return gain == 0.0 || !(std::fabs(gain) < 0x1p-990);
}

static void MixConstantAvx512(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                              double leftGain, double rightGain) {
    if (!ScalesExactly(leftGain) || !ScalesExactly(rightGain) ||
        !MixFromWindows<false>(out, frames, data, position, stride, {leftGain, rightGain, 0.0, 0.0}))
        MixConstantAvx2(out, frames, data, position, stride, leftGain, rightGain);
}

// True when a ramp's running gain, its start plus one increment after
// another over `frames` frames, is exact at every frame, and stays so times
// 2^-32: then the gain of frame k is start + k x increment, computed directly. Each gain is a whole
// multiple of the lowest set bit of the start's and the increment's
// mantissas; the sums stay exact while they, and k x increment, keep below
// 2^52 such units.
static bool RampSumsExact(double start, double increment, int32_t frames) {
    int32_t lowestBit = INT32_MAX;
    for (double value : {start, increment}) {
        if (value == 0.0) continue;
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        int32_t exponent = int32_t(bits >> 52) & 0x7FF;
        if (exponent == 0 || exponent == 0x7FF) return false;  // subnormal, infinite, NaN
        uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
        int32_t lowest = exponent - 1075 + __builtin_ctzll(mantissa);
        if (lowest < lowestBit) lowestBit = lowest;
    }
    if (lowestBit == INT32_MAX) return true;  // both 0
    if (lowestBit < -1042) return false;      // times 2^-32 the lowest bit would leave the doubles
    double largest = std::fabs(start) + double(frames) * std::fabs(increment);  // (no more than 2^-52 over)
    return largest < std::ldexp(1.0, lowestBit + 52);
}

static void MixRampAvx512(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                          double* leftGain, double* rightGain, double leftIncrement, double rightIncrement) {
    if (RampSumsExact(*leftGain, leftIncrement, frames) && RampSumsExact(*rightGain, rightIncrement, frames) &&
        MixFromWindows<true>(out, frames, data, position, stride,
                             {*leftGain, *rightGain, leftIncrement, rightIncrement})) {
        // What adding one increment per frame gives, exactly.
        *leftGain += double(frames) * leftIncrement;
        *rightGain += double(frames) * rightIncrement;
        return;
    }
    MixRampAvx2(out, frames, data, position, stride, leftGain, rightGain, leftIncrement, rightIncrement);
}

static const MixKernels kAvx512Table = {"avx512", MixConstantAvx512, MixRampAvx512, ConvertAvx2, MixTableAvx2, true};
const MixKernels* const kAvx512Kernels = &kAvx512Table;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#else
// A compiler without AVX-512 support: no such path.
const MixKernels* const kAvx512Kernels = nullptr;
#endif
