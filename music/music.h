// music: the front end of the player. LoadSong opens a Stream on the
// registered callbacks, runs the XM reader and stores the engine's tick and
// reset routines in the Song; FreeSong waits for the mixer, stops playback and
// releases the Song; StartMusic starts an embedded tune (resource id).
//
// Call order: StartMusic(102) once at start-up; it registers the memory
// stream, attaches it to the resource, chooses who refills the ring (the
// mixing thread, or on a platform without threads the platform's audio
// callbacks, through RegisterAudioRefill), opens the output, loads and starts.
// Tools and other players load from memory with songrender's
// LoadSongFromMemory instead (a Player's engine, no registered stream).
// Threads: main thread; after StartPlayback the Song belongs to the mixing
// thread (or, on a platform without threads, to its audio callbacks).
#pragma once

#include <cstdint>

#include "module/song.h"

Song* LoadSong(const char* name);
bool FreeSong(Song* song);
// True when playback has started. Without an audio device it returns false
// and changes nothing audible.
bool StartMusic(uint16_t id);
// The live preview's tune swap (music/tune_swap.cpp), which StartMusic
// registers with the platform: when the tune's resource (102) is among the
// changed ids, the Song playing is released and the new tune loaded and
// started from its beginning on the output already open; any other change
// leaves the music playing on. A tune that does not load is silence.
void SwapTuneOnChange(const uint16_t* ids, int count);
// Ends what StartMusic started, before the process ends: the mixing thread
// stopped and joined, the Song released, the device reset and closed (on
// Windows the wave-out device hands its buffer back and its own threads
// stop). Main thread; does nothing when nothing was started.
void StopMusic();
