// engine: the XM playback engine. Once per tick it turns the Song's patterns
// into voice settings: tick 0 of a row runs the row pass (notes, instruments,
// volume column, effects' tick-0 forms), every other tick the tick pass
// (per-tick effects and modulators); each channel ends with the instrument
// auto-vibrato and the voice update, which writes sample, position, volumes,
// panning and the 32.32 step into the channel's Voice.
//
// Call order: MakeEngine(mixer) (or DefaultEngine) -> UseEngine(song, engine)
// (the loaders do it: music/'s for the demo's tune, songrender/'s
// LoadSongFromMemory for a player) -> the mixer's StartPlayback runs the
// Song's resetCallback (EngineReset: the channels cleared and linked to the
// voices), then MixBlock its tickCallback (EngineTick) once per tick ->
// ReleaseEngine.
// An Engine is one player's channels, row state and mute mask, bound to the
// Mixer whose voices it drives; the functions that read or write them take it
// first. The names without an Engine work on DefaultEngine() (bound to
// DefaultMixer()). The Song reaches its engine through its hooks: EngineTick
// and EngineReset with the Engine as the Song's tickUser and resetUser (null:
// the default).
// Threads: everything here runs on the thread that runs MixBlock; the channel
// table has no lock; only the mute mask (SetMutedChannels) may be set from
// any thread. Different Engines share nothing.
// Above engine/: the loaders and players (music/, songrender/, the tools)
// make engines, store the hooks and set the mute; songrender/'s watcher
// wraps EngineTick and reads ChannelTable. The passes, effects, modulators,
// envelopes, periods and the voice update, which only engine/'s own files
// and its tests call, are in engine/engine_internal.h.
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

struct EnvelopeState {
    int32_t tick;
    int32_t nextPoint;
    int32_t level;   // 16.16
    int32_t output;  // integer value
    int32_t slope;   // 16.16 per tick
    uint8_t finished;
};

// One pattern channel's state (updateFlags: the kUpdate bits of
// engine/engine_internal.h).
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

// The Song's tick hook (UseEngine stores it, with EngineReset): the row pass
// on tick 0 of a row, the tick pass otherwise, then the advance of tick, row
// and order position. user is the Engine (null: the default one). A caller
// that wraps the tick (songrender/'s song-end watcher) calls it from its own.
void EngineTick(Song* song, void* user);

// Channel mute for tools: bit i set silences pattern channel i (both voices it
// plays on) while its notes and effects run on unchanged (speed, tempo,
// jumps, global volume act as before). The voice update applies it, so a
// change is heard from the next tick. Any thread may set it; 0 (the default)
// mutes none.
void SetMutedChannels(Engine* engine, uint32_t mask);
void SetMutedChannels(uint32_t mask);
