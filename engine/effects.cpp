// engine/effects.cpp: the effect commands and the volume column, on tick 0
// of a row and on the ticks after it.
#include "engine/effects.h"

#include <algorithm>  // std::max for the 1xx limit

#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "engine/saturate.h"
#include "mixer/mixer.h"  // SetTempo
#include "module/song.h"

// Constants ------------------------------------------------------------------

// Sub-commands of Exy.
enum : uint8_t {
    // The value is the high nibble of the parameter. 0, 3 and 15 have no entry and fall to the
    // default cases, which do nothing.
    kExtendedFinePortaUp = 1,
    kExtendedFinePortaDown = 2,
    kExtendedVibratoControl = 4,
    kExtendedFinetune = 5,
    kExtendedPatternLoop = 6,
    kExtendedTremoloControl = 7,
    kExtendedSetPanning = 8,
    // Retrigger and note cut act only on ticks other than 0. Note delay needs both passes: tick 0
    // holds the note back and a later tick starts it.
    kExtendedRetrigger = 9,
    kExtendedFineVolumeUp = 10,
    kExtendedFineVolumeDown = 11,
    kExtendedNoteCut = 12,
    kExtendedNoteDelay = 13,
    kExtendedPatternDelay = 14,
};

// The volume column: 0 is empty; 0x10..0x50 set the volume to the byte
// minus 0x10 (0..64); from 0x60 on, the high nibble names the command and the
// low nibble x is its value. 0x01..0x0F and 0x51..0x5F do nothing.
enum : uint8_t { kVolumeColumnSetFirst = 0x10, kVolumeColumnSetLast = 0x50 };
// Matched against HighNibble of the column byte. The plain slides also run on tick 0, so at speed
// 6 a byte of 0x62 takes 6 x 2 = 12 off the volume, while the fine form 0x82 takes 2.
enum : int32_t {
    kVolumeColumnSlideDown = 0x6,          // volume - x on every tick
    kVolumeColumnSlideUp = 0x7,            // volume + x on every tick
    kVolumeColumnFineSlideDown = 0x8,      // volume - x on tick 0
    kVolumeColumnFineSlideUp = 0x9,        // volume + x on tick 0
    kVolumeColumnVibratoSpeed = 0xA,       // the vibrato's speed, tick 0
    kVolumeColumnVibratoDepth = 0xB,       // its depth on tick 0, the vibrato itself later
    kVolumeColumnSetPanning = 0xC,         // panning x * 16
    kVolumeColumnPanningSlideLeft = 0xD,   // panning - x on every tick
    kVolumeColumnPanningSlideRight = 0xE,  // panning + x on every tick
    kVolumeColumnTonePorta = 0xF,          // tone portamento, speed x * 16 (0 keeps the last)
};

// Which way a volume slide goes.
enum SlideDirection { kSlideDown, kSlideUp };

// The lowest period 1xx slides to.
constexpr int32_t kPortaUpLimit = 56;

// Helpers --------------------------------------------------------------------

static int32_t AtMost(int32_t value, int32_t limit) {
    return value < limit ? value : limit;
}
static int32_t AtLeast(int32_t value, int32_t limit) {
    return value > limit ? value : limit;
}

// Adds to a period without overflow: slides have no limit in one direction.
static void SlidePeriod(Channel* channel, int64_t change) {
    // The sum is made in 64 bits because period + change can leave the int32 range before it is
    // clamped. The largest change from a byte memory is 4 x 255 = 1020.
    channel->period = SaturateInt32((int64_t)channel->period + change);
}

// Adds to the panning without overflow (volume-column slides have no limit)
// and flags it for the voice.
static void SlidePanning(Channel* channel, int64_t change) {
    // Unlike PanningSlide, which holds the side it moves towards at 0 or 255, this may leave that
    // range and is held only at the int32 limits.
    channel->panning = SaturateInt32((int64_t)channel->panning + change);
    channel->updateFlags |= kUpdatePanning;
}

// Slides the volume by amount and flags it for the voice: up stops at 64,
// down at 0. Only the side it slides to is held: a volume outside 0..64 (Cxx
// sets up to 255) stays outside when the slide goes the other way.
static void SlideVolume(Channel* channel, SlideDirection direction, int32_t amount) {
    // From 60, up by 8 gives 68, held to 64. From 200, down by 10 gives 190 and stays above 64,
    // but up by 1 gives 201 and drops to 64 at once.
    channel->volume =
        direction == kSlideUp ? AtMost(channel->volume + amount, 64) : AtLeast(channel->volume - amount, 0);
    channel->updateFlags |= kUpdateVolume;
}

