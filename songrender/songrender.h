// songrender: a Song played offline into the tools' outputs, as the demo plays
// it: the song-end watcher, the search for a song's natural end, the render
// of a Song into an output through the offline device, and the 44-byte WAV
// header. wobix-xm (render, play, info), the greeting video, the page's
// video, the maker's tune check and the C API (lib/) use it.
//
// Call order for a render: MakePlayer (or DefaultPlayer) ->
// LoadSongFromMemory -> the mixer's and engine's settings (mute, gain,
// width) -> StartPull -> (PullSkip) -> RenderSong or PullFrames ... ->
// ReleaseLoadedSong -> ReleasePlayer.
// For the length alone: FindSongEnd (it stops the Song and puts its hooks
// back) or NaturalSeconds.
// play watches a Song on the platform's audio device itself: WatchSongEnd,
// then StartPlayback; SongEndFrame, StartFrame and RowAtFrame follow it.
//
// The watcher wraps the Song's tickCallback (the sound is unchanged) and
// marks the frame at which the song would start over: the order list
// wrapping to the restart position, or a jump to a row already played.
// Pattern loops (E6y) going back within their pattern are not an end. With
// repeats, the song plays on through that many more ends. Frames count the
// song's own frames from its first tick (the ring's first frame).
// The watcher can also start the song elsewhere: at an order position and
// row (the first tick jumps there), and at a frame (the ticks before it run
// and are mixed into scratch space when the first block is mixed, so what
// follows sounds as it would have; play's seek).
//
// A Player is one player as a value: its mixer (output, voices, ring, mix
// caches), its engine (channels, mute), its song-end watcher, the report of
// its last load and the place of its pull render. Every function
// takes the Player first; the same names without a Player work on
// DefaultPlayer() (the default mixer, engine and watcher: the demo's one
// player, which the tools and the video use too). LoadSongFromMemory is the
// one way to load a module from bytes: it stores the player's engine hooks,
// so StartPlayback resets the channels of every Song it plays.
// The pull render (StartPull, PullFrames) hands out the frames of a render
// in pieces of any size, mixed one block at a time as they are asked for:
// wobix-xm render, the video, the page's video and the C API all take their
// frames from it, so each gives the same frames as the others.
//
// Threads: the watcher runs where MixBlock runs; SongEndFrame, StartFrame
// and the row log may be read from another thread. FindSongEnd,
// NaturalSeconds, RenderSong and the pull run on the caller's thread (the
// offline device has no mixing thread). One thread at a time per Player;
// different Players share nothing mutable and may render on different
// threads at once (made with MakePlayer: the default one is the process's).
// What only songrender/'s own files and its tests use (the watchers'
// making, RunToSongEnd, StartSongRender, PullBlock, PullTotalFrames) is in
// songrender/songrender_internal.h.
// Not done here: reading files (the tools), encoders (the tools' own sinks).
#pragma once

#include <cstdint>

#include "module/song.h"  // Song, SongCallback, kMaxChannels, LoadReport

enum : int32_t { kWavHeaderBytes = 44 };

// How far the search for a song's natural end looks before it gives up (the
// end is then there). The tools (wobix-xm render and info) and the C API: an
// hour, longer than any tune, and a WAV file of it can still be written.
inline constexpr double kLongestSongSeconds = 3600.0;
// The maker page's tune check: half an hour. It runs in the browser, maybe
// on a phone, while the person waits: a tune without an end is told in half
// the time, and the page then calls its length unknown. (The video has its
// own limit, kVideoLongestNaturalMs in video/video.h: the longest video made
// without a length given.)
inline constexpr double kTuneCheckLongestSeconds = 1800.0;

struct Mixer;
struct Engine;
struct SongWatch;

// One player as a value.
struct Player {
    Mixer* mixer;
    Engine* engine;
    SongWatch* watch;
    LoadReport report;  // what the last load said
    // The pull render's place: the frames handed out (skip included), the
    // frames taken from the current block, and the span asked for.
    int64_t pulled;
    int32_t takenInBlock;
    bool blockReady;  // the last mixed block still has frames to hand out
    int64_t skipFrames;
    int64_t fixedFrames;
    int64_t shortestFrames;
};

// A new player with its own mixer, engine and watcher on the offline device;
// null when out of memory. Release with ReleasePlayer (null is fine; the
// default one is never released).
Player* MakePlayer();
void ReleasePlayer(Player* player);
// The process's one player of the names without a Player.
Player* DefaultPlayer();

// Loads an XM module from size bytes at bytes (which may be freed after the
// call) and stores the player's engine hooks in it; null when the module is
// refused, with the reason in report->failure (report may be null; the
// player's own report is written too). A warning (a cut file) is in
// report->warning. Release the Song with ReleaseLoadedSong.
Song* LoadSongFromMemory(Player* player, const uint8_t* bytes, int64_t size, LoadReport* report);
// Stops the player if it plays the Song and releases it (null is fine).
void ReleaseLoadedSong(Player* player, Song* song);
// A module's natural end in seconds at rate (once through, as wobix-xm finds
// it): loaded from the bytes, its end found, released again. -1 when the
// module is refused or no end comes within longestSeconds. What was played
// before on the player leaves nothing behind (the channels are reset).
double NaturalSeconds(Player* player, const uint8_t* bytes, int64_t size, int32_t rate, double longestSeconds);

