// The shared empty records and the release of a Song with everything it owns.
#include "module/song.h"

#include <cstdlib>  // free: patterns, cells, instruments and samples come from calloc

#include "module/point_memory.h"

// State ----------------------------------------------------------------------

// Zero-filled for the whole run, outside any Song; never released.
static Sample emptySample;
static Instrument emptyInstrument;

// Public functions -------------------------------------------------------------

Sample* EmptySample() {
    return &emptySample;
}

Instrument* EmptyInstrument() {
    return &emptyInstrument;
}

// Releases the Samples each Instrument owns (never the empty Sample), the
// instruments, the memory of the Samples' points, each pattern's cells, the
// patterns and the Song. Works on a
// Song that a refused load left half filled: missing pieces are null.
void ReleaseSong(Song* song) {
    if (!song) return;
    if (song->instruments) {
        for (int32_t i = 0; i < song->instrumentCount; ++i) {
            Instrument& instrument = song->instruments[i];
            for (int32_t slot = 0; slot < instrument.sampleCount && slot < kMaxSamplesPerInstrument; ++slot) {
                Sample* sample = instrument.samples[slot];
                if (!sample || sample == &emptySample) continue;
                std::free(sample);
            }
        }
        std::free(song->instruments);
    }
    ReleasePointBlocks(song->pointBlocks);
    if (song->patterns) {
        for (int32_t p = 0; p < song->patternCount; ++p) std::free(song->patterns[p].cells);
        std::free(song->patterns);
    }
    delete song;
}
