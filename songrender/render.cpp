// Players, loading from memory, offline playback, the pull render and the WAV
// header: see songrender.h.
#include <algorithm>
#include <cstring>
#include <new>     // std::nothrow: a player or Song that cannot be made is a null one
#include <thread>  // std::this_thread::yield while a mixing thread finishes a block

#include "engine/engine.h"  // the player's engine and its hooks
#include "mixer/mixer.h"    // the offline device, the ring, MixBlock
#include "songrender/songrender.h"
#include "songrender/songrender_internal.h"

// Helpers --------------------------------------------------------------------

static void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
    // Shifts put the lowest byte first whatever the host's byte order: 44100 (0xAC44) in 4 bytes
    // becomes 44 AC 00 00. bytes must not exceed 4, since a wider shift of a 32-bit value is
    // undefined.
    for (int i = 0; i < bytes; i++) at[i] = uint8_t(value >> (8 * i));
}

// Public functions: players and loading ----------------------------------------

Player* MakePlayer() {
    // The braces zero every field, so a half-made player reaches ReleasePlayer with null pointers
    // for the parts not yet made.
    Player* player = new (std::nothrow) Player{};
    if (!player) return nullptr;
    player->mixer = MakeMixer();
    player->engine = player->mixer ? MakeEngine(player->mixer) : nullptr;
    player->watch = player->engine ? MakeSongWatch(player->engine, player->mixer) : nullptr;
    // Each part is made only if the one before it was, so a null watch stands for a failure at any
    // of the three steps.
    if (!player->watch) {
        ReleasePlayer(player);
        return nullptr;
    }
    UseAudioDevice(player->mixer, OfflineAudioDevice());
    return player;
}

void ReleasePlayer(Player* player) {
    // The default player is a static built on the shared default parts, so it must never reach
    // delete.
    if (!player || player == DefaultPlayer()) return;
    // The mixer goes first because a playing Song's ticks call into the watcher and the engine,
    // which must outlive the playback.
    ReleaseMixer(player->mixer);  // stops what it plays
    ReleaseEngine(player->engine);
    ReleaseSongWatch(player->watch);
    delete player;
}

Player* DefaultPlayer() {
    static Player player = {DefaultMixer(), DefaultEngine(), DefaultSongWatch(), {}, 0, 0, false, 0, 0, 0};
    return &player;
}

Song* LoadSongFromMemory(Player* player, const uint8_t* bytes, int64_t size, LoadReport* report) {
    Song* song = LoadXmFromMemory(bytes, size, &player->report);
    // Copied before the result is looked at, so a refused module's reason reaches the caller too.
    if (report) *report = player->report;
    if (song) UseEngine(song, player->engine);
    return song;
}

void ReleaseLoadedSong(Player* player, Song* song) {
    if (!song) return;
    while (MixerBusy(player->mixer)) std::this_thread::yield();
    StopPlayback(player->mixer, song);
    ReleaseSong(song);
}

double NaturalSeconds(Player* player, const uint8_t* bytes, int64_t size, int32_t rate, double longestSeconds) {
    Song* song = LoadSongFromMemory(player, bytes, size, nullptr);
    if (!song) return -1.0;
    bool gaveUp = false;
    // Order -1 fails the watcher's range check, so the song begins at its own start. The limit is
    // turned into frames: 3600 s at 44100 is 158760000.
    const int64_t end =
        FindSongEnd(player, song, rate, int64_t(longestSeconds * double(rate)), 0, SongStart{-1, 0, 0}, &gaveUp);
    ReleaseLoadedSong(player, song);
    CloseOutput(player->mixer);
    // A search that gave up returns the limit itself as the end, which is no real length, hence
    // -1. Otherwise 5292000 frames at 44100 give 120.0 s.
    return end < 0 || gaveUp ? -1.0 : double(end) / double(rate);
}

// Public functions: offline playback ---------------------------------------------