// Where the song starts: order position and row (the first tick jumps there;
// order -1: the song's own start) and the frame reached by running the ticks
// before it unheard (0: none).
struct SongStart {
    int32_t order;
    int32_t row;
    int64_t frame;
};

// The song-end watcher -------------------------------------------------------------

// Starts watching this Song (before StartPlayback); engineTick is the routine
// the Song plays with (EngineTick, as the loaders store it; the default
// engine). maxFrames: give up looking for an end after that many frames (the
// end is then that frame). repeats: the end is the one after that many
// returns to the start.
void WatchSongEnd(Song* song, SongCallback engineTick, int64_t maxFrames, int32_t repeats, SongStart start);
// The same on a watcher of its own (a Player's); engineUser goes with engineTick.
void WatchSongEnd(SongWatch* watch, Song* song, SongCallback engineTick, void* engineUser, int64_t maxFrames,
                  int32_t repeats, SongStart start);
// The frame at which the song ends, or -1 while none has been found.
int64_t SongEndFrame();
int64_t SongEndFrame(const SongWatch* watch);
// True when the end was not found but maxFrames was reached.
bool SongEndGaveUp();
bool SongEndGaveUp(const SongWatch* watch);
// The song frame of the ring's first frame (the tick start.frame led to).
int64_t StartFrame();
int64_t StartFrame(const SongWatch* watch);
// What sounds at this song frame: the order position and row (-1 before the
// first) and each channel's volume 0..64 at the start of that row.
struct RowView {
    int32_t order;
    int32_t row;
    uint8_t levels[kMaxChannels];
};
RowView RowAtFrame(int64_t frame);
RowView RowAtFrame(SongWatch* watch, int64_t frame);

// Offline playback -----------------------------------------------------------------

// The song's natural end in frames at rate (from start, after repeats more
// passes), found by running its ticks unmixed on the offline device; maxFrames
// when none was found by then (*gaveUp true; may be null). -1 when the song
// cannot start. The Song is left stopped, its hooks back on the player's engine.
int64_t FindSongEnd(Player* player, Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start,
                    bool* gaveUp);
int64_t FindSongEnd(Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start, bool* gaveUp);

// Where RenderSong's frames go.
struct SongOutput {
    void* context;
    // Takes the next frameCount frames (16-bit stereo, interleaved); false
    // stops the render (a failed write).
    bool (*write)(void* context, const int16_t* frames, int64_t frameCount);
    // After each block (may be null): the song frames played so far and the
    // total (-1 while not known); false stops the render (an interruption).
    bool (*progress)(void* context, int64_t played, int64_t total);
};
// How much of the song RenderSong and the pull take.
struct SongSpan {
    int64_t skipFrames;      // played unheard first (a seek): a part of a whole render
    int64_t fixedFrames;     // > 0: exactly this many after the skip, the song looping on; < 0: endless
    int64_t shortestFrames;  // to the natural end, but at least this many song frames
};

// The pull render -------------------------------------------------------------

// Starts the Song for a pull render of span on the player's offline device
// with the watcher (around the player's engine) and the mixer's current
// settings; nothing is mixed until frames are asked for. False when the
// output cannot open or playback cannot start (out of memory).
bool StartPull(Player* player, Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start,
               SongSpan span);
// The next frames of the render after the skip: up to count into pcm (16-bit
// stereo, interleaved) and, where floats is not null, the same frames before
// their conversion (in 16-bit units) into floats; either may be null. Returns
// the frames given: count, fewer only at the end of the span. The frames are
// those of RenderSong (the skip is mixed and dropped on the first call).
int64_t PullFrames(Player* player, int16_t* pcm, float* floats, int64_t count);
// Plays the span's skip now rather than at the first pull (a seek that
// shows its place at once); the frames pulled so far after it (less than the
// skip when the song ends before).
int64_t PullSkip(Player* player);
// The song frames handed out so far, the skipped ones included.
int64_t PulledFrames(const Player* player);
// Hands the pull render's frames (after StartPull) to output, block by
// block, until the end of StartPull's span: the frames of the ring the demo's
// device plays, in its order (each block mixed once, nothing past the end).
// Returns the song frames played, the skipped ones included; it stops early
// when output says so.
int64_t RenderSong(Player* player, SongOutput output);

// WAV ------------------------------------------------------------------------------

// The header of a 16-bit stereo PCM WAV file holding dataBytes of sound at
// rate frames a second.
void WavHeader(uint8_t header[kWavHeaderBytes], int32_t rate, uint32_t dataBytes);
