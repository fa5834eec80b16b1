// engine/sequencer.cpp: the channel table and the tick routine: which order
// position and row play, the row pass (notes, instruments, the volume column
// and the effects' tick-0 forms) and the tick pass of every channel.
#include <cstring>  // memset for the channel reset
#include <new>      // std::nothrow: an engine that cannot be made is a null one

#include "engine/effects.h"
#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "mixer/mixer.h"  // VoiceTable
#include "module/song.h"

// State ----------------------------------------------------------------------

// The default engine: made on first use, bound to the default mixer, kept
// for the life of the process.
static Engine* defaultEngine = nullptr;

// Helpers --------------------------------------------------------------------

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
static void StartChannelRow(Engine* engine, Song* song, Channel* channel, const NoteCell* cell) {
    const bool tonePortaRow = cell->effect == kEffectTonePorta || cell->effect == kEffectTonePortaVolumeSlide;
    const bool hasNote = IsPlayableNote(cell->note);
    if (cell->instrument != 0 && !tonePortaRow) channel->instrumentIndex = (uint8_t)(cell->instrument - 1);
    if (hasNote && !tonePortaRow) channel->mapNote = (uint8_t)(cell->note - 1);

    ChannelStep step = {engine,           song,          channel,         nullptr,
                        nullptr,          cell,          channel->period, channel->volume,
                        channel->panning, &engine->jumps};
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
    UpdateVoice(engine, channel, step.sample, song);
}

// A later tick of one channel.
static void TickChannel(Engine* engine, Song* song, Channel* channel, const NoteCell* cell) {
    ChannelStep step = {engine,           song,          channel,         nullptr,
                        nullptr,          cell,          channel->period, channel->volume,
                        channel->panning, &engine->jumps};
    FindInstrumentAndSample(song, channel, &step.instrument, &step.sample);
    channel->volumeOffset = 0;
    channel->periodOffset = 0;
    channel->updateFlags = 0;
    StepEnvelopes(channel, step.instrument);
    StepFadeout(channel, step.instrument);
    VolumeColumnLaterTick(channel, cell->volumeColumn);
    TickEffect(&step);
    AutoVibrato(channel, step.instrument);
    UpdateVoice(engine, channel, step.sample, song);
}

// Public functions -------------------------------------------------------------

// Order positions that are played: songLength, never more than the order table holds.
int32_t PlayedOrderCount(const Song* song) {
    if (song->songLength <= 0) return 0;
    return song->songLength < kMaxOrders ? (int32_t)song->songLength : (int32_t)kMaxOrders;
}

Engine* MakeEngine(Mixer* mixer) {
    Engine* engine = new (std::nothrow) Engine{};
    if (!engine) return nullptr;
    engine->jumps = {kNoRow, false};
    engine->mixer = mixer;
    return engine;
}

void ReleaseEngine(Engine* engine) {
    if (engine && engine != defaultEngine) delete engine;
}

Engine* DefaultEngine() {
    static Engine* const engine = [] {
        defaultEngine = MakeEngine(DefaultMixer());
        return defaultEngine;
    }();
    return engine;
}

void UseEngine(Song* song, Engine* engine) {
    if (!song) return;
    song->tickCallback = EngineTick;
    song->resetCallback = EngineReset;
    song->tickUser = engine;
    song->resetUser = engine;
}

void EngineTick(Song* song, void* user) {
    XmTick(user ? static_cast<Engine*>(user) : DefaultEngine(), song);
}

void EngineReset(Song* song, void* user) {
    ResetChannels(user ? static_cast<Engine*>(user) : DefaultEngine(), song);
}

Channel* ChannelTable(Engine* engine) {
    return engine->channels;
}
Channel* ChannelTable() {
    return ChannelTable(DefaultEngine());
}

void ResetChannels(Song* song) {
    ResetChannels(DefaultEngine(), song);
}
void XmTick(Song* song) {
    XmTick(DefaultEngine(), song);
}
void ProcessRow(Song* song) {
    ProcessRow(DefaultEngine(), song);
}
void ProcessTick(Song* song) {
    ProcessTick(DefaultEngine(), song);
}

void ResetChannels(Engine* engine, Song* song) {
    if (!song) return;
    Voice* voices = VoiceTable(engine->mixer);
    int32_t count = PlayedChannelCount(song);
    for (int32_t i = 0; i < count; i++) {
        std::memset(&engine->channels[i], 0, sizeof(Channel));
        engine->channels[i].voice = &voices[i];
    }
    engine->jumps = {kNoRow, false};
}

void XmTick(Engine* engine, Song* song) {
    if (!song) return;
    if (song->tick == 0) {
        if (song->nextOrder >= 0) song->orderPosition = song->nextOrder;
        if (song->nextRow >= 0) song->row = song->nextRow;
        ProcessRow(engine, song);
        if (song->nextRow == kNoRow) {
            song->nextRow = engine->jumps.loopRow != kNoRow ? engine->jumps.loopRow : song->row + 1;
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
        ProcessTick(engine, song);
    }
    song->tick += 1;
    if (song->tick >= song->speed + song->patternDelayTicks) {
        song->patternDelayTicks = 0;
        song->tick = 0;
    }
}

void ProcessRow(Engine* engine, Song* song) {
    song->nextOrder = kNoRow;
    song->nextRow = kNoRow;
    engine->jumps = {kNoRow, false};
    const NoteCell* cells = CurrentRowCells(song);
    if (!cells) return;
    int32_t count = PlayedChannelCount(song);
    for (int32_t i = 0; i < count; i++) StartChannelRow(engine, song, &engine->channels[i], &cells[i]);
}

void ProcessTick(Engine* engine, Song* song) {
    const NoteCell* cells = CurrentRowCells(song);
    if (!cells) return;
    int32_t count = PlayedChannelCount(song);
    for (int32_t i = 0; i < count; i++) TickChannel(engine, song, &engine->channels[i], &cells[i]);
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
