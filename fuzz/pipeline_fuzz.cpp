// Fuzz target: the whole player. Any bytes are loaded as the demo loads its
// tune (LoadXmFromMemory, the engine's hooks); a Song that loads is played through
// StartPlayback on the offline device at 8000 Hz, which mixes the whole ring
// (100 blocks, two seconds) with MixBlock -> XmTick -> MixVoices. Before and
// after every tick the player's state must keep the promises the mixer relies
// on (fuzz/voice_checks.h): the state the mixer left, and the state the engine
// hands it. A broken promise aborts, so the fuzzer reports the input; the
// sanitizers catch bad accesses, undefined behaviour and leaks; libFuzzer's
// timeout catches a hang.
//
// The mixing path is the one WOBIX_MIX_PATH names (scalar, sse2, avx2,
// avx512), or the widest the processor has; a name it lacks ends the run at
// once, so a run never fuzzes another path than it says. scripts/fuzz runs
// this target once per path the processor has (fuzz/mix_paths lists them).
// On a path other than the scalar reference the same bytes are played again
// on the reference: the two rings must be equal bit for bit, as every path
// promises (a wide kernel that reads a wrong point shows here).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "fuzz/song_checks.h"
#include "fuzz/voice_checks.h"
#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"
#include "module/song.h"
#include "music/music_internal.h"  // FreeSong

namespace {

// A small rate keeps two seconds cheap: blocks of 160 frames, ramps of 23.
const int32_t kFuzzRate = 8000;

void Require(const Song* song, const char* when) {
    if (const char* violation = PlayerStateViolation(song)) {
        std::fprintf(stderr, "player state broken %s: %s\n", when, violation);
        std::abort();
    }
}

// The engine's tick with the checks around it.
void CheckedTick(Song* song, void* user) {
    Require(song, "before a tick (as the mixer left it)");
    EngineTick(song, user);
    Require(song, "after a tick (as the engine hands it to the mixer)");
}

}  // namespace

// Chooses the mixing path before the first input and says which it is.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* wanted = std::getenv("WOBIX_MIX_PATH");
    if (wanted && wanted[0]) {
        int32_t path = 0;
        while (path < kMixPathCount && std::strcmp(MixPathName(path), wanted) != 0) path++;
        if (path == kMixPathCount || !UseMixPath(path)) {
            std::fprintf(stderr, "pipeline_fuzz: WOBIX_MIX_PATH=%s is not a mixing path this processor has\n", wanted);
            std::exit(2);
        }
    }
    std::fprintf(stderr, "pipeline_fuzz: mixing path %s\n", MixPathName(CurrentMixPath()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > size_t(INT32_MAX)) return 0;
    UseAudioDevice(OfflineAudioDevice());
    // Every input starts from idle voices, as the demo does after OpenOutput.
    if (!OpenOutput(DefaultMixer(), kFuzzRate)) std::abort();
    Song* song = LoadXmFromMemory(data, int64_t(size), nullptr);
    if (!song) return 0;
    if (const char* violation = SongGuaranteeViolation(song)) {
        std::fprintf(stderr, "loaded Song breaks a promise: %s\n", violation);
        std::abort();
    }
    UseEngine(song, DefaultEngine());
    song->tickCallback = CheckedTick;
    // Primes the whole ring: 100 blocks of 160 frames, two seconds of sound.
    if (!StartPlayback(song)) std::abort();
    Require(song, "after two seconds");
    if (WriteBlock() != 0) std::abort();
    const int32_t path = CurrentMixPath();
    if (path == kMixPathScalar) {
        FreeSong(song);
        return 0;
    }
    const std::vector<int16_t> wide(RingBuffer(), RingBuffer() + size_t(RingFrames()) * 2);
    FreeSong(song);
    // The same two seconds on the reference path.
    if (!UseMixPath(kMixPathScalar) || !OpenOutput(DefaultMixer(), kFuzzRate)) std::abort();
    song = LoadXmFromMemory(data, int64_t(size), nullptr);
    if (!song) std::abort();
    UseEngine(song, DefaultEngine());
    song->tickCallback = CheckedTick;
    if (!StartPlayback(song)) std::abort();
    const int16_t* reference = RingBuffer();
    for (size_t i = 0; i < wide.size(); i++) {
        if (wide[i] != reference[i]) {
            std::fprintf(stderr, "the %s path's frame %zu (%s) is %d, the scalar reference's %d\n", MixPathName(path),
                         i / 2, i % 2 ? "right" : "left", wide[i], reference[i]);
            std::abort();
        }
    }
    FreeSong(song);
    UseMixPath(path);
    return 0;
}
