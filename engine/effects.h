// engine/effects.h: what the row and tick passes (sequencer.cpp) hand the
// effect and volume-column commands (effects.cpp), inside the engine only.
//
// Call order: per channel, the row pass runs the volume column
// (ApplyVolumeColumn) and then RowEffect on tick 0 of a row; the tick pass
// runs VolumeColumnLaterTick and then TickEffect on every other tick. Effects
// that move the song (Bxx, Dxy, E6y, EEy) write the Song's nextOrder, nextRow
// and patternDelayTicks and the pass's RowJumps; the sequencer reads them
// after the row pass.
// Threads: the thread that runs the Song's tick, as the rest of the engine.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/engine.h"
#include "module/song.h"

enum : int32_t { kNoRow = -1 };

// Effect types (XM numbering).
enum : uint8_t {
    kEffectArpeggio = 0,
    kEffectPortaUp = 1,
    kEffectPortaDown = 2,
    kEffectTonePorta = 3,
    kEffectVibrato = 4,
    kEffectTonePortaVolumeSlide = 5,
    kEffectVibratoVolumeSlide = 6,
    kEffectTremolo = 7,
    kEffectSetPanning = 8,
    kEffectSampleOffset = 9,
    kEffectVolumeSlide = 10,
    kEffectPositionJump = 11,
    kEffectSetVolume = 12,
    kEffectPatternBreak = 13,
    kEffectExtended = 14,
    kEffectSpeedTempo = 15,
    kEffectGlobalVolume = 16,
    kEffectGlobalVolumeSlide = 17,
    kEffectKeyOff = 20,
    kEffectEnvelopePosition = 21,
    kEffectPanningSlide = 25,
    kEffectMultiRetrigger = 27,
    kEffectTremor = 29,
    kEffectExtraFinePorta = 33,
};

// What the effects of one row pass ask of the row progression.
struct RowJumps {
    // Row that an E6y of the current row asks to jump to; kNoRow when none.
    int32_t loopRow;
    // Set by Bxx for the rest of the current row pass (Dxy then keeps its order).
    bool positionJumpSeen;
};

// One player's engine: its channels, what the current row asked for, its
// mute mask and the mixer whose voices and rate it uses.
struct Engine {
    Channel channels[kMaxChannels];
    RowJumps jumps;                       // what the current row's effects asked for
    std::atomic<uint32_t> mutedChannels;  // any thread writes, UpdateVoice reads
    Mixer* mixer;
};

// What one channel works with during one pass.
struct ChannelStep {
    Engine* engine;
    Song* song;
    Channel* channel;
    Instrument* instrument;
    Sample* sample;
    const NoteCell* cell;
    // Period, volume and panning before the row started (EDx puts them back).
    int32_t periodBefore;
    int32_t volumeBefore;
    int32_t panningBefore;
    RowJumps* jumps;
};

inline int32_t HighNibble(uint8_t value) {
    return value >> 4;
}
inline int32_t LowNibble(uint8_t value) {
    return value & 15;
}

// Order positions that are played: songLength, never more than the order
// table holds (sequencer.cpp).
int32_t PlayedOrderCount(const Song* song);

// The effect on tick 0 of a row (after the volume column) and on the other ticks.
void RowEffect(ChannelStep* step);
void TickEffect(ChannelStep* step);
// The volume column on ticks other than 0.
void VolumeColumnLaterTick(Channel* channel, uint8_t volumeColumn);
