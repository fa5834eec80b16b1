// Hardening: the whole player (memory stream, LoadSong, StartPlayback on an
// offline device, MixBlock -> XmTick -> MixVoices) on modules that reach for
// the edges, with the promises the mixer relies on (fuzz/voice_checks.h)
// checked before and after every tick, as the whole-pipeline fuzz target does.
// Every input a fuzz target or a sanitizer build ever failed on is a row here,
// with what it exercises.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/seed_modules.h"
#include "fuzz/song_checks.h"
#include "fuzz/voice_checks.h"
#include "mixer/mixer.h"
#include "module/song.h"
#include "music/music.h"
#include "stream/stream.h"
#include "tools/xmwrite/xm_writer.h"

namespace {

// What the checked tick saw while the ring was primed.
struct PlayRecord {
    std::string violation;  // the first broken promise, "" when none
    int32_t ticks = 0;
    int32_t soundingVoiceTicks = 0;  // sum over ticks of the voices sounding after it
};

PlayRecord record;

void Note(const Song* song, const char* when) {
    const char* violation = PlayerStateViolation(song);
    if (violation && record.violation.empty()) record.violation = std::string(when) + ": " + violation;
}

void CheckedTick(Song* song) {
    Note(song, "before a tick (as the mixer left it)");
    XmTick(song);
    Note(song, "after a tick (as the engine hands it over)");
    record.ticks++;
    for (int32_t v = 0; v < kVoiceCount; v++) record.soundingVoiceTicks += VoiceTable()[v].sample != nullptr;
}

// Loads the bytes as the demo loads its tune and primes the whole ring at the
// rate (two seconds of sound); false when the module is refused.
bool PlayTwoSeconds(const std::vector<uint8_t>& bytes, int32_t rate) {
    record = PlayRecord{};
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    MemoryAttach(bytes.data(), int32_t(bytes.size()));
    UseAudioDevice(OfflineAudioDevice());
    EXPECT_TRUE(OpenOutput(rate));
    Song* song = LoadSong("");
    if (!song) return false;
    const char* promise = SongGuaranteeViolation(song);
    EXPECT_EQ(promise, nullptr) << promise;
    song->tickCallback = CheckedTick;
    EXPECT_TRUE(StartPlayback(song));
    Note(song, "after two seconds");
    FreeSong(song);
    return true;
}

struct ModuleCase {
    const char* name;
    std::vector<uint8_t> (*bytes)();
};

std::vector<uint8_t> Amiga(XmModule module) {
    module.flags = 0;
    return WriteXm(module);
}

const ModuleCase kModules[] = {
    {"EveryCommandLinear", [] { return WriteXm(Playing(EveryCommand(), 8)); }},
    {"EveryCommandAmiga", [] { return Amiga(Playing(EveryCommand(), 5)); }},
    {"JumpsAndLoops", [] { return WriteXm(Playing(JumpCommands(), 2)); }},
    {"PitchExtremesLinear", [] { return WriteXm(Playing(PitchCommands(), 4)); }},
    {"PitchExtremesAmiga", [] { return Amiga(Playing(PitchCommands(), 4)); }},
};

struct RateCase {
    const char* name;
    int32_t rate;
};

const RateCase kRates[] = {{"At8000Hz", 8000}, {"At22050Hz", 22050}, {"At44100Hz", 44100}};

class WholePlayer : public ::testing::TestWithParam<std::tuple<ModuleCase, RateCase>> {};

TEST_P(WholePlayer, KeepsTheMixersPromisesOnEveryTick) {
    const auto& [module, rate] = GetParam();
    ASSERT_TRUE(PlayTwoSeconds(module.bytes(), rate.rate));
    EXPECT_EQ(record.violation, "");
    EXPECT_GT(record.ticks, 20);              // two seconds: 200 ticks at 255 BPM, 26 at 32
    EXPECT_GT(record.soundingVoiceTicks, 0);  // the notes reached the voices
}

INSTANTIATE_TEST_SUITE_P(Modules, WholePlayer,
                         ::testing::Combine(::testing::ValuesIn(kModules), ::testing::ValuesIn(kRates)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
