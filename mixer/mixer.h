// mixer: the 64 software voices, the audio output, the block mixer and
// playback control with its mixing thread.
//
// Glossary: a point is one 16-bit value of a Sample's PCM; a frame is one
// output instant (left and right value); a block is blockFrames frames of the
// ring; the ring is 100 blocks (about two seconds) that the device loops over.
//
// Call order: UseAudioDevice -> OpenOutput(rate) -> StartPlayback(song) ...
// StopPlayback(song). SetTempo is called by the engine's tick (and by
// StartPlayback); MixBlock by StartPlayback (priming the ring) and by the
// mixing thread; an offline renderer may call MixBlock itself after
// StartPlayback on a device that never advances.
// Threads: OpenOutput, StartPlayback and StopPlayback on the main thread. After
// StartPlayback has returned, only the mixing thread runs MixBlock, the
// engine's tick and MixVoices, so voices and Song carry no lock. The main
// thread and the mixing thread share only the three flags of the playback
// state (atomics).
// Not done here: the engine (it reaches the mixer through Song::tickCallback
// and resetCallback), any platform header (the device is a table of
// functions given by the caller).
#pragma once

#include <cstdint>

#include "module/song.h"

enum : int32_t {
    kVoiceCount = 64,
    kVoiceBank = 32,
    kRingBlocks = 100,
    kBufferMilliseconds = 1000,
};

enum : int32_t { kForward = 1, kBackward = 2 };

struct Voice {
    int32_t voiceIndex;
    int32_t finalVolume;
    int32_t finalPanning;
    uint32_t startOffset;
    Sample* sample;  // null: idle
    int32_t targetLeft;
    int32_t targetRight;
    uint32_t positionInt;
    uint32_t positionFrac;
    uint32_t stepFrac;
    uint32_t stepInt;
    int32_t direction;  // kForward or kBackward
    int32_t rampTargetLeft;
    int32_t rampTargetRight;
    int32_t currentLeft;   // volume x 256
    int32_t currentRight;
    float rampIncLeft;
    float rampIncRight;
    int32_t rampRemaining;
};

// The audio device: plays one buffer of 16-bit stereo frames in an endless
// loop and reports how many bytes it has played. Given by the caller (the
// platform's device, an offline renderer's, or a test's).
struct AudioDevice {
    bool (*open)(int32_t rate);                          // signed 16-bit stereo at rate
    void (*play)(const int16_t* ring, uint32_t bytes);   // loop over ring from byte 0, without end
    uint64_t (*position)();                              // bytes played since play; never wraps
    void (*reset)();                                     // stop, give the buffer back
    void (*close)();
    void (*raiseThreadPriority)();                       // called on the mixing thread; may be null
};

// Output state -------------------------------------------------------------
void UseAudioDevice(const AudioDevice* device);
bool OpenOutput(int32_t rate);
void CloseOutput();
int32_t OutputRate();
int32_t BlockFrames();
int32_t RingFrames();
uint32_t RampLength();
float RampReciprocal();

// The 64 voices: bank A 0..31, bank B 32..63.
Voice* VoiceTable();
Voice* PartnerVoice(Voice* voice);

// Block mixer --------------------------------------------------------------
void MixVoices(float* span, int32_t frameCount);
void ConvertToPcm16(int16_t* output, const float* input, int32_t frameCount);

// Playback control ---------------------------------------------------------
bool StartPlayback(Song* song);
bool StopPlayback(Song* song);
void SetTempo(Song* song, int32_t bpm);
void MixBlock();
bool MixerBusy();
// Playback state, for tools and tests.
Song* CurrentSong();
int32_t WriteBlock();
const int16_t* RingBuffer();
