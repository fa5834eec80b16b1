// The live preview's tune swap: see music_internal.h (SwapTuneOnChange).
#include "assets/assets.h"  // LockRawData, RawDataSize, kResourceTune
#include "mixer/mixer.h"    // CurrentSong, StartPlayback
#include "music/music.h"
#include "music/music_internal.h"
#include "stream/stream.h"  // MemoryAttach

// Helpers --------------------------------------------------------------------

// The 64 voices as OpenOutput leaves them, so that nothing of the old tune
// (a note fading on a partner voice) sounds into the new one: it starts as
// it starts in a player just opened.
static void SilenceVoices() {
    Voice* voices = VoiceTable();
    for (int32_t i = 0; i < kVoiceCount; i++) {
        voices[i] = Voice{};
        voices[i].voiceIndex = i;
        voices[i].stepInt = 1;
    }
}

// Public functions -----------------------------------------------------------

void SwapTuneOnChange(const uint16_t* ids, int count) {
    bool tune = false;
    for (int i = 0; i < count; i++) tune = tune || ids[i] == kResourceTune;
    if (!tune) return;
    if (Song* playing = CurrentSong()) FreeSong(playing);
    SilenceVoices();
    // The stream callbacks StartMusic registered read the new bytes.
    const uint8_t* base = LockRawData(kResourceTune);
    uint32_t size = RawDataSize(kResourceTune);
    MemoryAttach(base, base && size <= uint32_t(INT32_MAX) ? int32_t(size) : 0);
    Song* song = LoadSong("");
    if (!StartPlayback(song) && song) FreeSong(song);
}
