// songrender/songrender_internal.h: for songrender/'s own files and its tests, not for the layers above.
#pragma once

#include <cstdint>

#include "songrender/songrender.h"

// The song-end watcher -------------------------------------------------------------
// A watcher for a Player (MakePlayer makes one); the default one.
SongWatch* MakeSongWatch(Engine* engine, Mixer* mixer);
void ReleaseSongWatch(SongWatch* watch);
SongWatch* DefaultSongWatch();
// Runs the watched song's ticks on, without mixing, until its end is found
// (or maxFrames); returns the end frame. The end is the one MixBlock would
// find: the tick lengths do not depend on the mix.
int64_t RunToSongEnd(Song* song);
int64_t RunToSongEnd(SongWatch* watch, Song* song);

// Offline playback -----------------------------------------------------------------
// Starts the Song on the player's offline device at rate with the watcher
// (around the player's engine) and the mixer's current settings. False when
// the output cannot open or playback cannot start (out of memory).
bool StartSongRender(Player* player, Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start);
bool StartSongRender(Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start);

// The pull render -------------------------------------------------------------
// Like PullFrames, without copying: the next frames of the current block, at
// most count; *frames points at them in the ring (valid until the next call).
// 0 at the end.
int64_t PullBlock(Player* player, const int16_t** frames, const float** floats, int64_t count);
// The frames the span gives in all (the skip included) when known, -1 while
// the end is not known or never comes.
int64_t PullTotalFrames(const Player* player);
