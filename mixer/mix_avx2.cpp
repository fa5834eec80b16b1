// The AVX2 path of the block mixer: four frames per round, their positions in
// the four 64-bit lanes of a register, each frame computed exactly as the
// reference computes it (see mix_kernels.h). Built with -mavx2 (and without
// fused multiply-add); mix.cpp calls it only on a processor that has AVX2.
#include <cstdint>
#include <cstring>

#include "mixer/mix_kernels.h"

#if defined(__AVX2__)
#include <immintrin.h>  // AVX2

// Helpers --------------------------------------------------------------------

// The interpolated points at the four positions of the lanes (position is
// the first lane's, the others follow at stride; the 64-bit lanes hold the
// same positions).
static inline __m256d PointsAt(const int16_t* data, uint64_t position, uint64_t stride, __m256i positions) {
    // data[index] and data[index + 1] of each lane in one 32-bit load: low
    // half p0, high half p1 (plain loads: faster here than a gather).
    int32_t pair0, pair1, pair2, pair3;
    std::memcpy(&pair0, data + uint32_t(position >> 32), 4);
    std::memcpy(&pair1, data + uint32_t((position + stride) >> 32), 4);
    std::memcpy(&pair2, data + uint32_t((position + 2 * stride) >> 32), 4);
    std::memcpy(&pair3, data + uint32_t((position + 3 * stride) >> 32), 4);
    __m128i pairs = _mm_set_epi32(pair3, pair2, pair1, pair0);
    __m256d p0 = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
    __m256d p1 = _mm256_cvtepi32_pd(_mm_srai_epi32(pairs, 16));
    // The 32-bit fractions as doubles, exactly: 2^52 + fraction - 2^52.
    const __m256i exponent = _mm256_set1_epi64x(0x4330000000000000LL);
    __m256i fractions = _mm256_and_si256(positions, _mm256_set1_epi64x(0xFFFFFFFFLL));
    __m256d wide =
        _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(fractions, exponent)), _mm256_castsi256_pd(exponent));
    __m256d t = _mm256_mul_pd(wide, _mm256_set1_pd(1.0 / 4294967296.0));
    return _mm256_add_pd(p0, _mm256_mul_pd(_mm256_sub_pd(p1, p0), t));
}

// Adds the four values, times the gains (left, right, left, right) of frames
// 0 and 1 and of frames 2 and 3, to the four frames at out.
static inline void AccumulateFour(float* out, __m256d values, __m256d gains01, __m256d gains23) {
    __m256 frames = _mm256_loadu_ps(out);
    __m256d frames01 = _mm256_cvtps_pd(_mm256_castps256_ps128(frames));
    __m256d frames23 = _mm256_cvtps_pd(_mm256_extractf128_ps(frames, 1));
    __m256d values01 = _mm256_permute4x64_pd(values, 0x50);  // v0 v0 v1 v1
    __m256d values23 = _mm256_permute4x64_pd(values, 0xFA);  // v2 v2 v3 v3
    frames01 = _mm256_add_pd(frames01, _mm256_mul_pd(values01, gains01));
    frames23 = _mm256_add_pd(frames23, _mm256_mul_pd(values23, gains23));
    __m256 sums = _mm256_set_m128(_mm256_cvtpd_ps(frames23), _mm256_cvtpd_ps(frames01));
    _mm256_storeu_ps(out, sums);
}

// Positions position, + stride, + 2 stride, + 3 stride (modulo 2^64).
static inline __m256i LanePositions(uint64_t position, uint64_t stride) {
    return _mm256_set_epi64x(int64_t(position + 3 * stride), int64_t(position + 2 * stride), int64_t(position + stride),
                             int64_t(position));
}

static void MixConstantAvx2(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                            double leftGain, double rightGain) {
    const __m256d gains = _mm256_set_pd(rightGain, leftGain, rightGain, leftGain);
    const __m256i advance = _mm256_set1_epi64x(int64_t(4 * stride));
    __m256i positions = LanePositions(position, stride);
    int32_t rounds = frames / 4;
    for (int32_t i = 0; i < rounds; i++, out += 8) {
        AccumulateFour(out, PointsAt(data, position, stride, positions), gains, gains);
        positions = _mm256_add_epi64(positions, advance);
        position += 4 * stride;
    }
    for (int32_t i = rounds * 4; i < frames; i++, out += 2) {
        MixAccumulate(out, MixPointAt(data, position), leftGain, rightGain);
        position += stride;
    }
}

static void MixRampAvx2(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                        double* leftGain, double* rightGain, double leftIncrement, double rightIncrement) {
    // The running gains move one increment per frame, in the reference's
    // order: (left, right) of frame k + 1 is (left, right) of frame k plus
    // the increments.
    __m128d gains = _mm_set_pd(*rightGain, *leftGain);
    const __m128d increments = _mm_set_pd(rightIncrement, leftIncrement);
    const __m256i advance = _mm256_set1_epi64x(int64_t(4 * stride));
    __m256i positions = LanePositions(position, stride);
    int32_t rounds = frames / 4;
    for (int32_t i = 0; i < rounds; i++, out += 8) {
        __m128d gains1 = _mm_add_pd(gains, increments);
        __m128d gains2 = _mm_add_pd(gains1, increments);
        __m128d gains3 = _mm_add_pd(gains2, increments);
        AccumulateFour(out, PointsAt(data, position, stride, positions), _mm256_set_m128d(gains1, gains),
                       _mm256_set_m128d(gains3, gains2));
        gains = _mm_add_pd(gains3, increments);
        positions = _mm256_add_epi64(positions, advance);
        position += 4 * stride;
    }
    double left = _mm_cvtsd_f64(gains);
    double right = _mm_cvtsd_f64(_mm_unpackhi_pd(gains, gains));
    for (int32_t i = rounds * 4; i < frames; i++, out += 2) {
        MixAccumulate(out, MixPointAt(data, position), left, right);
        position += stride;
        left += leftIncrement;
        right += rightIncrement;
    }
    *leftGain = left;
    *rightGain = right;
}

static void ConvertAvx2(int16_t* output, const float* input, int32_t count) {
    const __m256 low = _mm256_set1_ps(-32768.0f);
    const __m256 high = _mm256_set1_ps(32767.0f);
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256 a = _mm256_loadu_ps(input + i);
        __m256 b = _mm256_loadu_ps(input + i + 8);
        // As the SSE2 path: clip, round to nearest even, NaN to 0.
        __m256i ra = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(a, low), high));
        __m256i rb = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(b, low), high));
        ra = _mm256_and_si256(ra, _mm256_castps_si256(_mm256_cmp_ps(a, a, _CMP_ORD_Q)));
        rb = _mm256_and_si256(rb, _mm256_castps_si256(_mm256_cmp_ps(b, b, _CMP_ORD_Q)));
        // packs works within 128-bit halves: put the halves back in order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(ra, rb), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + i), packed);
    }
    for (; i < count; i++) output[i] = MixRoundToPcm16(input[i]);
}

static const MixKernels kAvx2Table = {"avx2", MixConstantAvx2, MixRampAvx2, ConvertAvx2};
const MixKernels* const kAvx2Kernels = &kAvx2Table;
#else
// A compiler without AVX2 support: no such path.
const MixKernels* const kAvx2Kernels = nullptr;
#endif
