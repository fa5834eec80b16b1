// The natural end of a song, for render and play: watches every tick the
// mixer runs (it wraps the Song's tickCallback, so the sound is unchanged) and
// marks the frame at which the song would start over: the order list wrapping
// to the restart position, or a jump to a row already played. Pattern loops
// (E6y) going back within their pattern are not an end. The frame counts the
// song's own frames from its first tick (the ring's first frame).
// Threads: the watcher runs where MixBlock runs; SongEndFrame and the row log
// may be read from another thread.
#pragma once

#include <cstdint>

#include "module/song.h"

// Starts watching this Song (before StartPlayback). maxFrames: give up looking
// for an end after that many frames (the end is then that frame).
void WatchSongEnd(Song* song, int64_t maxFrames);
// The frame at which the song ends, or -1 while none has been found.
int64_t SongEndFrame();
// True when the end was not found but maxFrames was reached.
bool SongEndGaveUp();
// The order position and row that sound at this frame (-1 before the first).
void RowAtFrame(int64_t frame, int32_t* order, int32_t* row);
