// engine: the XM playback engine. Once per tick it turns the Song's patterns
// into voice settings: tick 0 of a row runs the row pass (notes, instruments,
// volume column, effects' tick-0 forms), every other tick the tick pass
// (per-tick effects and modulators); each channel ends with the instrument
// auto-vibrato and the voice update, which writes sample, position, volumes,
// panning and the 32.32 step into the channel's Voice.
//
// Call order: ResetChannels(song) (the Song's resetCallback, run by
// StartPlayback) -> XmTick(song) once per tick (the Song's tickCallback, run by
// MixBlock).
// An Engine is one player's channels, row state and mute mask, bound to the
// Mixer whose voices it drives; the functions that read or write them take it
// first. The names without an Engine work on DefaultEngine() (bound to
// DefaultMixer()). The Song reaches its engine through its hooks: EngineTick
// and EngineReset with the Engine as the Song's tickUser and resetUser (null:
// the default).
// Threads: everything here runs on the thread that runs MixBlock; the channel
// table has no lock. Different Engines share nothing.
// Not done here: mixing (mixer/), loading (module/).
//
// Safe on any Song, also one the loader would refuse: only the first 32
// channels play; a song with no played orders plays nothing; a restart
// position outside the played orders continues at 0; an order naming a
// missing pattern, a pattern without rows and a row beyond a pattern's end
// (a break to a row the pattern lacks) play nothing for one row and move on
// to the next order position. Notes 97..254 are no note. Periods, panning and
// envelope levels saturate at the int32 range instead of overflowing, and the
// frequency stays within 100 Hz .. outputRate x 2^31 - 1.
// Stereo: panning 0 is the left output value (targetLeft), 255 the right.
#pragma once

#include <cstdint>

#include "mixer/mixer.h"
#include "module/song.h"

// Update flags of a channel, read by UpdateVoice.
enum : uint8_t {
    kUpdateFrequency = 1,
    kUpdateVolume = 2,
    kUpdatePanning = 4,
    kUpdateTrigger = 8,
    kUpdateRewind = 32,
};

struct EnvelopeState {
    int32_t tick;
    int32_t nextPoint;
    int32_t level;   // 16.16
    int32_t output;  // integer value
    int32_t slope;   // 16.16 per tick
    uint8_t finished;
};

struct Channel {
    uint8_t mapNote;
    uint8_t updateFlags;
    Voice* voice;
    int32_t period;
    int32_t volume;
    int32_t panning;
    int32_t volumeOffset;
    int32_t periodOffset;
    EnvelopeState volEnv;
    EnvelopeState panEnv;
    int32_t fadeoutVolume;
    int32_t autoVibratoPosition;
    int32_t autoVibratoSweep;
    uint8_t keyOff;
    uint8_t instrumentIndex;
    uint8_t playedNote;
    int32_t notePeriod;
    uint8_t previousEffect;
    int32_t offsetMemory;
    uint8_t portaDownMemory;
    uint8_t portaUpMemory;
    uint8_t extraFineDownMemory;
    uint8_t extraFineUpMemory;
    uint8_t volumeSlideMemory;
    uint8_t panningSlideMemory;
    uint8_t retrigVolumeChange;
    uint8_t retrigInterval;
    int32_t portaTarget;
    uint8_t portaSpeed;
    int8_t vibratoPosition;
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
    int8_t tremoloPosition;
    uint8_t tremoloSpeed;
    uint8_t tremoloDepth;
    uint8_t tremorCounter;
    uint8_t tremorOnTicks;
    uint8_t tremorOffTicks;
    int32_t loopStartRow;
    int32_t loopCounter;
    uint8_t waveformControl;
    uint8_t fineVolumeSlideMemory;
    uint8_t finePortaUpMemory;
    uint8_t finePortaDownMemory;
};

struct Engine;
// A new Engine driving mixer's voices; null when out of memory.
Engine* MakeEngine(Mixer* mixer);
// Releases an Engine made by MakeEngine (null and the default one are left alone).
void ReleaseEngine(Engine* engine);
// The engine of the names without an Engine.
Engine* DefaultEngine();
// Stores the engine's hooks in the Song: tickCallback EngineTick,
// resetCallback EngineReset, tickUser and resetUser the engine.
void UseEngine(Song* song, Engine* engine);