// Later ticks of Axy, 5xy and 6xy.
static void VolumeSlide(Channel* channel) {
    // One memory serves all three effects, so A04 followed by 500 keeps sliding down by 4.
    // RowEffect stores it on tick 0, before this reads it.
    uint8_t memory = channel->volumeSlideMemory;
    // Up wins when both nibbles are set: 0x48 slides up by 4 and the 8 is ignored. A memory of 0
    // takes the down branch with amount 0, which still flags the volume.
    if (HighNibble(memory) != 0) {
        SlideVolume(channel, kSlideUp, HighNibble(memory));
    } else {
        SlideVolume(channel, kSlideDown, LowNibble(memory));
    }
}

// Later ticks of Pxy.
static void PanningSlide(Channel* channel) {
    uint8_t memory = channel->panningSlideMemory;
    // The high nibble moves towards 255 (right) and wins over the low one, which moves towards 0
    // (left). From 250, a memory of 0x80 gives 258, held to 255.
    if (HighNibble(memory) != 0) {
        channel->panning = AtMost(channel->panning + HighNibble(memory), 255);
    } else if (LowNibble(memory) != 0) {
        channel->panning = AtLeast(channel->panning - LowNibble(memory), 0);
    }
    channel->updateFlags |= kUpdatePanning;
}

// Later ticks of Hxy: no update bit; the voices hear it when their volume is
// next recomputed.
static void GlobalVolumeSlide(Song* song) {
    // The memory belongs to the Song, not the channel: H00 in one channel continues a slide set in
    // another. Each channel with Hxy on the row slides once per tick, so two of them move the
    // global volume twice.
    uint8_t memory = song->globalVolumeSlideMemory;
    if (HighNibble(memory) != 0) {
        song->globalVolume = AtMost(song->globalVolume + HighNibble(memory), 64);
    } else if (LowNibble(memory) != 0) {
        song->globalVolume = AtLeast(song->globalVolume - LowNibble(memory), 0);
    }
}