bool StartSongRender(Player* player, Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start) {
    UseAudioDevice(player->mixer, OfflineAudioDevice());
    if (!OpenOutput(player->mixer, rate)) return false;
    // The watcher must be hooked in before StartPlayback, which may fill the ring and so run the
    // first ticks.
    WatchSongEnd(player->watch, song, EngineTick, player->engine, maxFrames, repeats, start);
    return StartPlayback(player->mixer, song);
}

bool StartSongRender(Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start) {
    return StartSongRender(DefaultPlayer(), song, rate, maxFrames, repeats, start);
}

int64_t FindSongEnd(Player* player, Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start,
                    bool* gaveUp) {
    int64_t end = -1;
    if (StartSongRender(player, song, rate, maxFrames, repeats, start)) {
        // Runs ticks without mixing them. It terminates because each tick advances at least one
        // frame and the watcher sets an end at maxFrames.
        end = RunToSongEnd(player->watch, song);
        StopPlayback(player->mixer, song);
    }
    // Done even when the start failed, as WatchSongEnd may already have replaced the Song's hooks
    // with the watcher's.
    UseEngine(song, player->engine);
    // The end is tested first: if the output did not open, the watcher still holds the flag of an
    // earlier search.
    if (gaveUp) *gaveUp = end >= 0 && SongEndGaveUp(player->watch);
    return end;
}

int64_t FindSongEnd(Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start, bool* gaveUp) {
    return FindSongEnd(DefaultPlayer(), song, rate, maxFrames, repeats, start, gaveUp);
}

// Public functions: the pull render ------------------------------------------------

bool StartPull(Player* player, Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start,
               SongSpan span) {
    player->pulled = 0;
    player->takenInBlock = 0;
    player->blockReady = false;
    player->skipFrames = std::max<int64_t>(0, span.skipFrames);
    player->fixedFrames = span.fixedFrames;
    player->shortestFrames = span.shortestFrames;
    UseAudioDevice(player->mixer, OfflineAudioDevice());
    if (!OpenOutput(player->mixer, rate)) return false;
    WatchSongEnd(player->watch, song, EngineTick, player->engine, maxFrames, repeats, start);
    // The blocks are mixed as the frames are asked for: the same blocks as
    // a primed ring's, in the same order.
    UseRingPriming(player->mixer, false);
    const bool started = StartPlayback(player->mixer, song);
    // Priming is a setting of the mixer, not of this render, so it is restored whether or not
    // playback started.
    UseRingPriming(player->mixer, true);
    return started;
}

int64_t PulledFrames(const Player* player) {
    return player->pulled;
}

int64_t PullTotalFrames(const Player* player) {
    // Totals count from the first frame pulled, skip included: skip 1000 and fixed 5000 give 6000.
    if (player->fixedFrames > 0) return player->skipFrames + player->fixedFrames;
    if (player->fixedFrames < 0) return -1;
    const int64_t end = SongEndFrame(player->watch);
    // With a natural end at 4000 and shortestFrames 6000 the total is 6000. Until the watcher
    // finds an end it is -1, and the pull goes on.
    return end >= 0 ? std::max(end, player->shortestFrames) : -1;
}

