// songrender: a Song played offline into the tools' outputs, as the demo plays
// it: the song-end watcher, the search for a song's natural end, the render
// of a Song into an output through the offline device, and the 44-byte WAV
// header. wobix-xm (render, play, info) and the greeting video use it.
//
// Call order for a render: load the Song (music/) -> the mixer's settings
// (mute, gain, width) -> StartSongRender -> RenderSong -> FreeSong. For the
// length alone: FindSongEnd (it stops the Song and puts its tick hook back).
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
// Threads: the watcher runs where MixBlock runs; SongEndFrame, StartFrame
// and the row log may be read from another thread. StartSongRender,
// FindSongEnd and RenderSong run on the caller's thread (the offline device
// has no mixing thread). One Song at a time: the watcher is one static state.
// Not done here: loading a module (music/), encoders (the tools' own sinks).
#pragma once

#include <cstdint>

#include "module/song.h"  // Song, SongCallback, kMaxChannels

enum : int32_t { kWavHeaderBytes = 44 };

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
// the Song plays with (LoadSong's XmTick). maxFrames: give up looking for an
// end after that many frames (the end is then that frame). repeats: the end
// is the one after that many returns to the start.
void WatchSongEnd(Song* song, SongCallback engineTick, int64_t maxFrames, int32_t repeats, SongStart start);
// The frame at which the song ends, or -1 while none has been found.
int64_t SongEndFrame();
// True when the end was not found but maxFrames was reached.
bool SongEndGaveUp();
// The song frame of the ring's first frame (the tick start.frame led to).
int64_t StartFrame();
// What sounds at this song frame: the order position and row (-1 before the
// first) and each channel's volume 0..64 at the start of that row.
struct RowView {
    int32_t order;
    int32_t row;
    uint8_t levels[kMaxChannels];
};
RowView RowAtFrame(int64_t frame);
// Runs the watched song's ticks on, without mixing, until its end is found
// (or maxFrames); returns the end frame. The end is the one MixBlock would
// find: the tick lengths do not depend on the mix.
int64_t RunToSongEnd(Song* song);

// Offline playback -----------------------------------------------------------------

// Starts the Song on the offline device at rate with the watcher (engine tick
// XmTick) and the mixer's current settings. False when the output cannot open
// or playback cannot start (out of memory).
bool StartSongRender(Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start);
// The song's natural end in frames at rate (from start, after repeats more
// passes), found by running its ticks unmixed on the offline device; maxFrames
// when none was found by then (*gaveUp true; may be null). -1 when the song
// cannot start. The Song is left stopped, its tickCallback back on XmTick.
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
// How much of the song RenderSong takes.
struct SongSpan {
    int64_t skipFrames;      // played unheard first (a seek): a part of a whole render
    int64_t fixedFrames;     // > 0: exactly this many after the skip, the song looping on
    int64_t shortestFrames;  // to the natural end, but at least this many song frames
};
// Takes the ring block by block in the order the demo's device plays it,
// hands the part after the skip to output, and refills each block with
// MixBlock right after it was taken, as the mixing thread does (after
// StartSongRender), until the ring holds every frame up to the end (once the
// end is known, nothing past it is mixed). Returns the song frames played, the skipped ones included;
// it stops early when output says so.
int64_t RenderSong(SongSpan span, SongOutput output);

// WAV ------------------------------------------------------------------------------

// The header of a 16-bit stereo PCM WAV file holding dataBytes of sound at
// rate frames a second.
void WavHeader(uint8_t header[kWavHeaderBytes], int32_t rate, uint32_t dataBytes);
