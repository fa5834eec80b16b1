// The C face of the player (wobix.h). Each wobix_player is a Player of its
// own (songrender/: mixer, engine, watcher) with the Song it loaded, pulled
// through songrender's pull render: the frames wobix-xm render writes.
#include "lib/wobix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/engine.h"  // SetMutedChannels on the player's engine
#include "mixer/mixer.h"    // SetOutputGain, SetStereoWidth on the player's mixer
#include "module/song.h"
#include "songrender/songrender.h"  // Player, LoadSongFromMemory, the pull render, kLongestSongSeconds
#include "version.h"                // WOBIX_VERSION_STRING

// Constants ------------------------------------------------------------------

static const int32_t kLowestRate = 345;  // wobix-xm's --rate range
static const int32_t kHighestRate = 384000;
static const double kLowestGainDb = -60.0;  // wobix-xm's --gain range
static const double kHighestGainDb = 40.0;
static const double kWidestStereo = 200.0;  // wobix-xm's --stereo range, from 0
static const size_t kPieceFrames = 4096;    // the floats are converted through a buffer this long

// State ----------------------------------------------------------------------

struct wobix_player {
    Player* player;
    Song* song;
    int32_t rate;
    int32_t repeats;   // -1 forever
    int64_t endFrame;  // one pass, at rate
    uint32_t mute;
    double gainDb;
    double stereo;
    LoadReport report;
    float floats[2 * kPieceFrames];
};

// Helpers --------------------------------------------------------------------

static void WriteError(char* error, size_t errorSize, const char* text) {
    if (!error || errorSize == 0) return;
    std::snprintf(error, errorSize, "%s", text);
}

static int64_t LongestFrames(int32_t rate) {
    return int64_t(kLongestSongSeconds * double(rate));
}

// The settings go to the player's own engine and mixer, as wobix-xm's
// --mute, --gain and --stereo go to the tool's.
static void ApplySettings(wobix_player* handle) {
    SetMutedChannels(handle->player->engine, handle->mute);
    SetOutputGain(handle->player->mixer, float(std::pow(10.0, handle->gainDb / 20.0)));
    SetStereoWidth(handle->player->mixer, float(handle->stereo / 100.0));
}

// Starts the render over from the song's first frame with the player's
// settings, skipping skipFrames (wobix-xm render --seek).
static bool Restart(wobix_player* handle, int64_t skipFrames) {
    ApplySettings(handle);
    const bool forever = handle->repeats < 0;
    const int32_t repeats = forever ? 0 : handle->repeats;
    const SongSpan span = {skipFrames, forever ? -1 : 0, 0};
    if (!StartPull(handle->player, handle->song, handle->rate, LongestFrames(handle->rate), repeats,
                   SongStart{-1, 0, 0}, span))
        return false;
    PullSkip(handle->player);
    return true;
}

static void Release(wobix_player* handle) {
    if (!handle) return;
    if (handle->song) ReleaseLoadedSong(handle->player, handle->song);
    ReleasePlayer(handle->player);
    delete handle;
}

// Public functions -----------------------------------------------------------