// The next frames of the current block, skip included, at most count (mixing
// the next block when the current one is used up); 0 at the end.
static int64_t NextSpan(Player* player, const int16_t** frames, const float** floats, int64_t count) {
    if (!CurrentSong(player->mixer)) return 0;
    int64_t total = PullTotalFrames(player);
    // Checked before mixing, so a finished span does not run further ticks of the song.
    if (total >= 0 && player->pulled >= total) return 0;
    if (!player->blockReady) {
        MixBlock(player->mixer);
        player->takenInBlock = 0;
        player->blockReady = true;
        // The block may have found the end.
        total = PullTotalFrames(player);
        if (total >= 0 && player->pulled >= total) return 0;
    }
    const int32_t blockFrames = BlockFrames(player->mixer);
    // With a 1024-frame block of which 1000 are taken, a request for 100 gets 24; the caller asks
    // again for the rest.
    int64_t n = std::min<int64_t>(blockFrames - player->takenInBlock, count);
    if (total >= 0) n = std::min(n, total - player->pulled);
    // Two interleaved samples per frame. The pointers handed out lead into the mixer's own block,
    // so callers must use them before pulling again.
    const size_t offset = size_t(player->takenInBlock) * 2;
    *frames = LastMixedBlock(player->mixer) + offset;
    if (floats) *floats = LastMixedFloats(player->mixer) + offset;
    player->takenInBlock += int32_t(n);
    player->pulled += n;
    if (player->takenInBlock == blockFrames) player->blockReady = false;
    return n;
}

int64_t PullSkip(Player* player) {
    // Mixed as the frames before it, and dropped.
    while (player->pulled < player->skipFrames) {
        const int16_t* dropped = nullptr;
        // One call covers at most one block, hence the loop. Zero means the song ended inside the
        // skip.
        if (NextSpan(player, &dropped, nullptr, player->skipFrames - player->pulled) == 0) break;
    }
    return player->pulled;
}

int64_t PullBlock(Player* player, const int16_t** frames, const float** floats, int64_t count) {
    if (count <= 0) return 0;
    // The skip is played on the first pull if PullSkip was not called; a song that ends within it
    // yields nothing.
    if (player->pulled < player->skipFrames && PullSkip(player) < player->skipFrames) return 0;
    // May give fewer than count at a block's edge, so only 0 marks the end.
    return NextSpan(player, frames, floats, count);
}

int64_t PullFrames(Player* player, int16_t* pcm, float* floats, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        const int16_t* frames = nullptr;
        const float* mixed = nullptr;
        const int64_t n = PullBlock(player, &frames, floats ? &mixed : nullptr, count - done);
        if (n == 0) break;
        // Four bytes per frame: two 16-bit samples.
        if (pcm) std::memcpy(pcm + done * 2, frames, size_t(n) * 4);
        if (floats) std::memcpy(floats + done * 2, mixed, size_t(n) * 2 * sizeof(float));
        done += n;
    }
    return done;
}

int64_t RenderSong(Player* player, SongOutput output) {
    const int32_t blockFrames = BlockFrames(player->mixer);
    for (;;) {
        const int16_t* frames = nullptr;
        // After a skip the first piece can be short: skipping 1500 frames of 1024-frame blocks
        // leaves 548, then whole blocks follow.
        const int64_t n = PullBlock(player, &frames, nullptr, blockFrames);
        if (n == 0) break;
        // pulled already includes these frames, so the returned count covers a piece whose write
        // failed.
        if (!output.write(output.context, frames, n)) break;
        if (output.progress && !output.progress(output.context, player->pulled, PullTotalFrames(player))) break;
    }
    return player->pulled;
}

// Public functions: WAV ----------------------------------------------------------

void WavHeader(uint8_t header[kWavHeaderBytes], int32_t rate, uint32_t dataBytes) {
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the sound. The sum must fit
    // in 32 bits.
    PutLittleEndian(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    // Length of the format fields that follow, offsets 20 to 35.
    PutLittleEndian(header + 16, 16, 4);
    PutLittleEndian(header + 20, 1, 2);  // PCM
    PutLittleEndian(header + 22, 2, 2);  // stereo
    PutLittleEndian(header + 24, uint32_t(rate), 4);
    // Bytes per second, at 4 bytes a frame: 44100 gives 176400.
    PutLittleEndian(header + 28, uint32_t(rate) * 4, 4);
    PutLittleEndian(header + 32, 4, 2);   // bytes per frame
    PutLittleEndian(header + 34, 16, 2);  // bits per sample
    std::memcpy(header + 36, "data", 4);
    PutLittleEndian(header + 40, dataBytes, 4);
}
