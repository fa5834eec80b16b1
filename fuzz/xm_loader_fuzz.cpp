// Fuzz target: the XM reader over the memory stream, as the demo loads its
// tune. Any input must be refused with a reason or give a Song that keeps every
// promise of module/song.h; the sanitizers catch bad accesses and leaks.
//
// fuzz-sources: stream/stream.cpp module/song.cpp module/point_memory.cpp module/xm_loader.cpp
// (scripts/fuzz builds each fuzz/*_fuzz.cpp with the sources its
// "fuzz-sources:" line names, so a target beside this one lists its own.)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/song_checks.h"
#include "module/song.h"
#include "stream/stream.h"

// Loads size bytes; aborts when the result breaks a promise or a refusal has no reason.
static void LoadAndCheck(const uint8_t* data, size_t size) {
    LoadReport report = {};
    Song* song = LoadXmFromMemory(data, int64_t(size), &report);
    if (song) {
        if (const char* violation = SongGuaranteeViolation(song)) {
            std::fprintf(stderr, "loaded Song breaks a promise: %s\n", violation);
            std::abort();
        }
        if (report.failure[0] != 0) {
            std::fprintf(stderr, "loaded with a failure reason: %s\n", report.failure);
            std::abort();
        }
    } else if (report.failure[0] == 0) {
        std::fprintf(stderr, "refused without a reason\n");
        std::abort();
    }
    ReleaseSong(song);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > size_t(INT32_MAX)) return 0;
    LoadAndCheck(data, size);
    // The same file cut short at a place the input picks (its last byte): the
    // paths that keep what a cut file holds.
    if (size > 1) LoadAndCheck(data, size_t(data[size - 1]) * size / 256);
    return 0;
}
