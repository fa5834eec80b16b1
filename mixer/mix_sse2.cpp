// The SSE2 path of the block mixer (every x86-64 processor has SSE2): two
// frames per round, the left and right values of a frame side by side, each
// frame computed exactly as the reference computes it (see mix_kernels.h).
#include <emmintrin.h>  // SSE2

#include <cstdint>
#include <cstring>

#include "mixer/mix_kernels.h"

// Helpers --------------------------------------------------------------------

// The interpolated points of the two frames at positions first and second,
// as (first, second): p0 + (p1 - p0) x t in each lane.
static inline __m128d PointPair(const int16_t* data, uint64_t first, uint64_t second) {
    int32_t pairFirst;
    int32_t pairSecond;
    // data[index] and data[index + 1] in one load: low half p0, high half p1.
    std::memcpy(&pairFirst, data + uint32_t(first >> 32), 4);
    std::memcpy(&pairSecond, data + uint32_t(second >> 32), 4);
    __m128i pairs = _mm_set_epi32(0, 0, pairSecond, pairFirst);
    // p0 and p1 - p0 of each pair as 32-bit integers (exact, as the
    // difference of the two doubles is), then as doubles.
    __m128d p0 = _mm_cvtepi32_pd(_mm_madd_epi16(pairs, _mm_set1_epi32(0x00000001)));
    __m128d difference = _mm_cvtepi32_pd(_mm_madd_epi16(pairs, _mm_set1_epi32(0x0001FFFF)));
    // The fraction times 2^-32, exactly: the double 2^20 + fraction x 2^-32
    // (the fraction as the low mantissa bits) less 2^20.
    const __m128i exponent = _mm_set1_epi64x(0x4130000000000000LL);
    __m128i fractions = _mm_and_si128(_mm_set_epi64x(int64_t(second), int64_t(first)), _mm_set1_epi64x(0xFFFFFFFFLL));
    __m128d t = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(fractions, exponent)), _mm_castsi128_pd(exponent));
    return _mm_add_pd(p0, _mm_mul_pd(difference, t));
}

// Adds value x (left gain, right gain) to the frame pair at out: frame 0 takes
// the low lane of values, frame 1 the high lane.
static inline void AccumulatePair(float* out, __m128d values, __m128d gains0, __m128d gains1) {
    __m128 frames = _mm_loadu_ps(out);
    __m128d first = _mm_cvtps_pd(frames);
    __m128d second = _mm_cvtps_pd(_mm_movehl_ps(frames, frames));
    first = _mm_add_pd(first, _mm_mul_pd(_mm_unpacklo_pd(values, values), gains0));
    second = _mm_add_pd(second, _mm_mul_pd(_mm_unpackhi_pd(values, values), gains1));
    _mm_storeu_ps(out, _mm_movelh_ps(_mm_cvtpd_ps(first), _mm_cvtpd_ps(second)));
}

static void MixConstantSse2(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                            double leftGain, double rightGain) {
    const __m128d gains = _mm_set_pd(rightGain, leftGain);
    int32_t pairs = frames / 2;
    for (int32_t i = 0; i < pairs; i++, out += 4) {
        uint64_t second = position + stride;
        AccumulatePair(out, PointPair(data, position, second), gains, gains);
        position = second + stride;
    }
    if (frames & 1) MixAccumulate(out, MixPointAt(data, position), leftGain, rightGain);
}

static void MixRampSse2(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                        double* leftGain, double* rightGain, double leftIncrement, double rightIncrement) {
    __m128d gains = _mm_set_pd(*rightGain, *leftGain);
    const __m128d increments = _mm_set_pd(rightIncrement, leftIncrement);
    int32_t pairs = frames / 2;
    for (int32_t i = 0; i < pairs; i++, out += 4) {
        uint64_t second = position + stride;
        __m128d gains1 = _mm_add_pd(gains, increments);
        AccumulatePair(out, PointPair(data, position, second), gains, gains1);
        gains = _mm_add_pd(gains1, increments);
        position = second + stride;
    }
    double left = _mm_cvtsd_f64(gains);
    double right = _mm_cvtsd_f64(_mm_unpackhi_pd(gains, gains));
    if (frames & 1) {
        MixAccumulate(out, MixPointAt(data, position), left, right);
        left += leftIncrement;
        right += rightIncrement;
    }
    *leftGain = left;
    *rightGain = right;
}

static void ConvertSse2(int16_t* output, const float* input, int32_t count) {
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128 a = _mm_loadu_ps(input + i);
        __m128 b = _mm_loadu_ps(input + i + 4);
        // Clipping first and rounding then gives the same as the other way
        // round (the limits are whole numbers); cvtps2dq rounds to nearest
        // even in the default mode; NaN is masked to 0.
        __m128i ra = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(a, low), high));
        __m128i rb = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(b, low), high));
        ra = _mm_and_si128(ra, _mm_castps_si128(_mm_cmpord_ps(a, a)));
        rb = _mm_and_si128(rb, _mm_castps_si128(_mm_cmpord_ps(b, b)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output + i), _mm_packs_epi32(ra, rb));
    }
    for (; i < count; i++) output[i] = MixRoundToPcm16(input[i]);
}

// Public functions -----------------------------------------------------------

const MixKernels kSse2Kernels = {"sse2", MixConstantSse2, MixRampSse2, ConvertSse2, MixTableConstant, true};
