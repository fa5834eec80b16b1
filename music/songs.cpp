// LoadSong and FreeSong: the music front end around the XM reader. They join
// the layers the reader must not know: the engine's tick and reset routines
// are stored here, and releasing waits for the mixer and stops playback first.
#include <new>     // std::nothrow: a Song that cannot be made is a failed load
#include <thread>  // std::this_thread::yield while the mixer finishes a block

#include "engine/engine.h"  // UseEngine: the default engine's hooks
#include "mixer/mixer.h"    // MixerBusy, StopPlayback
#include "module/song.h"
#include "music/music.h"
#include "music/music_internal.h"
#include "stream/stream.h"

// Opens a Stream on the name, reads an XM module, closes the Stream; null when
// the open fails or the reader refuses the file (LoadXmFailure says why).
Song* LoadSong(const char* name) {
    Song* song = new (std::nothrow) Song{};
    if (!song) return nullptr;
    Stream* stream = StreamOpen(name);
    if (!stream) {
        delete song;
        return nullptr;
    }
    const bool loaded = LoadXm(song, stream);
    StreamClose(stream);
    if (!loaded) {
        FreeSong(song);
        return nullptr;
    }
    UseEngine(song, DefaultEngine());
    return song;
}

// Waits until the mixing thread is outside a block, stops whatever is playing
// and releases the Song with everything it owns; false only without a Song.
bool FreeSong(Song* song) {
    if (!song) return false;
    while (MixerBusy()) std::this_thread::yield();
    StopPlayback(song);
    ReleaseSong(song);
    return true;
}
