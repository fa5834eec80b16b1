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
// fuzz-sources: stream/stream.cpp module/song.cpp module/point_memory.cpp module/xm_loader.cpp music/songs.cpp
// fuzz-sources: engine/sequencer.cpp engine/effects.cpp engine/periods.cpp engine/modulators.cpp engine/voice_update.cpp
// fuzz-sources: mixer/output.cpp mixer/mix.cpp mixer/mix_sse2.cpp mixer/mix_avx2.cpp mixer/mix_avx512.cpp
// fuzz-sources: mixer/playback.cpp
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "fuzz/song_checks.h"
#include "fuzz/voice_checks.h"
#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"
#include "module/song.h"
#include "music/music.h"
#include "music/music_internal.h"
#include "stream/stream.h"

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
    FreeSong(song);
    return 0;
}
