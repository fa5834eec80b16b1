// engine/sequencer.cpp: the channel table, the tick routine with its row and
// tick passes, notes and periods, and the effect and volume-column commands.
#include <algorithm>  // std::max for the 1xx limit
#include <cmath>      // pow for the Amiga period table
#include <cstring>    // memset for the channel reset

#include "engine/engine.h"
#include "engine/saturate.h"
#include "mixer/mixer.h"  // VoiceTable, SetTempo
#include "module/song.h"

// Constants ------------------------------------------------------------------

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

// Sub-commands of Exy.
enum : uint8_t {
    kExtendedFinePortaUp = 1,
    kExtendedFinePortaDown = 2,
    kExtendedVibratoControl = 4,
    kExtendedFinetune = 5,
    kExtendedPatternLoop = 6,
    kExtendedTremoloControl = 7,
    kExtendedSetPanning = 8,
    kExtendedRetrigger = 9,
    kExtendedFineVolumeUp = 10,
    kExtendedFineVolumeDown = 11,
    kExtendedNoteCut = 12,
    kExtendedNoteDelay = 13,
    kExtendedPatternDelay = 14,
};

// The lowest period 1xx slides to.
constexpr int32_t kPortaUpLimit = 56;

// State ----------------------------------------------------------------------

struct EngineState {
    Channel channels[kMaxChannels];
    // Row that an E6y of the current row asks to jump to; kNoRow when none.
    int32_t pendingLoopRow;
    // Set by Bxx for the rest of the current row pass (Dxy then keeps its order).
    bool positionJumpSeen;
};

static EngineState engine = {{}, kNoRow, false};

// Helpers --------------------------------------------------------------------

// What one channel works with during one pass.
struct ChannelStep {
    Song* song;
    Channel* channel;
    Instrument* instrument;
    Sample* sample;
    const NoteCell* cell;
    // Period, volume and panning before the row started (EDx puts them back).
    int32_t periodBefore;
    int32_t volumeBefore;
    int32_t panningBefore;
};

// Order positions that are played: songLength, never more than the order table holds.
static int32_t PlayedOrderCount(const Song* song) {
    if (song->songLength <= 0) return 0;
    return song->songLength < kMaxOrders ? (int32_t)song->songLength : (int32_t)kMaxOrders;
}

// Order position at which the song continues after its last played entry: a
// restartPosition outside the played entries continues at 0.
static int32_t RestartOrder(const Song* song) {
    int32_t restart = song->restartPosition;
    return restart >= 0 && restart < PlayedOrderCount(song) ? restart : 0;
}

// The pattern at an order position; null outside the played entries or for a
// pattern number the Song does not hold.
static const Pattern* PatternAt(const Song* song, int32_t orderPosition) {
    if (orderPosition < 0 || orderPosition >= PlayedOrderCount(song) || !song->patterns) return nullptr;
    int32_t number = song->orderTable[orderPosition];
    if (number >= song->patternCount) return nullptr;
    return &song->patterns[number];
}

// Rows of the pattern at an order position; a missing pattern has none.
static int32_t RowCountAt(const Song* song, int32_t orderPosition) {
    const Pattern* pattern = PatternAt(song, orderPosition);
    return pattern && pattern->rowCount > 0 ? pattern->rowCount : 0;
}

// Channels a pass handles: channelCount, at most the 32 of the table.
static int32_t PlayedChannelCount(const Song* song) {
    if (song->channelCount <= 0) return 0;
    return song->channelCount < kMaxChannels ? (int32_t)song->channelCount : (int32_t)kMaxChannels;
}

// The current row's cells, or null when there are none to play: no pattern, no
// cell storage, or a row outside the pattern (a break to a row the pattern
// lacks, a pattern with no rows).
static const NoteCell* CurrentRowCells(const Song* song) {
    const Pattern* pattern = PatternAt(song, song->orderPosition);
    if (!pattern || !pattern->cells || song->channelCount <= 0) return nullptr;
    if (song->row < 0 || song->row >= pattern->rowCount) return nullptr;
    return pattern->cells + (size_t)song->row * (size_t)song->channelCount;
}

