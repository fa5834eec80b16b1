// mix_kernels: the inner loops of the block mixer, one table per code path
// (the portable reference, SSE2, AVX2, AVX-512), used by mix.cpp only.
//
// Every path computes each frame exactly as the reference does, with the same
// operations in the same order and the same float/double conversions: the
// wide paths put whole frames side by side in the lanes of a register and
// never reassociate a sum, so every path gives the same float frames and the
// same 16-bit values, bit for bit. Floating-point contraction is off in every
// file (no fused multiply-add).
//
// Glossary: a stride is the 32.32 step added to the position per frame, taken
// modulo 2^64 (the negated step when the voice runs backward).
// Threads: the kernels keep no state; the caller is the one thread that mixes.
#pragma once

#include <cstdint>

struct MixKernels {
    const char* name;
    // Adds frames of interpolated points at constant gains into out.
    void (*mixConstant)(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                        double leftGain, double rightGain);
    // The same with running gains: each frame uses the gains in force, then
    // they move by one increment; the gains after the last frame are returned.
    void (*mixRamp)(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                    double* leftGain, double* rightGain, double leftIncrement, double rightIncrement);
    // Rounds (halfway cases to even) and clips count float values to 16 bits.
    void (*convert)(int16_t* output, const float* input, int32_t count);
    // Adds frames of points from an unfolded ping-pong table (see
    // MixTablePointAt) at constant gains into out.
    void (*mixTable)(float* out, int32_t frames, const uint64_t* table, uint64_t position, uint64_t stride,
                     double leftGain, double rightGain);
    // Shortcuts to the same frames and voices: short loops from an unrolled
    // copy or an unfolded table, settled silent voices moved on at once. The
    // reference takes none: it cuts loops at every wrap and turn and moves
    // every voice segment by segment.
    bool takesShortcuts;
};

// The reference path (mix.cpp) and the wide paths (mix_sse2.cpp, mix_avx2.cpp,
// mix_avx512.cpp). The AVX2 and AVX-512 tables are null in a build without
// them.
extern const MixKernels kScalarKernels;
extern const MixKernels kSse2Kernels;
extern const MixKernels* const kAvx2Kernels;
extern const MixKernels* const kAvx512Kernels;

// The AVX2 path's kernels, which the AVX-512 path shares for what it does not
// do itself (x86 builds only; call them on a processor with AVX2 only).
void MixConstantAvx2(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride,
                     double leftGain, double rightGain);
void MixRampAvx2(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t stride, double* leftGain,
                 double* rightGain, double leftIncrement, double rightIncrement);
void ConvertAvx2(int16_t* output, const float* input, int32_t count);
void MixTableAvx2(float* out, int32_t frames, const uint64_t* table, uint64_t position, uint64_t stride,
                  double leftGain, double rightGain);

// One frame exactly as every path computes it: the linearly interpolated point
// at a 32.32 position, added with the two gains (shared by the wide paths for
// the frames that do not fill a register).
static inline double MixPointAt(const int16_t* data, uint64_t position) {
    uint32_t index = uint32_t(position >> 32);
    double t = double(uint32_t(position)) * (1.0 / 4294967296.0);
    double p0 = data[index];
    double p1 = data[index + 1];
    return p0 + (p1 - p0) * t;
}

// One point from an unfolded ping-pong table: each entry holds the pair of
// points (low 16 bits p0, next 16 bits p1) and, in its high 32 bits, the mask
// that flips the position's fraction (all ones where the course runs
// backward). The same value as MixPointAt at the position it stands for.
static inline double MixTablePointAt(const uint64_t* table, uint64_t position) {
    uint64_t entry = table[position >> 32];
    double t = double(uint32_t(position) ^ uint32_t(entry >> 32)) * (1.0 / 4294967296.0);
    double p0 = int16_t(uint16_t(entry));
    double p1 = int16_t(uint16_t(entry >> 16));
    return p0 + (p1 - p0) * t;
}

// The reference's table kernel (the SSE2 path uses it too).
void MixTableConstant(float* out, int32_t frames, const uint64_t* table, uint64_t position, uint64_t stride,
                      double leftGain, double rightGain);

static inline void MixAccumulate(float* frame, double value, double leftGain, double rightGain) {
    frame[0] = float(double(frame[0]) + value * leftGain);
    frame[1] = float(double(frame[1]) + value * rightGain);
}

// Rounds one value to 16 bits; NaN gives 0.
int16_t MixRoundToPcm16(float value);