extern "C" {

const char* wobix_version(void) {
    return WOBIX_VERSION_STRING;
}

wobix_player* wobix_open(const void* data, size_t size, int32_t rate, char* error, size_t error_size) {
    WriteError(error, error_size, "");
    if (rate < kLowestRate || rate > kHighestRate) {
        WriteError(error, error_size, "the rate must be a whole number of Hz from 345 to 384000");
        return nullptr;
    }
    if (!data && size > 0) {
        WriteError(error, error_size, "no module bytes given");
        return nullptr;
    }
    if (size > size_t(INT32_MAX)) {
        WriteError(error, error_size, "larger than 2 GiB");
        return nullptr;
    }
    wobix_player* handle = new (std::nothrow) wobix_player{};
    if (handle) handle->player = MakePlayer();
    if (!handle || !handle->player) {
        Release(handle);
        WriteError(error, error_size, "out of memory");
        return nullptr;
    }
    static const uint8_t kNothing = 0;
    const uint8_t* bytes = data ? static_cast<const uint8_t*>(data) : &kNothing;
    handle->song = LoadSongFromMemory(handle->player, bytes, int64_t(size), &handle->report);
    if (!handle->song) {
        WriteError(error, error_size, handle->report.failure[0] ? handle->report.failure : "out of memory");
        Release(handle);
        return nullptr;
    }
    handle->rate = rate;
    handle->stereo = 100.0;
    ApplySettings(handle);
    handle->endFrame =
        FindSongEnd(handle->player, handle->song, rate, LongestFrames(rate), 0, SongStart{-1, 0, 0}, nullptr);
    if (handle->endFrame < 0 || !Restart(handle, 0)) {
        Release(handle);
        WriteError(error, error_size, "out of memory");
        return nullptr;
    }
    return handle;
}

void wobix_close(wobix_player* player) {
    Release(player);
}

size_t wobix_render_s16(wobix_player* player, int16_t* frames, size_t count) {
    if (!player || !frames || count == 0) return 0;
    return size_t(PullFrames(player->player, frames, nullptr, int64_t(std::min<size_t>(count, INT64_MAX / 4))));
}

size_t wobix_render_f32(wobix_player* player, float* frames, size_t count) {
    if (!player || !frames) return 0;
    size_t done = 0;
    while (done < count) {
        const int64_t piece = int64_t(std::min(count - done, kPieceFrames));
        const int64_t got = PullFrames(player->player, nullptr, player->floats, piece);
        for (int64_t i = 0; i < got * 2; i++) frames[done * 2 + size_t(i)] = player->floats[i] / 32768.0f;
        done += size_t(got);
        if (got < piece) break;
    }
    return done;
}

double wobix_duration(const wobix_player* player) {
    if (!player) return -1.0;
    return double(player->endFrame) / double(player->rate);
}

int wobix_set_repeat(wobix_player* player, int32_t repeats) {
    if (!player || repeats < -1) return 1;
    const int32_t before = player->repeats;
    player->repeats = repeats;
    if (Restart(player, PulledFrames(player->player))) return 0;
    player->repeats = before;
    return 1;
}

int wobix_seek(wobix_player* player, double seconds) {
    if (!player || !std::isfinite(seconds) || seconds < 0.0) return 1;
    // The way there is mixed: a song that never ends is sought at most an
    // hour in (one that ends is at its end within the hour anyway).
    if (player->repeats < 0 && seconds > kLongestSongSeconds) return 1;
    const double frames = std::round(seconds * double(player->rate));
    if (frames > 9.0e18) return 1;
    return Restart(player, int64_t(frames)) ? 0 : 1;
}

double wobix_position(const wobix_player* player) {
    if (!player) return -1.0;
    return double(PulledFrames(player->player)) / double(player->rate);
}

int32_t wobix_order(const wobix_player* player) {
    if (!player) return -1;
    return RowAtFrame(player->player->watch, PulledFrames(player->player)).order;
}

int32_t wobix_row(const wobix_player* player) {
    if (!player) return -1;
    return RowAtFrame(player->player->watch, PulledFrames(player->player)).row;
}

int32_t wobix_rate(const wobix_player* player) {
    return player ? player->rate : 0;
}

const char* wobix_title(const wobix_player* player) {
    return player ? player->song->name : "";
}

const char* wobix_warning(const wobix_player* player) {
    return player ? player->report.warning : "";
}

int32_t wobix_channels(const wobix_player* player) {
    return player ? player->song->channelCount : 0;
}

void wobix_set_mute(wobix_player* player, uint32_t mask) {
    if (!player) return;
    player->mute = mask;
    ApplySettings(player);
}

void wobix_set_gain(wobix_player* player, double decibels) {
    if (!player || !std::isfinite(decibels)) return;
    player->gainDb = std::clamp(decibels, kLowestGainDb, kHighestGainDb);
    ApplySettings(player);
}

void wobix_set_stereo(wobix_player* player, double percent) {
    if (!player || !std::isfinite(percent)) return;
    player->stereo = std::clamp(percent, 0.0, kWidestStereo);
    ApplySettings(player);
}

}  // extern "C"
