// Hardening: the whole player (memory stream, LoadSong, StartPlayback on an
// offline device, MixBlock -> XmTick -> MixVoices) on modules that reach for
// the edges, with the promises the mixer relies on (fuzz/voice_checks.h)
// checked before and after every tick, as the whole-pipeline fuzz target does.
// Every input a fuzz target or a sanitizer build ever failed on is a row here,
// with what it exercises.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "fuzz/seed_modules.h"
#include "fuzz/song_checks.h"
#include "fuzz/voice_checks.h"
#include "mixer/mixer.h"
#include "module/song.h"
#include "music/music.h"
#include "music/music_internal.h"
#include "stream/stream.h"
#include "xmwrite/xm_writer.h"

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

void CheckedTick(Song* song, void*) {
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

// Readable parameters in test listings.
void PrintTo(const ModuleCase& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(const RateCase& c, std::ostream* out) {
    *out << c.name;
}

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

// Faults found, one row each: the module that showed it and the rate.
struct RegressionCase {
    const char* name;
    std::vector<uint8_t> (*bytes)();
    int32_t rate;
};

// One instrument with one 8-bit sample of the given points and loop, played
// by one note on row 0.
XmModule OneNote(uint8_t note, XmSample sample) {
    XmModule module;
    module.channelCount = 1;
    module.orders = {0};
    XmPattern pattern;
    pattern.rowCount = 1;
    pattern.cells = {XmCell{note, 1, 0, 0, 0}};
    module.patterns = {pattern};
    XmInstrument instrument;
    instrument.samples = {std::move(sample)};
    module.instruments = {instrument};
    return module;
}

const RegressionCase kRegressions[] = {
    // The mixer took a loop end 2^24 points or more away as out of reach for
    // the whole span, whatever the step: note C-0 with relative note -1 is
    // note index 255 (period -8640, about 1.3 GHz, 163,000 points a frame at
    // 8000 Hz), which ran past the end of a sample of 2^24 + 64 points within
    // one block and read far beyond its data.
    {"HighNoteRunsPastTheEndOfASampleOf2To24Points",
     [] {
         XmSample sample;
         sample.points.assign((size_t(1) << 24) + 64, 0);
         sample.points[100] = 100;
         sample.relativeNote = -1;
         return WriteXm(OneNote(1, std::move(sample)));
     },
     8000},
};

void PrintTo(const RegressionCase& c, std::ostream* out) {
    *out << c.name;
}

class Regression : public ::testing::TestWithParam<RegressionCase> {};

TEST_P(Regression, PlaysTwoSecondsKeepingEveryPromise) {
    const RegressionCase& c = GetParam();
    ASSERT_TRUE(PlayTwoSeconds(c.bytes(), c.rate));
    EXPECT_EQ(record.violation, "");
    EXPECT_GT(record.ticks, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, Regression, ::testing::ValuesIn(kRegressions),
                         [](const auto& info) { return std::string(info.param.name); });

// MixVoices alone, one voice on a Sample without a loop of 2^24 + 64 points
// (a loop end beyond the 2^24 points the boundary search once gave up at).
struct FarEndCase {
    const char* name;
    uint32_t stepInt;
    int32_t frames;
    bool ends;  // the end lies within the span: the voice ends there
};

const FarEndCase kFarEndCases[] = {
    {"StepReachesTheEndWithinTheSpan", 163000, 160, true},
    {"StepReachesTheEndOnTheLastFrame", uint32_t(((uint64_t(1) << 24) + 64 + 159) / 160), 161, true},
    {"StepStopsShortOfTheEnd", 1000, 160, false},
};

void PrintTo(const FarEndCase& c, std::ostream* out) {
    *out << c.name;
}

class FarLoopEnd : public ::testing::TestWithParam<FarEndCase> {};

TEST_P(FarLoopEnd, EndsTheVoiceWhereTheStepReachesIt) {
    const FarEndCase& c = GetParam();
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    UseAudioDevice(OfflineAudioDevice());
    ASSERT_TRUE(OpenOutput(8000));
    const uint32_t length = (uint32_t(1) << 24) + 64;
    std::vector<int16_t> points(length + 8, 0);
    Sample sample = {};
    sample.data = points.data();
    sample.length = length;
    sample.loopLength = length;
    sample.loopType = kLoopNone;
    Voice* voice = &VoiceTable()[0];
    voice->sample = &sample;
    voice->stepInt = c.stepInt;
    voice->direction = kForward;
    std::vector<float> span(2 * size_t(c.frames), 0.0f);
    MixVoices(span.data(), c.frames);
    if (c.ends) {
        EXPECT_EQ(voice->sample, nullptr);
    } else {
        EXPECT_EQ(voice->sample, &sample);
        EXPECT_EQ(voice->positionInt, c.stepInt * uint32_t(c.frames));
    }
    voice->sample = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Mixer, FarLoopEnd, ::testing::ValuesIn(kFarEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The check itself, on hand-made voices over one Sample of 16 points with a
// loop from 4 to 12: each promise it names, kept and broken.
struct VoiceCase {
    const char* name;
    uint8_t loopType;
    uint32_t loopStart;  // the loop's length is 8 unless loopStart is 0 and the type is 0 (the empty Sample)
    uint32_t positionInt;
    uint32_t positionFrac;
    uint32_t stepInt;
    int32_t direction;
    bool kept;
};

const VoiceCase kVoiceCases[] = {
    {"ForwardInsideTheLoop", kLoopForward, 4, 11, 0xFFFFFFFFu, 1, kForward, true},
    {"ForwardOnTheLoopEnd", kLoopForward, 4, 12, 0, 1, kForward, false},
    {"BackwardOnLoopStart", kLoopPingPong, 4, 4, 0, 1, kBackward, true},
    {"BackwardBeforeLoopStart", kLoopPingPong, 4, 3, 0xFFFFFFFFu, 1, kBackward, false},
    {"OneUnitBeforePointZeroAfterAPingPongTurn", kLoopPingPong, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, kForward, true},
    {"OneUnitBeforePointZeroOnAForwardLoop", kLoopForward, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, kForward, false},
    {"StepZero", kLoopForward, 4, 5, 0, 0, kForward, false},
    {"NoDirection", kLoopForward, 4, 5, 0, 1, 0, false},
    {"EmptySampleIsEndedUnread", 0, 0, 0, 0, 1, kForward, true},
};

void PrintTo(const VoiceCase& c, std::ostream* out) {
    *out << c.name;
}

class VoiceChecks : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(VoiceChecks, NameEveryBrokenPromise) {
    const VoiceCase& c = GetParam();
    int16_t points[16 + 8] = {};
    Sample sample = {};
    if (c.loopType != 0) {
        sample.data = points;
        sample.length = 16;
        sample.loopStart = c.loopStart;
        sample.loopLength = c.loopStart == 0 ? 12 : 8;
        sample.loopType = c.loopType;
    }
    Voice voice = {};
    voice.sample = &sample;
    voice.positionInt = c.positionInt;
    voice.positionFrac = c.positionFrac;
    voice.stepInt = c.stepInt;
    voice.direction = c.direction;
    const char* violation = VoiceViolation(&voice);
    EXPECT_EQ(violation == nullptr, c.kept) << (violation ? violation : "kept");
}

INSTANTIATE_TEST_SUITE_P(Voices, VoiceChecks, ::testing::ValuesIn(kVoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
