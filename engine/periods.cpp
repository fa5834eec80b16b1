// engine/periods.cpp: the period of a note, from the linear table or the
// Amiga table with its finetune.
#include <cmath>  // pow for the Amiga period table

#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "engine/saturate.h"
#include "module/song.h"

// Helpers --------------------------------------------------------------------

// Period of note index k before finetune: 13.375 x 2^((132 - k) / 12), truncated.
static int32_t AmigaBasePeriod(int32_t note) {
    return TruncateToInt32(std::pow(2.0, (double)(132 - (int64_t)note) / 12.0) * 13.375);
}

// Public functions -----------------------------------------------------------

int32_t AmigaPeriod(int32_t note, int32_t finetune) {
    int64_t period = AmigaBasePeriod(note);
    int64_t neighbour;
    int64_t fraction;
    if (finetune >= 0 || note == 0) {
        neighbour = AmigaBasePeriod(note + 1);
        fraction = finetune;
    } else {
        neighbour = AmigaBasePeriod(note - 1);
        fraction = -(int64_t)finetune;
    }
    return SaturateInt32(period - (period - neighbour) * fraction / 128);
}

int32_t NotePeriod(const Song* song, uint8_t note, int8_t finetune) {
    if (song->flags & 1) return 7680 - 64 * note - finetune / 2;
    return AmigaPeriod(note, finetune);
}