// The 32 channels; pattern channel i uses entry i.
Channel* ChannelTable(Engine* engine);
Channel* ChannelTable();
// Clears the first channelCount channels and links channel i to voice i.
void ResetChannels(Engine* engine, Song* song);
void ResetChannels(Song* song);

// The tick routine: row pass on tick 0 of a row, tick pass otherwise, then
// the advance of tick, row and order position.
void XmTick(Engine* engine, Song* song);
void XmTick(Song* song);
void ProcessRow(Engine* engine, Song* song);
void ProcessRow(Song* song);
void ProcessTick(Engine* engine, Song* song);
void ProcessTick(Song* song);
// The Song's hooks: user is the Engine (null: the default one).
void EngineTick(Song* song, void* user);
void EngineReset(Song* song, void* user);
// Restores volume, panning, envelopes, fadeout and modulator phases from a Sample.
void ResetChannel(Channel* channel, const Sample* sample);
// Period of a note index (0..255) in the Song's table.
int32_t NotePeriod(const Song* song, uint8_t note, int8_t finetune);
int32_t AmigaPeriod(int32_t note, int32_t finetune);
// The volume column's tick-0 form.
void ApplyVolumeColumn(Channel* channel, uint8_t volumeColumn);

// Modulators ---------------------------------------------------------------
// Vibrato and tremolo waveform value 0..255 at phase -32..31 (waveform 3 is the
// square for the vibrato, the sine for the tremolo).
int32_t WaveformValue(int32_t phase, int32_t waveform, bool tremolo);
void Vibrato(Channel* channel);
void VibratoPhaseStep(Channel* channel);
void Tremolo(Channel* channel);
void Tremor(Channel* channel);
void TonePortamento(Channel* channel);
// Effect 0xy on a tick other than 0 (song->tick picks the note of the cycle).
void Arpeggio(Channel* channel, const Song* song, const Sample* sample, uint8_t parameter);
// Auto-vibrato waveform value -64..64 at phase 0..255; types above 3 use the sine.
int32_t AutoVibratoValue(uint8_t vibratoType, int32_t position);
void AutoVibrato(Channel* channel, const Instrument* instrument);

// Envelopes, fadeout and the voice -------------------------------------------
// Never reads beyond the Instrument's 20 envelope points, whatever the counts say.
void StepEnvelope(Channel* channel, EnvelopeState* state, const EnvelopePoint* points, int32_t pointCount,
                  uint8_t flags, uint8_t sustainPoint, uint8_t loopStart, uint8_t loopEnd, uint8_t bit);
void SetEnvelopePosition(Channel* channel, const Instrument* instrument, int32_t position);
// After key-off: lowers fadeoutVolume by the Instrument's fadeout (floor 0).
void StepFadeout(Channel* channel, const Instrument* instrument);
// Frequency in Hz that the voice plays for period + periodOffset: at least 100
// and below outputRate x 2^31 (so the 32.32 step stays below 2^31 points per
// frame). The Amiga table needs period + periodOffset other than 0.
int64_t VoiceFrequency(const Song* song, int32_t period, int32_t periodOffset, int32_t outputRate);
// A 32.32 step: frequency / outputRate points per output frame, truncated.
struct VoiceStep {
    uint32_t stepInt;
    uint32_t stepFrac;
};
VoiceStep StepForFrequency(int64_t frequency, int32_t outputRate);
void UpdateVoice(Engine* engine, Channel* channel, Sample* sample, const Song* song);
void UpdateVoice(Channel* channel, Sample* sample, const Song* song);
// Channel mute for tools: bit i set silences pattern channel i (both voices it
// plays on) while its notes and effects run on unchanged (speed, tempo,
// jumps, global volume act as before). UpdateVoice applies it, so a change is
// heard from the next tick. Any thread may set it; 0 (the default) mutes none.
void SetMutedChannels(Engine* engine, uint32_t mask);
uint32_t MutedChannels(const Engine* engine);
void SetMutedChannels(uint32_t mask);
uint32_t MutedChannels();
