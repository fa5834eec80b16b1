// wobix-xm info FILE...: loads each module exactly as the demo does and
// prints it as one JSON object per line: header values, the tracker name,
// the played orders, the patterns' row counts, every instrument with its
// samples (lengths in points, after the loader's normalisation, and names),
// the song's duration (the natural end render uses, at 44100 Hz) and, for a
// damaged file, warnings.
#include <cstdio>
#include <nlohmann/json.hpp>  // the JSON writer
#include <string>

#include "engine/engine.h"  // SetMutedChannels
#include "module/song.h"
#include "songrender/songrender.h"  // FindSongEnd, kLongestSongSeconds, ReleaseLoadedSong
#include "tools/wobix-xm/commands.h"

// Constants ------------------------------------------------------------------------

static const int32_t kDurationRate = 44100;  // render's default rate

// Helpers ------------------------------------------------------------------------

// The names are bytes up to the first zero, taken as Latin-1: each byte is one
// character (the writer escapes everything outside ASCII as \u00XX).
static std::string Latin1ToUtf8(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            out += char(*p);
        } else {
            out += char(0xC0 | (*p >> 6));
            out += char(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

static nlohmann::json SampleJson(const Sample* sample) {
    return {{"name", Latin1ToUtf8(sample->name)}, {"length", sample->length},
            {"loopStart", sample->loopStart},     {"loopLength", sample->loopLength},
            {"loopType", sample->loopType},       {"volume", sample->volume},
            {"finetune", sample->finetune},       {"relativeNote", sample->relativeNote},
            {"panning", sample->panning}};
}

static nlohmann::json InstrumentJson(const Instrument& instrument) {
    nlohmann::json samples = nlohmann::json::array();
    for (int32_t j = 0; j < instrument.sampleCount; ++j) samples.push_back(SampleJson(instrument.samples[j]));
    return {{"name", Latin1ToUtf8(instrument.name)},
            {"fadeout", instrument.fadeout},
            {"volumePoints", instrument.volumePointCount},
            {"volumeFlags", instrument.volumeEnvelopeFlags},
            {"panningPoints", instrument.panningPointCount},
            {"panningFlags", instrument.panningEnvelopeFlags},
            {"samples", samples}};
}

// The natural end in seconds at render's default rate: the song's ticks run
// on the offline device until the end watcher finds it.
static double DurationSeconds(Song* song) {
    SetMutedChannels(0);
    const int64_t end =
        FindSongEnd(song, kDurationRate, int64_t(kLongestSongSeconds * kDurationRate), 0, SongStart{-1, 0, 0}, nullptr);
    return end < 0 ? -1.0 : double(end) / kDurationRate;
}

static nlohmann::json SongJson(Song* song, const std::string& warning) {
    nlohmann::json orders = nlohmann::json::array();
    for (int32_t k = 0; k < song->songLength; ++k) orders.push_back(song->orderTable[k]);
    nlohmann::json rows = nlohmann::json::array();
    for (int32_t p = 0; p < song->patternCount; ++p) rows.push_back(song->patterns[p].rowCount);
    nlohmann::json instruments = nlohmann::json::array();
    for (int32_t i = 0; i < song->instrumentCount; ++i) instruments.push_back(InstrumentJson(song->instruments[i]));
    nlohmann::json out = {
        {"name", Latin1ToUtf8(song->name)},
        {"tracker", Latin1ToUtf8(song->trackerName)},
        {"channels", song->channelCount},
        {"fileChannels", song->fileChannelCount},
        {"songLength", song->songLength},
        {"restartPosition", song->restartPosition},
        {"patternCount", song->patternCount},
        {"usedPatternCount", song->usedPatternCount},
        {"instrumentCount", song->instrumentCount},
        {"linear", (song->flags & 1) != 0},
        {"speed", song->defaultSpeed},
        {"bpm", song->defaultBpm},
        {"orders", orders},
        {"rows", rows},
        {"instruments", instruments},
    };
    // Rounded to the millisecond: enough to read, and the same text on every platform.
    const double duration = DurationSeconds(song);
    if (duration >= 0.0) out["durationSeconds"] = double(int64_t(duration * 1000.0 + 0.5)) / 1000.0;
    if (!warning.empty()) out["warnings"] = nlohmann::json::array({warning});
    return out;
}

// Public functions ---------------------------------------------------------------

int RunInfo(const PlayerOptions& options) {
    int result = 0;
    for (const std::string& path : options.files) {
        std::string error;
        std::string warning;
        Song* song = LoadModuleFile(path, &error, &warning);
        if (!song) {
            std::fprintf(stderr, "wobix-xm: %s\n", error.c_str());
            result = 1;
            continue;
        }
        if (!warning.empty()) std::fprintf(stderr, "wobix-xm: warning: %s\n", warning.c_str());
        const std::string line = SongJson(song, warning).dump(-1, ' ', true);
        ReleaseLoadedSong(DefaultPlayer(), song);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    return result;
}