// A note that starts a sample: 1..96. Key-off is 255; every other value
// (97..254, which no note map serves) counts as no note.
static bool IsPlayableNote(uint8_t note) {
    return note >= 1 && note <= kNoteCount;
}

// The channel's Instrument and Sample: the empty ones for an instrument number
// beyond the Song's, an unmapped note or an empty slot.
static void FindInstrumentAndSample(const Song* song, const Channel* channel, Instrument** instrument,
                                    Sample** sample) {
    if (!song->instruments || channel->instrumentIndex >= song->instrumentCount) {
        *instrument = EmptyInstrument();
        *sample = EmptySample();
        return;
    }
    Instrument* found = &song->instruments[channel->instrumentIndex];
    *instrument = found;
    uint8_t slot =
        channel->mapNote < kNoteCount ? found->noteSampleMap[channel->mapNote] : (uint8_t)kMaxSamplesPerInstrument;
    Sample* slotSample = slot < kMaxSamplesPerInstrument ? found->samples[slot] : nullptr;
    *sample = slotSample ? slotSample : EmptySample();
}

static int32_t HighNibble(uint8_t value) {
    return value >> 4;
}
static int32_t LowNibble(uint8_t value) {
    return value & 15;
}

static int32_t AtMost(int32_t value, int32_t limit) {
    return value < limit ? value : limit;
}
static int32_t AtLeast(int32_t value, int32_t limit) {
    return value > limit ? value : limit;
}

// Adds to a period without overflow: slides have no limit in one direction.
static void SlidePeriod(Channel* channel, int64_t change) {
    channel->period = SaturateInt32((int64_t)channel->period + change);
}

// Adds to the panning without overflow: volume-column slides have no limit.
static void SlidePanning(Channel* channel, int64_t change) {
    channel->panning = SaturateInt32((int64_t)channel->panning + change);
}

// Later ticks of Axy, 5xy and 6xy.
static void VolumeSlide(Channel* channel) {
    uint8_t memory = channel->volumeSlideMemory;
    if (HighNibble(memory) != 0) {
        channel->volume = AtMost(channel->volume + HighNibble(memory), 64);
    } else {
        channel->volume = AtLeast(channel->volume - LowNibble(memory), 0);
    }
    channel->updateFlags |= kUpdateVolume;
}

// Later ticks of Pxy.
static void PanningSlide(Channel* channel) {
    uint8_t memory = channel->panningSlideMemory;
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
    uint8_t memory = song->globalVolumeSlideMemory;
    if (HighNibble(memory) != 0) {
        song->globalVolume = AtMost(song->globalVolume + HighNibble(memory), 64);
    } else if (LowNibble(memory) != 0) {
        song->globalVolume = AtLeast(song->globalVolume - LowNibble(memory), 0);
    }
}

