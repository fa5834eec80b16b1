// The natural end of a song, for render, play and info: watches every tick
// the mixer runs (it wraps the Song's tickCallback, so the sound is unchanged)
// and marks the frame at which the song would start over: the order list
// wrapping to the restart position, or a jump to a row already played.
// Pattern loops (E6y) going back within their pattern are not an end. With
// repeats, the song plays on through that many more ends. The frame counts
// the song's own frames from its first tick (the ring's first frame).
// The watcher can also start the song elsewhere: at an order position and row
// (the first tick jumps there), and at a frame (the ticks before it run and
// are mixed into scratch space when the first block is mixed, so what follows
// sounds as it would have; play's seek).
// Threads: the watcher runs where MixBlock runs; SongEndFrame, StartFrame and
// the row log may be read from another thread.
#pragma once

#include <cstdint>

#include "module/song.h"

// Where the song starts: order position and row (the first tick jumps there;
// order -1: the song's own start) and the frame reached by running the ticks
// before it unheard (0: none).
struct SongStart {
    int32_t order;
    int32_t row;
    int64_t frame;
};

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
    uint8_t levels[32];
};
RowView RowAtFrame(int64_t frame);
// Runs the watched song's ticks on, without mixing, until its end is found
// (or maxFrames); returns the end frame. The end is the one MixBlock would
// find: the tick lengths do not depend on the mix. For info's duration; the
// Song is then stopped, not played on.
int64_t RunToSongEnd(Song* song);
