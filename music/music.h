// music: the demo's music. StartMusic starts the embedded tune (resource id)
// on the platform's audio device: it registers the memory stream, attaches it
// to the resource, chooses who refills the ring (the mixing thread, or on a
// platform without threads the platform's audio callbacks, through
// RegisterAudioRefill), opens the output, loads the tune with the default
// engine's hooks and starts it.
//
// Call order: StartMusic(102) once at start-up (app/ calls it); nothing
// after: the tune plays on until the process ends.
// StartMusic also registers the live preview's tune swap with the platform
// (RegisterResourceChange): when the maker's preview replaces the tune's
// resource, the Song playing is released and the new tune started from its
// beginning on the output already open.
// Tools and other players load from memory with songrender's
// LoadSongFromMemory instead (a Player's engine, no registered stream).
// Threads: main thread (the tune swap too: the platform calls it inside
// SwapMainBuffers); after StartPlayback the Song belongs to the mixing
// thread (or, on a platform without threads, to its audio callbacks).
// What only music/'s own files and its tests use (LoadSong and FreeSong on
// the registered stream, the swap itself) is in music/music_internal.h.
// Not done here: the platform's device (platform/), mixing (mixer/).
#pragma once

#include <cstdint>

// True when playback has started. Without an audio device it returns false
// and changes nothing audible.
bool StartMusic(uint16_t id);
// Ends what StartMusic started, before the process ends: the mixing thread
// stopped and joined, the Song released, the device reset and closed (on
// Windows the wave-out device hands its buffer back and its own threads
// stop). Main thread; does nothing when nothing was started.
void StopMusic();
