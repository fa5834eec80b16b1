// The C face of the player (wobix.h). Each wobix_player holds one loaded Song
// and its place in the render; the frames come from the offline device's
// ring, block by block, as wobix-xm render takes them.
// This first version sits on the process's one player: one wobix_player may
// be open at a time.
#include "lib/wobix.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/engine.h"  // XmTick, ResetChannels, SetMutedChannels
#include "mixer/mixer.h"
#include "module/song.h"
#include "songrender/songrender.h"
#include "stream/stream.h"
#include "version.h"  // WOBIX_VERSION_STRING

// Constants ------------------------------------------------------------------

static const int32_t kLowestRate = 345;  // wobix-xm's --rate range
static const int32_t kHighestRate = 384000;
static const double kLongestSongSeconds = 3600.0;  // as wobix-xm: a song with no end found stops here
static const double kLowestGainDb = -60.0;         // wobix-xm's --gain range
static const double kHighestGainDb = 40.0;
static const double kWidestStereo = 200.0;  // wobix-xm's --stereo range, from 0

// State ----------------------------------------------------------------------

struct wobix_player {
    Song* song;
    int32_t rate;
    int32_t repeats;    // -1 forever
    int64_t played;     // frames handed out (seeks included)
    int32_t takeBlock;  // the ring block the next frames come from
    int32_t takenInBlock;
    int64_t endFrame;  // one pass, at rate (-1 when the song cannot start)
    uint32_t mute;
    double gainDb;
    double stereo;
    char warning[64];
};

// The one player this version can hold.
static std::atomic<bool> playerOpen{false};

// Helpers --------------------------------------------------------------------

static void WriteError(char* error, size_t errorSize, const char* text) {
    if (!error || errorSize == 0) return;
    std::snprintf(error, errorSize, "%s", text);
}

static int64_t LongestFrames(int32_t rate) {
    return int64_t(kLongestSongSeconds * double(rate));
}

static void ApplySettings(const wobix_player* player) {
    SetMutedChannels(player->mute);
    SetOutputGain(float(std::pow(10.0, player->gainDb / 20.0)));
    SetStereoWidth(float(player->stereo / 100.0));
}

// The frames the render gives in all (skip included); -1 while not known.
static int64_t TotalFrames(const wobix_player* player) {
    if (player->repeats < 0) return -1;
    return SongEndFrame();
}

// Starts the song over from its first frame with the player's settings.
static bool Restart(wobix_player* player) {
    ApplySettings(player);
    const int32_t repeats = player->repeats < 0 ? INT32_MAX : player->repeats;
    const int64_t longest = player->repeats < 0 ? INT64_MAX : LongestFrames(player->rate);
    if (!StartSongRender(player->song, player->rate, longest, repeats, SongStart{-1, 0, 0})) return false;
    player->played = 0;
    player->takeBlock = WriteBlock();
    player->takenInBlock = 0;
    return true;
}

// The next count frames of the render, 16-bit into pcm or as floats into
// floats (whichever is not null); skipping when both are null. The one loop
// that takes frames from the ring: the ring holds 16-bit frames only, so the
// floats are made from them here.
static size_t Pull(wobix_player* player, int16_t* pcm, float* floats, size_t count) {
    const int32_t blockFrames = BlockFrames();
    const int64_t ringFrames = RingFrames();
    size_t done = 0;
    while (done < count) {
        const int64_t total = TotalFrames(player);
        if (total >= 0 && player->played >= total) break;
        int64_t frames = std::min<int64_t>(blockFrames - player->takenInBlock, int64_t(count - done));
        if (total >= 0) frames = std::min<int64_t>(frames, total - player->played);
        const int16_t* block =
            RingBuffer() + (size_t(player->takeBlock) * size_t(blockFrames) + size_t(player->takenInBlock)) * 2;
        if (pcm) std::memcpy(pcm + done * 2, block, size_t(frames) * 4);
        if (floats)
            for (int64_t i = 0; i < frames * 2; i++) floats[done * 2 + size_t(i)] = float(block[i]) / 32768.0f;
        done += size_t(frames);
        player->played += frames;
        player->takenInBlock += int32_t(frames);
        if (player->takenInBlock == blockFrames) {
            // The block is taken: refill it, as render does, unless the ring
            // already holds every frame still to go.
            const int64_t blockStart = player->played - blockFrames;
            const int64_t latest = TotalFrames(player);
            if (latest < 0 || blockStart + ringFrames < latest) MixBlock();
            player->takeBlock = player->takeBlock + 1 == kRingBlocks ? 0 : player->takeBlock + 1;
            player->takenInBlock = 0;
        }
    }
    return done;
}

