// music/music_internal.h: for music/'s own files and its tests, not for the layers above.
#pragma once

#include <cstdint>

#include "module/song.h"
#include "music/music.h"

// LoadSong opens a Stream on the registered callbacks, runs the XM reader
// and stores the default engine's tick and reset routines in the Song; null
// when the open fails or the file is refused (LoadXmFailure says why).
// FreeSong waits for the mixer to finish its block, stops playback and
// releases the Song; false only without a Song.
Song* LoadSong(const char* name);
bool FreeSong(Song* song);
// The live preview's tune swap (music/tune_swap.cpp), which StartMusic
// registers with the platform: when the tune's resource (102) is among the
// changed ids, the Song playing is released and the new tune loaded and
// started from its beginning on the output already open; any other change
// leaves the music playing on. A tune that does not load is silence.
void SwapTuneOnChange(const uint16_t* ids, int count);