// Volume change of a multi-retrigger tick (Rxy, x = change).
static void RetriggerVolume(Channel* channel, uint8_t change) {
    // Entries 6, 7, 14 and 15 are placeholders, because the switch scales the volume for those
    // values instead of adding a step. Entry 8 is a true step of 0.
    static const int8_t kSteps[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
    // Returns before the clamp and the flag, so a change of 0 leaves even a volume above 64 as it
    // is. A change of 8 adds nothing either, but does clamp and flag.
    if (change == 0) return;
    int32_t volume = channel->volume;
    switch (change) {
        case 6:
            // Multiplying before the division keeps the precision: 64 x 2 / 3 = 42, rounded down.
            volume = volume * 2 / 3;
            break;
        case 7:
            volume >>= 1;
            break;
        case 14:
            volume = volume * 3 / 2;
            break;
        case 15:
            volume *= 2;
            break;
        default:
            volume += kSteps[change & 15];
            break;
    }
    // Both sides are held here, unlike in SlideVolume: 48 x 3 / 2 = 72 becomes 64, and 5 - 16 =
    // -11 becomes 0.
    channel->volume = AtLeast(AtMost(volume, 64), 0);
    channel->updateFlags |= kUpdateVolume;
}

// Clears what a delayed note must not pass to the voice on this tick.
static void HoldDelayedNote(Channel* channel) {
    // Only these four bits are cleared; others, such as kUpdateRewind, stay set. The cast brings
    // the inverted mask, which is an int, back to the width of updateFlags.
    channel->updateFlags &= (uint8_t) ~(kUpdateTrigger | kUpdateFrequency | kUpdateVolume | kUpdatePanning);
}
// Exy on tick 0.
static void ExtendedRowEffect(ChannelStep* step) {
    Channel* channel = step->channel;
    Song* song = step->song;
    uint8_t y = (uint8_t)LowNibble(step->cell->effectParam);
    switch (HighNibble(step->cell->effectParam)) {
        case kExtendedFinePortaUp:
            // A y of 0 repeats the last E1y amount. This memory is separate from those of 1xx, E2y
            // and X1y. Each unit counts four period steps, so E13 lowers the period by 12.
            if (y != 0) channel->finePortaUpMemory = y;
            SlidePeriod(channel, -4 * (int64_t)channel->finePortaUpMemory);
            break;
        case kExtendedFinePortaDown:
            if (y != 0) channel->finePortaDownMemory = y;
            SlidePeriod(channel, 4 * (int64_t)channel->finePortaDownMemory);
            break;
        case kExtendedVibratoControl:
            // waveformControl holds two settings: the low nibble for the vibrato, the high one for
            // the tremolo. Each command must keep the other's half: E41 turns 0x23 into 0x21, and
            // E73 then turns that into 0x31.
            channel->waveformControl = (uint8_t)((channel->waveformControl & 0xF0) | y);
            break;
        case kExtendedFinetune:
            // The Sample record itself changes, for every later note that uses it. The
            // shared empty Sample stays all zero: it belongs to no Song.
            if (step->sample != EmptySample()) step->sample->finetune = (int8_t)y;
            break;
        case kExtendedPatternLoop:
            if (y == 0) {
                // E60 only marks the row. The mark and the counter are per channel, so channels
                // can loop independently.
                channel->loopStartRow = song->row;
            } else {
                // With E62 the counter goes 0 to 2 and jumps, then 2 to 1 and jumps, then 1 to 0
                // and plays on: the section is heard three times. Ending at 0 is what lets the
                // same command start a fresh loop later.
                if (channel->loopCounter == 0) {
                    channel->loopCounter = y;
                } else {
                    channel->loopCounter -= 1;
                }
                // loopRow is shared by the whole row pass, so when several channels ask for a
                // jump, the last one processed wins.
                if (channel->loopCounter != 0) step->jumps->loopRow = channel->loopStartRow;
            }
            break;
        case kExtendedTremoloControl:
            channel->waveformControl = (uint8_t)((channel->waveformControl & 0x0F) | (y << 4));
            break;
        case kExtendedSetPanning:
            channel->panning = y * 16;
            channel->updateFlags |= kUpdatePanning;
            break;
        case kExtendedFineVolumeUp:
            // EAy and EBy share this memory, unlike E1y and E2y, which have one each: EB0 after
            // EA3 slides down by 3.
            if (y != 0) channel->fineVolumeSlideMemory = y;
            SlideVolume(channel, kSlideUp, channel->fineVolumeSlideMemory);
            break;
        case kExtendedFineVolumeDown:
            if (y != 0) channel->fineVolumeSlideMemory = y;
            SlideVolume(channel, kSlideDown, channel->fineVolumeSlideMemory);
            break;
        case kExtendedNoteDelay:
            // The row's note and volume column have already changed these values. Restoring them
            // lets the old note sound on unchanged until the delay has passed; ExtendedTickEffect
            // then sets the new values again.
            channel->volume = step->volumeBefore;
            channel->period = step->periodBefore;
            channel->panning = step->panningBefore;
            HoldDelayedNote(channel);
            break;
        case kExtendedPatternDelay:
            // Counted in ticks at the speed in force at this moment: EE2 at speed 6 gives 12. A
            // speed change in a channel processed earlier in the row counts, one in a later
            // channel does not.
            song->patternDelayTicks = y * song->speed;
            break;
        default:
            break;
    }
}

// Exy on ticks other than 0.
static void ExtendedTickEffect(ChannelStep* step) {
    Channel* channel = step->channel;
    const Song* song = step->song;
    int32_t y = LowNibble(step->cell->effectParam);
    switch (HighNibble(step->cell->effectParam)) {
        case kExtendedRetrigger:
            // The test for 0 also guards the modulo. E93 at speed 8 retriggers on ticks 3 and 6.
            if (y != 0 && song->tick % y == 0)
                channel->updateFlags |= kUpdateTrigger | kUpdateFrequency | kUpdateVolume;
            break;
        case kExtendedNoteCut:
            if (song->tick == y) {
                channel->volume = 0;
                channel->updateFlags |= kUpdateVolume;
            }
            break;
        case kExtendedNoteDelay:
            if (song->tick == y) {
                // The delayed note starts now, with the sample's defaults.
                ResetChannel(channel, step->sample);
                // notePeriod still holds the delayed note's period, while tick 0 had put period
                // back to the old value.
                channel->period = channel->notePeriod;
                channel->updateFlags |= kUpdateFrequency;
                // Must come after ResetChannel, so that the row's volume column overrides the
                // sample's defaults.
                if (step->cell->volumeColumn != 0) ApplyVolumeColumn(channel, step->cell->volumeColumn);
                // Set after the volume column on purpose: a tone portamento there clears the
                // trigger bit, and the delayed note would not start.
                channel->updateFlags |= kUpdateTrigger;
            } else {
                // Repeated on every waiting tick, as the volume column's later-tick commands run
                // before this and may have raised volume or panning bits again.
                HoldDelayedNote(channel);
            }
            break;
        default:
            break;
    }
}

// Public functions -----------------------------------------------------------

// The effect on tick 0 (step 16 of the row start).
void RowEffect(ChannelStep* step) {
    // Runs after the volume column, so what is written here wins on tick 0: with 0x50 in the
    // column and C10 as the effect, the volume ends at 16, not 64. Many cases only store memories
    // that TickEffect uses on the following ticks.
    Channel* channel = step->channel;
    Song* song = step->song;
    uint8_t parameter = step->cell->effectParam;
    int32_t x = HighNibble(parameter);
    int32_t y = LowNibble(parameter);
    switch (step->cell->effect) {
        case kEffectPortaUp:
            if (parameter != 0) channel->portaUpMemory = parameter;
            break;
        case kEffectPortaDown:
            if (parameter != 0) channel->portaDownMemory = parameter;
            break;
        case kEffectTonePorta:
            if (parameter != 0) channel->portaSpeed = parameter;
            // The row's note becomes the goal of the slide instead of a new start. Dropping both
            // bits keeps the sounding note going at its current pitch until TonePortamento moves
            // it.
            channel->portaTarget = channel->notePeriod;
            channel->updateFlags &= (uint8_t) ~(kUpdateTrigger | kUpdateFrequency);
            break;
        case kEffectVibrato:
            // Each nibble has its own memory: 408 changes the depth to 8 and keeps the speed.
            if (x != 0) channel->vibratoSpeed = (uint8_t)x;
            if (y != 0) channel->vibratoDepth = (uint8_t)y;
            // The phase is not stepped on tick 0, only on the others, so at speed 6 it advances
            // five times per row.
            Vibrato(channel);
            break;
        case kEffectTonePortaVolumeSlide:
            channel->portaTarget = channel->notePeriod;
            // The parameter belongs to the volume slide here; the portamento goes on with the
            // portaSpeed set by an earlier 3xx or volume column.
            if (parameter != 0) channel->volumeSlideMemory = parameter;
            channel->updateFlags &= (uint8_t) ~(kUpdateTrigger | kUpdateFrequency);
            break;
        case kEffectVibratoVolumeSlide:
            if (parameter != 0) channel->volumeSlideMemory = parameter;
            Vibrato(channel);
            break;
        case kEffectTremolo:
            if (x != 0) channel->tremoloSpeed = (uint8_t)x;
            if (y != 0) channel->tremoloDepth = (uint8_t)y;
            break;
        case kEffectSetPanning:
            channel->panning = parameter;
            channel->updateFlags |= kUpdatePanning;
            break;
        case kEffectSampleOffset: {
            if (parameter != 0) channel->offsetMemory = parameter;
            uint64_t offset = (uint64_t)channel->offsetMemory * 256u;
            // Added in 64 bits, since two large 32-bit values could wrap and make a valid offset
            // look out of range. step->sample is read without a test and must not be null.
            uint64_t end = (uint64_t)step->sample->loopStart + step->sample->loopLength;
            // The parameter counts blocks of 256: 910 asks for 16 x 256 = 4096. An offset at or
            // past the end of the loop range does not start the note; it asks for a rewind
            // instead.
            if (offset < end) {
                if (channel->voice) channel->voice->startOffset = (uint32_t)offset;
            } else {
                channel->updateFlags &= (uint8_t)~kUpdateTrigger;
                channel->updateFlags |= kUpdateRewind;
            }
            break;
        }
        case kEffectVolumeSlide:
            if (parameter != 0) channel->volumeSlideMemory = parameter;
            break;
        case kEffectPositionJump:
            // Discards the row of a Dxy in an earlier channel. A Dxy in a later channel sets its
            // own row and, because of positionJumpSeen, keeps the order chosen here.
            song->nextRow = 0;
            song->nextOrder = parameter < PlayedOrderCount(song) ? parameter : 0;
            step->jumps->positionJumpSeen = true;
            break;
        case kEffectSetVolume:
            channel->volume = parameter;
            channel->updateFlags |= kUpdateVolume;
            break;
        case kEffectPatternBreak: {
            // The nibbles are read as decimal digits: D15 goes to row 15, not 21. Results above
            // 63, such as D64, go to row 0.
            int32_t row = 10 * x + y;
            song->nextRow = row > 63 ? 0 : row;
            if (!step->jumps->positionJumpSeen) song->nextOrder = song->orderPosition + 1;
            // Past the last played order the song wraps to order 0.
            if (song->nextOrder >= PlayedOrderCount(song)) song->nextOrder = 0;
            break;
        }
        case kEffectExtended:
            ExtendedRowEffect(step);
            break;
        case kEffectSpeedTempo:
            // One command, two meanings: F1F sets speed 31, F20 sets tempo 32.
            if (parameter < 32) {
                song->speed = parameter;
            } else {
                SetTempo(step->engine->mixer, song, parameter);
            }
            break;
        case kEffectGlobalVolume:
            song->globalVolume = AtMost(parameter, 64);
            // Only this channel is flagged, though the global volume applies to the whole Song.
            channel->updateFlags |= kUpdateVolume;
            break;
        case kEffectGlobalVolumeSlide:
            if (parameter != 0) song->globalVolumeSlideMemory = parameter;
            break;
        case kEffectEnvelopePosition:
            if (step->instrument->volumeEnvelopeFlags & kEnvelopeOn) {
                SetEnvelopePosition(channel, step->instrument, parameter);
            }
            break;
        case kEffectPanningSlide:
            if (parameter != 0) {
                channel->panningSlideMemory = parameter;
                channel->updateFlags |= kUpdatePanning;
            }
            break;
        case kEffectMultiRetrigger:
            // Both values are replaced together, so R03 also sets the volume change to 0; only R00
            // keeps the previous pair.
            if (parameter != 0) {
                channel->retrigVolumeChange = (uint8_t)x;
                channel->retrigInterval = (uint8_t)y;
            }
            break;
        case kEffectTremor:
            if (parameter != 0) {
                // The stored counts are one more than the nibbles: T23 gives 3 and 4. T00 keeps
                // the last pair.
                channel->tremorOnTicks = (uint8_t)(x + 1);
                channel->tremorOffTicks = (uint8_t)(y + 1);
            }
            Tremor(channel);
            break;
        case kEffectExtraFinePorta:
            if (x == 1) {
                if (y != 0) channel->extraFineUpMemory = (uint8_t)y;
                // Moves one period step per unit, a quarter of what E1y does: X12 lowers the
                // period by 2, E12 by 8.
                SlidePeriod(channel, -(int64_t)channel->extraFineUpMemory);
            } else if (x == 2) {
                if (y != 0) channel->extraFineDownMemory = (uint8_t)y;
                SlidePeriod(channel, channel->extraFineDownMemory);
            }
            break;
        default:
            break;  // 0 arpeggio and K (handled with key-off) do nothing here, nor unknown types
    }
}

// The effect on ticks other than 0.
void TickEffect(ChannelStep* step) {
    // Slides read the memories that RowEffect stored on tick 0, not the parameter, so a parameter
    // of 0 continues the last slide. Arpeggio and Exy read the cell directly.
    Channel* channel = step->channel;
    Song* song = step->song;
    uint8_t parameter = step->cell->effectParam;
    switch (step->cell->effect) {
        case kEffectArpeggio:
            // Effect 0 with parameter 0 is also what an empty effect column holds, so it must do
            // nothing.
            if (parameter != 0) Arpeggio(channel, song, step->sample, parameter);
            break;
        case kEffectPortaUp:
            // With period 100 and memory 16, 100 - 64 = 36 is raised to 56. The limit belongs to
            // this effect alone; the fine slides E1y and X1y go through SlidePeriod and can pass
            // below it.
            channel->period = SaturateInt32(
                std::max<int64_t>((int64_t)channel->period - 4 * (int64_t)channel->portaUpMemory, kPortaUpLimit));
            // Cleared so that an offset left by an earlier effect does not stay on top of the
            // sliding period.
            channel->periodOffset = 0;
            channel->updateFlags |= kUpdateFrequency;
            break;
        case kEffectPortaDown:
            SlidePeriod(channel, 4 * (int64_t)channel->portaDownMemory);
            channel->periodOffset = 0;
            channel->updateFlags |= kUpdateFrequency;
            break;
        case kEffectTonePorta:
            channel->periodOffset = 0;
            TonePortamento(channel);
            break;
        case kEffectVibrato:
            Vibrato(channel);
            // Stepped after use, so each tick sounds the phase left by the one before.
            VibratoPhaseStep(channel);
            break;
        case kEffectTonePortaVolumeSlide:
            channel->periodOffset = 0;
            TonePortamento(channel);
            VolumeSlide(channel);
            break;
        case kEffectVibratoVolumeSlide:
            Vibrato(channel);
            VibratoPhaseStep(channel);
            VolumeSlide(channel);
            break;
        case kEffectTremolo:
            Tremolo(channel);
            break;
        case kEffectVolumeSlide:
            VolumeSlide(channel);
            break;
        case kEffectExtended:
            ExtendedTickEffect(step);
            break;
        case kEffectGlobalVolumeSlide:
            GlobalVolumeSlide(song);
            break;
        case kEffectPanningSlide:
            PanningSlide(channel);
            break;
        case kEffectMultiRetrigger:
            // The interval is 0 until an Rxy with a low nibble sets it; the test guards the
            // modulo.
            if (channel->retrigInterval != 0 && song->tick % channel->retrigInterval == 0) {
                RetriggerVolume(channel, channel->retrigVolumeChange);
                channel->updateFlags |= kUpdateTrigger;
            }
            break;
        case kEffectTremor:
            Tremor(channel);
            break;
        default:
            break;
    }
}

void VolumeColumnLaterTick(Channel* channel, uint8_t volumeColumn) {
    int32_t x = LowNibble(volumeColumn);
    switch (HighNibble(volumeColumn)) {
        case kVolumeColumnSlideDown:
            SlideVolume(channel, kSlideDown, x);
            break;
        case kVolumeColumnSlideUp:
            SlideVolume(channel, kSlideUp, x);
            break;
        case kVolumeColumnVibratoDepth:
            // Written again on each tick because a 4xy on tick 0 runs after the volume column and
            // may have replaced the depth. If the effect column holds a vibrato too, the phase is
            // stepped twice per tick.
            channel->vibratoDepth = (uint8_t)x;
            Vibrato(channel);
            VibratoPhaseStep(channel);
            break;
        case kVolumeColumnPanningSlideLeft:
            SlidePanning(channel, -x);
            break;
        case kVolumeColumnPanningSlideRight:
            SlidePanning(channel, x);
            break;
        case kVolumeColumnTonePorta:
            TonePortamento(channel);
            break;
        default:
            break;
    }
}

void ApplyVolumeColumn(Channel* channel, uint8_t volumeColumn) {
    // Both ends are included: 0x10 gives 0, 0x30 gives 32 and 0x50 gives 64. The rest of the 0x50
    // row falls through to the switch, where 5 has no case.
    if (volumeColumn >= kVolumeColumnSetFirst && volumeColumn <= kVolumeColumnSetLast) {
        channel->volume = volumeColumn - kVolumeColumnSetFirst;
        channel->updateFlags |= kUpdateVolume;
        return;
    }
    int32_t x = LowNibble(volumeColumn);
    switch (HighNibble(volumeColumn)) {
        case kVolumeColumnSlideDown:
        case kVolumeColumnFineSlideDown:
            // On tick 0 the plain and the fine slide are the same; they differ in that
            // VolumeColumnLaterTick has no case for the fine one.
            SlideVolume(channel, kSlideDown, x);
            break;
        case kVolumeColumnSlideUp:
        case kVolumeColumnFineSlideUp:
            SlideVolume(channel, kSlideUp, x);
            break;
        case kVolumeColumnVibratoSpeed:
            channel->vibratoSpeed = (uint8_t)x;
            break;
        case kVolumeColumnVibratoDepth:
            channel->vibratoDepth = (uint8_t)x;
            break;
        case kVolumeColumnSetPanning:
            channel->panning = x * 16;
            channel->updateFlags |= kUpdatePanning;
            break;
        case kVolumeColumnPanningSlideLeft:
            SlidePanning(channel, -x);
            break;
        case kVolumeColumnPanningSlideRight:
            SlidePanning(channel, x);
            break;
        case kVolumeColumnTonePorta:
            // Shares portaSpeed with 3xx, scaled to its range: 0xF3 gives 48, and the largest,
            // 0xFF, gives 240, which still fits the byte.
            if (x != 0) channel->portaSpeed = (uint8_t)(x * 16);
            channel->portaTarget = channel->notePeriod;
            // Clears the trigger alone, whereas 3xx also clears the frequency bit.
            channel->updateFlags &= (uint8_t)~kUpdateTrigger;
            break;
        default:
            break;  // 0x00..0x0F and 0x51..0x5F
    }
}
