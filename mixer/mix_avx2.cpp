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

// The lanes hold frames 0, 2, 1 and 3 of a round, in that order: the left and
// right products then interleave into frames 0-1 and 2-3 with in-lane
// unpacks instead of lane-crossing permutes.
static inline __m256i LanePositions(uint64_t position, uint64_t stride) {
    return _mm256_set_epi64x(int64_t(position + 3 * stride), int64_t(position + stride), int64_t(position + 2 * stride),
                             int64_t(position));
}

// data[index] and data[index + 1] at a position in one 32-bit load: low half
// p0, high half p1.
static inline int32_t PairAt(const int16_t* data, uint64_t position) {
    int32_t pair;
    std::memcpy(&pair, data + uint32_t(position >> 32), 4);
    return pair;
}

// The interpolated points of frames 0, 2, 1, 3 (position is frame 0's, the
// others follow at stride; positions holds the same in its 64-bit lanes).
static inline __m256d PointsAt(const int16_t* data, uint64_t position, uint64_t stride, __m256i positions) {
    // The four pairs in lane order, each loaded straight into its lane.
    __m128i pairs = _mm_cvtsi32_si128(PairAt(data, position));
    pairs = _mm_insert_epi32(pairs, PairAt(data, position + 2 * stride), 1);
    pairs = _mm_insert_epi32(pairs, PairAt(data, position + stride), 2);
    pairs = _mm_insert_epi32(pairs, PairAt(data, position + 3 * stride), 3);
    // p0 and p1 - p0 of each pair as 32-bit integers (exact, as the
    // difference of the two doubles is), then as doubles.
    __m256d p0 = _mm256_cvtepi32_pd(_mm_madd_epi16(pairs, _mm_set1_epi32(0x00000001)));
    __m256d difference = _mm256_cvtepi32_pd(_mm_madd_epi16(pairs, _mm_set1_epi32(0x0001FFFF)));
    // The fraction times 2^-32, exactly: the double 2^20 + fraction x 2^-32
    // (the fraction as the low mantissa bits) less 2^20.
    const __m256i exponent = _mm256_set1_epi64x(0x4130000000000000LL);
    __m256i fractions = _mm256_and_si256(positions, _mm256_set1_epi64x(0xFFFFFFFFLL));
    __m256d t = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(fractions, exponent)), _mm256_castsi256_pd(exponent));
    return _mm256_add_pd(p0, _mm256_mul_pd(difference, t));
}

// The points of frames 0, 2, 1, 3 from an unfolded ping-pong table (see
// MixTablePointAt): the four entries, their pairs computed as PointsAt does
// and their fractions flipped by the entries' masks.
static inline __m256d TablePointsAt(const uint64_t* table, uint64_t position, uint64_t stride, __m256i positions) {
    __m256i entries =
        _mm256_set_epi64x(int64_t(table[(position + 3 * stride) >> 32]), int64_t(table[(position + stride) >> 32]),
                          int64_t(table[(position + 2 * stride) >> 32]), int64_t(table[position >> 32]));
    // The low halves (the pairs) in lane order in the low 128 bits.
    __m128i pairs =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(entries, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)));
    __m256d p0 = _mm256_cvtepi32_pd(_mm_madd_epi16(pairs, _mm_set1_epi32(0x00000001)));
    __m256d difference = _mm256_cvtepi32_pd(_mm_madd_epi16(pairs, _mm_set1_epi32(0x0001FFFF)));
    const __m256i exponent = _mm256_set1_epi64x(0x4130000000000000LL);
    __m256i fractions =
        _mm256_xor_si256(_mm256_and_si256(positions, _mm256_set1_epi64x(0xFFFFFFFFLL)), _mm256_srli_epi64(entries, 32));
    __m256d t = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(fractions, exponent)), _mm256_castsi256_pd(exponent));
    return _mm256_add_pd(p0, _mm256_mul_pd(difference, t));
}

// Adds the four frames' values (lanes: frames 0, 2, 1, 3) times the left and
// right gains (lanes likewise) to the four frames at out.
static inline void AccumulateFour(float* out, __m256d values, __m256d leftGains, __m256d rightGains) {
    __m256d left = _mm256_mul_pd(values, leftGains);
    __m256d right = _mm256_mul_pd(values, rightGains);
    __m256d frames01 = _mm256_cvtps_pd(_mm_loadu_ps(out));
    __m256d frames23 = _mm256_cvtps_pd(_mm_loadu_ps(out + 4));
    frames01 = _mm256_add_pd(frames01, _mm256_unpacklo_pd(left, right));  // L0 R0 L1 R1
    frames23 = _mm256_add_pd(frames23, _mm256_unpackhi_pd(left, right));  // L2 R2 L3 R3
    _mm_storeu_ps(out, _mm256_cvtpd_ps(frames01));
    _mm_storeu_ps(out + 4, _mm256_cvtpd_ps(frames23));
}

