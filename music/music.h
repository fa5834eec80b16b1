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
