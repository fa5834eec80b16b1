// engine/engine_internal.h: for engine/'s own files and its tests, not for the layers above.
#pragma once

#include <cstdint>

#include "engine/engine.h"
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
// The Song's reset hook (UseEngine stores it): ResetChannels on the Engine
// user (null: the default one).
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
// Writes the channel's sample, position, volumes (the mute applied), panning
// and step into its Voice, as its updateFlags ask.
void UpdateVoice(Engine* engine, Channel* channel, Sample* sample, const Song* song);
void UpdateVoice(Channel* channel, Sample* sample, const Song* song);
// The mute mask SetMutedChannels set.
uint32_t MutedChannels(const Engine* engine);
uint32_t MutedChannels();