static bool SeekFrames(wobix_player* player, int64_t target) {
    if (!Restart(player)) return false;
    while (player->played < target) {
        const int64_t before = player->played;
        const int64_t step = std::min<int64_t>(target - player->played, BlockFrames());
        Pull(player, nullptr, nullptr, size_t(step));
        if (player->played == before) break;  // the end
    }
    return true;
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
    bool expected = false;
    if (!playerOpen.compare_exchange_strong(expected, true)) {
        WriteError(error, error_size, "another wobix player is open; this build plays one at a time");
        return nullptr;
    }
    wobix_player* player = new (std::nothrow) wobix_player{};
    Song* song = player ? new (std::nothrow) Song{} : nullptr;
    if (!song) {
        delete player;
        playerOpen.store(false);
        WriteError(error, error_size, "out of memory");
        return nullptr;
    }
    static const uint8_t kNothing = 0;
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    MemoryAttach(data ? static_cast<const uint8_t*>(data) : &kNothing, int32_t(size));
    Stream* stream = StreamOpen("");
    const bool loaded = stream && LoadXm(song, stream);
    if (stream) StreamClose(stream);
    MemoryAttach(nullptr, 0);
    if (!loaded) {
        WriteError(error, error_size, LoadXmFailure()[0] ? LoadXmFailure() : "out of memory");
        ReleaseSong(song);
        delete player;
        playerOpen.store(false);
        return nullptr;
    }
    song->tickCallback = XmTick;
    song->resetCallback = ResetChannels;
    std::snprintf(player->warning, sizeof player->warning, "%s", LoadXmWarning());
    player->song = song;
    player->rate = rate;
    player->stereo = 100.0;
    SetMutedChannels(0);
    player->endFrame = FindSongEnd(song, rate, LongestFrames(rate), 0, SongStart{-1, 0, 0}, nullptr);
    if (player->endFrame < 0 || !Restart(player)) {
        StopPlayback(song);
        ReleaseSong(song);
        delete player;
        playerOpen.store(false);
        WriteError(error, error_size, "out of memory");
        return nullptr;
    }
    return player;
}

void wobix_close(wobix_player* player) {
    if (!player) return;
    StopPlayback(player->song);
    ReleaseSong(player->song);
    delete player;
    SetMutedChannels(0);
    SetOutputGain(1.0f);
    SetStereoWidth(1.0f);
    playerOpen.store(false);
}

size_t wobix_render_s16(wobix_player* player, int16_t* frames, size_t count) {
    if (!player || !frames) return 0;
    return Pull(player, frames, nullptr, count);
}

size_t wobix_render_f32(wobix_player* player, float* frames, size_t count) {
    if (!player || !frames) return 0;
    return Pull(player, nullptr, frames, count);
}

double wobix_duration(const wobix_player* player) {
    if (!player) return -1.0;
    return double(player->endFrame) / double(player->rate);
}

int wobix_set_repeat(wobix_player* player, int32_t repeats) {
    if (!player || repeats < -1) return 1;
    player->repeats = repeats;
    return SeekFrames(player, player->played) ? 0 : 1;
}

int wobix_seek(wobix_player* player, double seconds) {
    if (!player || !std::isfinite(seconds) || seconds < 0.0) return 1;
    const double frames = std::round(seconds * double(player->rate));
    if (frames > 9.0e18) return 1;
    return SeekFrames(player, int64_t(frames)) ? 0 : 1;
}

double wobix_position(const wobix_player* player) {
    if (!player) return -1.0;
    return double(player->played) / double(player->rate);
}

int32_t wobix_order(const wobix_player* player) {
    if (!player) return -1;
    return RowAtFrame(player->played).order;
}

int32_t wobix_row(const wobix_player* player) {
    if (!player) return -1;
    return RowAtFrame(player->played).row;
}

int32_t wobix_rate(const wobix_player* player) {
    return player ? player->rate : 0;
}

const char* wobix_title(const wobix_player* player) {
    return player ? player->song->name : "";
}

const char* wobix_warning(const wobix_player* player) {
    return player ? player->warning : "";
}

int32_t wobix_channels(const wobix_player* player) {
    return player ? player->song->channelCount : 0;
}

void wobix_set_mute(wobix_player* player, uint32_t mask) {
    if (!player) return;
    player->mute = mask;
    SetMutedChannels(mask);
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