// Volume change of a multi-retrigger tick (Rxy, x = change).
static void RetriggerVolume(Channel* channel, uint8_t change) {
    static const int8_t kSteps[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
    if (change == 0) return;
    int32_t volume = channel->volume;
    switch (change) {
        case 6:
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
    channel->volume = AtLeast(AtMost(volume, 64), 0);
    channel->updateFlags |= kUpdateVolume;
}

// Clears what a delayed note must not pass to the voice on this tick.
static void HoldDelayedNote(Channel* channel) {
    channel->updateFlags &= (uint8_t) ~(kUpdateTrigger | kUpdateFrequency | kUpdateVolume | kUpdatePanning);
}

// The volume column on ticks other than 0.
static void VolumeColumnLaterTick(Channel* channel, uint8_t volumeColumn) {
    int32_t x = LowNibble(volumeColumn);
    switch (HighNibble(volumeColumn)) {
        case 0x6:
            channel->volume = AtLeast(channel->volume - x, 0);
            channel->updateFlags |= kUpdateVolume;
            break;
        case 0x7:
            channel->volume = AtMost(channel->volume + x, 64);
            channel->updateFlags |= kUpdateVolume;
            break;
        case 0xB:
            channel->vibratoDepth = (uint8_t)x;
            Vibrato(channel);
            VibratoPhaseStep(channel);
            break;
        case 0xD:
            SlidePanning(channel, -x);
            channel->updateFlags |= kUpdatePanning;
            break;
        case 0xE:
            SlidePanning(channel, x);
            channel->updateFlags |= kUpdatePanning;
            break;
        case 0xF:
            TonePortamento(channel);
            break;
        default:
            break;
    }
}

// Exy on tick 0.
static void ExtendedRowEffect(ChannelStep* step) {
    Channel* channel = step->channel;
    Song* song = step->song;
    uint8_t y = (uint8_t)LowNibble(step->cell->effectParam);
    switch (HighNibble(step->cell->effectParam)) {
        case kExtendedFinePortaUp:
            if (y != 0) channel->finePortaUpMemory = y;
            SlidePeriod(channel, -4 * (int64_t)channel->finePortaUpMemory);
            break;
        case kExtendedFinePortaDown:
            if (y != 0) channel->finePortaDownMemory = y;
            SlidePeriod(channel, 4 * (int64_t)channel->finePortaDownMemory);
            break;
        case kExtendedVibratoControl:
            channel->waveformControl = (uint8_t)((channel->waveformControl & 0xF0) | y);
            break;
        case kExtendedFinetune:
            // The Sample record itself changes, for every later note that uses it. The
            // shared empty Sample stays all zero: it belongs to no Song.
            if (step->sample != EmptySample()) step->sample->finetune = (int8_t)y;
            break;
        case kExtendedPatternLoop:
            if (y == 0) {
                channel->loopStartRow = song->row;
            } else {
                if (channel->loopCounter == 0) {
                    channel->loopCounter = y;
                } else {
                    channel->loopCounter -= 1;
                }
                if (channel->loopCounter != 0) engine.pendingLoopRow = channel->loopStartRow;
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
            if (y != 0) channel->fineVolumeSlideMemory = y;
            channel->volume = AtMost(channel->volume + channel->fineVolumeSlideMemory, 64);
            channel->updateFlags |= kUpdateVolume;
            break;
        case kExtendedFineVolumeDown:
            if (y != 0) channel->fineVolumeSlideMemory = y;
            channel->volume = AtLeast(channel->volume - channel->fineVolumeSlideMemory, 0);
            channel->updateFlags |= kUpdateVolume;
            break;
        case kExtendedNoteDelay:
            channel->volume = step->volumeBefore;
            channel->period = step->periodBefore;
            channel->panning = step->panningBefore;
            HoldDelayedNote(channel);
            break;
        case kExtendedPatternDelay:
            song->patternDelayTicks = y * song->speed;
            break;
        default:
            break;
    }
}

// The effect on tick 0 (step 16 of the row start).
static void RowEffect(ChannelStep* step) {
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
            channel->portaTarget = channel->notePeriod;
            channel->updateFlags &= (uint8_t) ~(kUpdateTrigger | kUpdateFrequency);
            break;
        case kEffectVibrato:
            if (x != 0) channel->vibratoSpeed = (uint8_t)x;
            if (y != 0) channel->vibratoDepth = (uint8_t)y;
            Vibrato(channel);
            break;
        case kEffectTonePortaVolumeSlide:
            channel->portaTarget = channel->notePeriod;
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
            uint64_t end = (uint64_t)step->sample->loopStart + step->sample->loopLength;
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
            song->nextRow = 0;
            song->nextOrder = parameter < PlayedOrderCount(song) ? parameter : 0;
            engine.positionJumpSeen = true;
            break;
        case kEffectSetVolume:
            channel->volume = parameter;
            channel->updateFlags |= kUpdateVolume;
            break;
        case kEffectPatternBreak: {
            int32_t row = 10 * x + y;
            song->nextRow = row > 63 ? 0 : row;
            if (!engine.positionJumpSeen) song->nextOrder = song->orderPosition + 1;
            if (song->nextOrder >= PlayedOrderCount(song)) song->nextOrder = 0;
            break;
        }
        case kEffectExtended:
            ExtendedRowEffect(step);
            break;
        case kEffectSpeedTempo:
            if (parameter < 32) {
                song->speed = parameter;
            } else {
                SetTempo(song, parameter);
            }
            break;
        case kEffectGlobalVolume:
            song->globalVolume = AtMost(parameter, 64);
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
            if (parameter != 0) {
                channel->retrigVolumeChange = (uint8_t)x;
                channel->retrigInterval = (uint8_t)y;
            }
            break;
        case kEffectTremor:
            if (parameter != 0) {
                channel->tremorOnTicks = (uint8_t)(x + 1);
                channel->tremorOffTicks = (uint8_t)(y + 1);
            }
            Tremor(channel);
            break;
        case kEffectExtraFinePorta:
            if (x == 1) {
                if (y != 0) channel->extraFineUpMemory = (uint8_t)y;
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

// Exy on ticks other than 0.
static void ExtendedTickEffect(ChannelStep* step) {
    Channel* channel = step->channel;
    const Song* song = step->song;
    int32_t y = LowNibble(step->cell->effectParam);
    switch (HighNibble(step->cell->effectParam)) {
        case kExtendedRetrigger:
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
                channel->period = channel->notePeriod;
                channel->updateFlags |= kUpdateFrequency;
                if (step->cell->volumeColumn != 0) ApplyVolumeColumn(channel, step->cell->volumeColumn);
                channel->updateFlags |= kUpdateTrigger;
            } else {
                HoldDelayedNote(channel);
            }
            break;
        default:
            break;
    }
}

// The effect on ticks other than 0.
static void TickEffect(ChannelStep* step) {
    Channel* channel = step->channel;
    Song* song = step->song;
    uint8_t parameter = step->cell->effectParam;
    switch (step->cell->effect) {
        case kEffectArpeggio:
            if (parameter != 0) Arpeggio(channel, song, step->sample, parameter);
            break;
        case kEffectPortaUp:
            channel->period = SaturateInt32(
                std::max<int64_t>((int64_t)channel->period - 4 * (int64_t)channel->portaUpMemory, kPortaUpLimit));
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

// Steps the envelopes that are on and not finished.
static void StepEnvelopes(Channel* channel, const Instrument* instrument) {
    if ((instrument->volumeEnvelopeFlags & kEnvelopeOn) && !channel->volEnv.finished) {
        StepEnvelope(channel, &channel->volEnv, instrument->volumeEnvelope, instrument->volumePointCount,
                     instrument->volumeEnvelopeFlags, instrument->volumeSustainPoint, instrument->volumeLoopStart,
                     instrument->volumeLoopEnd, kUpdateVolume);
    }
    if ((instrument->panningEnvelopeFlags & kEnvelopeOn) && !channel->panEnv.finished) {
        StepEnvelope(channel, &channel->panEnv, instrument->panningEnvelope, instrument->panningPointCount,
                     instrument->panningEnvelopeFlags, instrument->panningSustainPoint, instrument->panningLoopStart,
                     instrument->panningLoopEnd, kUpdatePanning);
    }
}

// The row start of one channel.
static void StartChannelRow(Song* song, Channel* channel, const NoteCell* cell) {
    const bool tonePortaRow = cell->effect == kEffectTonePorta || cell->effect == kEffectTonePortaVolumeSlide;
    const bool hasNote = IsPlayableNote(cell->note);
    if (cell->instrument != 0 && !tonePortaRow) channel->instrumentIndex = (uint8_t)(cell->instrument - 1);
    if (hasNote && !tonePortaRow) channel->mapNote = (uint8_t)(cell->note - 1);

    ChannelStep step = {song, channel, nullptr, nullptr, cell, channel->period, channel->volume, channel->panning};
    FindInstrumentAndSample(song, channel, &step.instrument, &step.sample);

    // The volume stays where the tremolo of the last row left it.
    if (channel->previousEffect == kEffectTremolo && cell->effect != kEffectTremolo) {
        channel->volume += channel->volumeOffset;
    }
    channel->volumeOffset = 0;
    channel->previousEffect = cell->effect;
    channel->updateFlags = 0;

    if (hasNote) {
        channel->playedNote = (uint8_t)((cell->note - 1 + step.sample->relativeNote) & 0xFF);
        channel->notePeriod = NotePeriod(song, channel->playedNote, step.sample->finetune);
        if (!tonePortaRow) channel->period = channel->notePeriod;
        channel->updateFlags = kUpdateTrigger;
    }
    channel->periodOffset = 0;
    channel->updateFlags |= kUpdateFrequency | kUpdateVolume;

    if (cell->instrument != 0) ResetChannel(channel, step.sample);
    if (cell->volumeColumn != 0) ApplyVolumeColumn(channel, cell->volumeColumn);
    if (cell->note == kKeyOffNote || cell->effect == kEffectKeyOff) channel->keyOff = 1;

    // Without a volume envelope a released note is silent at once.
    if (!(step.instrument->volumeEnvelopeFlags & kEnvelopeOn) && channel->keyOff) channel->volEnv.output = 0;
    StepEnvelopes(channel, step.instrument);
    StepFadeout(channel, step.instrument);

    RowEffect(&step);
    AutoVibrato(channel, step.instrument);
    UpdateVoice(channel, step.sample, song);
}

// A later tick of one channel.
static void TickChannel(Song* song, Channel* channel, const NoteCell* cell) {
    ChannelStep step = {song, channel, nullptr, nullptr, cell, channel->period, channel->volume, channel->panning};
    FindInstrumentAndSample(song, channel, &step.instrument, &step.sample);
    channel->volumeOffset = 0;
    channel->periodOffset = 0;
    channel->updateFlags = 0;
    StepEnvelopes(channel, step.instrument);
    StepFadeout(channel, step.instrument);
    VolumeColumnLaterTick(channel, cell->volumeColumn);
    TickEffect(&step);
    AutoVibrato(channel, step.instrument);
    UpdateVoice(channel, step.sample, song);
}

// Public functions -------------------------------------------------------------

Channel* ChannelTable() {
    return engine.channels;
}

void ResetChannels(Song* song) {
    if (!song) return;
    Voice* voices = VoiceTable();
    int32_t count = PlayedChannelCount(song);
    for (int32_t i = 0; i < count; i++) {
        std::memset(&engine.channels[i], 0, sizeof(Channel));
        engine.channels[i].voice = &voices[i];
    }
    engine.pendingLoopRow = kNoRow;
    engine.positionJumpSeen = false;
}

void XmTick(Song* song) {
    if (!song) return;
    if (song->tick == 0) {
        if (song->nextOrder >= 0) song->orderPosition = song->nextOrder;
        if (song->nextRow >= 0) song->row = song->nextRow;
        ProcessRow(song);
        if (song->nextRow == kNoRow) {
            song->nextRow = engine.pendingLoopRow != kNoRow ? engine.pendingLoopRow : song->row + 1;
            // A row the pattern lacks (also every row of a pattern with no rows)
            // moves on to the next order position.
            if (song->nextRow >= RowCountAt(song, song->orderPosition)) {
                int32_t nextOrder = song->orderPosition + 1;
                if (nextOrder >= PlayedOrderCount(song)) nextOrder = RestartOrder(song);
                song->nextOrder = nextOrder;
                song->nextRow = 0;
            }
        }
    } else {
        ProcessTick(song);
    }
    song->tick += 1;
    if (song->tick >= song->speed + song->patternDelayTicks) {
        song->patternDelayTicks = 0;
        song->tick = 0;
    }
}

void ProcessRow(Song* song) {
    song->nextOrder = kNoRow;
    song->nextRow = kNoRow;
    engine.positionJumpSeen = false;
    engine.pendingLoopRow = kNoRow;
    const NoteCell* cells = CurrentRowCells(song);
    if (!cells) return;
    int32_t count = PlayedChannelCount(song);
    for (int32_t i = 0; i < count; i++) StartChannelRow(song, &engine.channels[i], &cells[i]);
}

void ProcessTick(Song* song) {
    const NoteCell* cells = CurrentRowCells(song);
    if (!cells) return;
    int32_t count = PlayedChannelCount(song);
    for (int32_t i = 0; i < count; i++) TickChannel(song, &engine.channels[i], &cells[i]);
}

void ResetChannel(Channel* channel, const Sample* sample) {
    channel->volume = sample->volume;
    channel->panning = sample->panning;
    channel->volEnv.output = 64;
    channel->volEnv.nextPoint = 0;
    channel->volEnv.tick = 0;
    channel->volEnv.slope = 0;
    channel->volEnv.finished = 0;
    channel->panEnv.output = 32;
    channel->panEnv.nextPoint = 0;
    channel->panEnv.tick = 0;
    channel->panEnv.slope = 0;
    channel->panEnv.finished = 0;
    channel->keyOff = 0;
    channel->fadeoutVolume = 65536;
    channel->autoVibratoSweep = 0;
    channel->autoVibratoPosition = 0;
    channel->tremorCounter = 0;
    if (LowNibble(channel->waveformControl) < 4) channel->vibratoPosition = 0;
    if (HighNibble(channel->waveformControl) < 4) channel->tremoloPosition = 0;
    channel->updateFlags |= kUpdateVolume | kUpdatePanning;
}

int32_t NotePeriod(const Song* song, uint8_t note, int8_t finetune) {
    if (song->flags & 1) return 7680 - 64 * note - finetune / 2;
    return AmigaPeriod(note, finetune);
}

// Period of note index k before finetune: 13.375 x 2^((132 - k) / 12), truncated.
static int32_t AmigaBasePeriod(int32_t note) {
    return TruncateToInt32(std::pow(2.0, (double)(132 - (int64_t)note) / 12.0) * 13.375);
}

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

void ApplyVolumeColumn(Channel* channel, uint8_t volumeColumn) {
    if (volumeColumn >= 0x10 && volumeColumn <= 0x50) {
        channel->volume = volumeColumn - 16;
        channel->updateFlags |= kUpdateVolume;
        return;
    }
    int32_t x = LowNibble(volumeColumn);
    switch (HighNibble(volumeColumn)) {
        case 0x6:
        case 0x8:
            channel->volume = AtLeast(channel->volume - x, 0);
            channel->updateFlags |= kUpdateVolume;
            break;
        case 0x7:
        case 0x9:
            channel->volume = AtMost(channel->volume + x, 64);
            channel->updateFlags |= kUpdateVolume;
            break;
        case 0xA:
            channel->vibratoSpeed = (uint8_t)x;
            break;
        case 0xB:
            channel->vibratoDepth = (uint8_t)x;
            break;
        case 0xC:
            channel->panning = x * 16;
            channel->updateFlags |= kUpdatePanning;
            break;
        case 0xD:
            SlidePanning(channel, -x);
            channel->updateFlags |= kUpdatePanning;
            break;
        case 0xE:
            SlidePanning(channel, x);
            channel->updateFlags |= kUpdatePanning;
            break;
        case 0xF:
            if (x != 0) channel->portaSpeed = (uint8_t)(x * 16);
            channel->portaTarget = channel->notePeriod;
            channel->updateFlags &= (uint8_t)~kUpdateTrigger;
            break;
        default:
            break;  // 0x00..0x0F and 0x51..0x5F
    }
}