// Frames at fixed gains from the sample's points or from an unfolded table:
// four per round, the last ones one by one.
static inline __m256d FourPointsAt(const int16_t* data, uint64_t position, uint64_t stride, __m256i positions) {
    return PointsAt(data, position, stride, positions);
}

static inline __m256d FourPointsAt(const uint64_t* table, uint64_t position, uint64_t stride, __m256i positions) {
    return TablePointsAt(table, position, stride, positions);
}

static inline double OnePointAt(const int16_t* data, uint64_t position) {
    return MixPointAt(data, position);
}

static inline double OnePointAt(const uint64_t* table, uint64_t position) {
    return MixTablePointAt(table, position);
}

template <typename Source>
static inline void MixFixedGains(float* out, int32_t frames, const Source* source, uint64_t position, uint64_t stride,
                                 double leftGain, double rightGain) {
    const __m256d leftGains = _mm256_set1_pd(leftGain);
    const __m256d rightGains = _mm256_set1_pd(rightGain);
    const __m256i advance = _mm256_set1_epi64x(int64_t(4 * stride));
    __m256i positions = LanePositions(position, stride);
    int32_t rounds = frames / 4;
    for (int32_t i = 0; i < rounds; i++, out += 8) {
        AccumulateFour(out, FourPointsAt(source, position, stride, positions), leftGains, rightGains);
        positions = _mm256_add_epi64(positions, advance);
        position += 4 * stride;
    }
    for (int32_t i = rounds * 4; i < frames; i++, out += 2) {
        MixAccumulate(out, OnePointAt(source, position), leftGain, rightGain);
        position += stride;
    }
}

void MixConstantAvx2(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                     double leftGain, double rightGain) {
    MixFixedGains(out, frames, data, position, stride, leftGain, rightGain);
}

void MixRampAvx2(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride, double* leftGain,
                 double* rightGain, double leftIncrement, double rightIncrement) {
    // The running gains move one increment per frame, in the reference's
    // order: the gain of frame k + 1 is the gain of frame k plus the
    // increment. Lanes hold frames 0, 2, 1, 3.
    double left = *leftGain;
    double right = *rightGain;
    const __m256i advance = _mm256_set1_epi64x(int64_t(4 * stride));
    __m256i positions = LanePositions(position, stride);
    int32_t rounds = frames / 4;
    for (int32_t i = 0; i < rounds; i++, out += 8) {
        double left1 = left + leftIncrement, right1 = right + rightIncrement;
        double left2 = left1 + leftIncrement, right2 = right1 + rightIncrement;
        double left3 = left2 + leftIncrement, right3 = right2 + rightIncrement;
        AccumulateFour(out, PointsAt(data, position, stride, positions), _mm256_set_pd(left3, left1, left2, left),
                       _mm256_set_pd(right3, right1, right2, right));
        left = left3 + leftIncrement;
        right = right3 + rightIncrement;
        positions = _mm256_add_epi64(positions, advance);
        position += 4 * stride;
    }
    for (int32_t i = rounds * 4; i < frames; i++, out += 2) {
        MixAccumulate(out, MixPointAt(data, position), left, right);
        position += stride;
        left += leftIncrement;
        right += rightIncrement;
    }
    *leftGain = left;
    *rightGain = right;
}

void MixTableAvx2(float* out, int32_t frames, const uint64_t* table, uint64_t position, uint64_t stride,
                  double leftGain, double rightGain) {
    MixFixedGains(out, frames, table, position, stride, leftGain, rightGain);
}

void ConvertAvx2(int16_t* output, const float* input, int32_t count) {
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

static const MixKernels kAvx2Table = {"avx2", MixConstantAvx2, MixRampAvx2, ConvertAvx2, MixTableAvx2, true};
const MixKernels* const kAvx2Kernels = &kAvx2Table;
#else
// A compiler without AVX2 support: no such path.
const MixKernels* const kAvx2Kernels = nullptr;
#endif
