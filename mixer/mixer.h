// mixer: the 64 software voices, the audio output, the block mixer and
// playback control with its mixing thread.
//
// Glossary: a point is one 16-bit value of a Sample's PCM; a frame is one
// output instant (left and right value); a block is blockFrames frames of the
// ring; the ring is 100 blocks (about two seconds) that the device loops over.
//
// Call order: MakeMixer (or DefaultMixer) -> UseAudioDevice -> OpenOutput(rate)
// -> (UseMixingThread, UseRingPriming, gain and width) -> StartPlayback(song)
// ... StopPlayback(song) -> CloseOutput -> ReleaseMixer. SetTempo is called by
// the engine's tick (and by StartPlayback). The blocks are mixed by MixBlock
// in one of three ways: by the mixing thread StartPlayback starts for a
// device that reports its position (the demo's device); by RefillStep, which
// the device's owner calls on a platform without threads (after
// UseMixingThread(false)); or, on a device that never advances
// (OfflineAudioDevice), by its owner calling MixBlock and taking each block
// with LastMixedBlock (the pull render of songrender/, after
// UseRingPriming(false)).
// A Mixer is one player's output, voices, ring, mix caches and playback
// state; every function takes the Mixer it works on first. The same names
// without a Mixer work on DefaultMixer(), the demo's and the tools' one
// player. Mixers share nothing mutable (the mixing path, chosen for the
// processor once or through WOBIX_MIX_PATH, is the one process-wide
// setting), so different Mixers may mix on different threads at once.
// Threads: OpenOutput, StartPlayback, StopPlayback and CloseOutput on the
// thread that owns the Mixer (the main thread for the demo's). After
// StartPlayback has returned, only the thread that mixes (the mixing thread,
// the device's callbacks through RefillStep, or the owner of an offline
// device) runs MixBlock, the engine's tick and MixVoices, so voices and Song
// carry no lock. The owner and the mixing thread share only atomics: the
// stop request, the busy flag, the smallest refill lead, the gain and the
// stereo width (see mixer_state.h for who writes each).
// Above mixer/: the music front end (music/), songrender/ (the players and
// the pull render), the engine (voices, output rate, tempo) and the tools
// (gain, width). What only mixer/'s own files and its tests use (the mixing
// paths, the ring's place, the ramp sizes, the refill lead, the test
// allocator) is in mixer/mixer_internal.h; the Mixer record is in
// mixer/mixer_state.h.
// Not done here: the engine (it reaches the mixer through Song::tickCallback
// and resetCallback), any platform header (the device is a table of
// functions given by the caller).
#pragma once

#include <cstddef>
#include <cstdint>

#include "module/song.h"

enum : int32_t {
    kVoiceCount = 64,
    kVoiceBank = 32,
    kRingBlocks = 100,
    kBufferMilliseconds = 1000,
};

enum : int32_t { kForward = 1, kBackward = 2 };

// One player's mixer (opaque; its fields are in mixer_state.h).
struct Mixer;
// A new Mixer with no device, output or song; null when out of memory.
Mixer* MakeMixer();
// Stops what it plays, closes its output and releases it (not the default one; null is fine).
void ReleaseMixer(Mixer* mixer);
// The mixer the names without a Mixer use.
Mixer* DefaultMixer();

// Supported output rates: below 345 Hz a volume ramp would last 0 frames; above
// 16,777,215 Hz rate x 128 no longer fits the 32-bit sizes.
enum : int32_t { kMinOutputRate = 345, kMaxOutputRate = 16777215 };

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
    int32_t currentLeft;  // volume x 256
    int32_t currentRight;
    float rampIncLeft;
    float rampIncRight;
    int32_t rampRemaining;
};

// The audio device: plays one buffer of 16-bit stereo frames in an endless
// loop and reports how many bytes it has played. Given by the caller (the
// platform's device, an offline renderer's, or a test's).
// Ring hand-over: the device reads ring bytes on its own thread while the
// mixing thread writes other blocks. The device publishes its position with
// release after it has read the bytes before it, and the mixer acquires it
// (position) before it overwrites them; the mixer calls commit after each block
// it has written, and the device acquires what commit released before it reads
// ring bytes.
// Every function gets the table's user pointer first (the device's own
// state; null for a device that keeps none).
struct AudioDevice {
    bool (*open)(void* user, int32_t rate);                         // signed 16-bit stereo at rate
    void (*play)(void* user, const int16_t* ring, uint32_t bytes);  // loop over ring from byte 0, without end
    // Bytes played since play; never wraps. Null: the device cannot tell its
    // position, so no mixing thread runs and the ring's owner refills it with
    // MixBlock (the offline renderer).
    uint64_t (*position)(void* user);
    void (*reset)(void* user);  // stop, give the buffer back
    void (*close)(void* user);
    void (*raiseThreadPriority)(void* user);  // called on the mixing thread; may be null
    void (*commit)(void* user);               // release of the bytes written so far; may be null
    void* user;
};

// A device without a sound card for tools and benchmarks: opens at any rate,
// never plays, cannot tell a position. After StartPlayback the caller mixes
// each next block with MixBlock and takes its frames (LastMixedBlock), in
// play order, exactly as the demo's device and mixing thread would hear them.
const AudioDevice* OfflineAudioDevice();

// Output state -------------------------------------------------------------
// The device OpenOutput opens; kept until replaced.
void UseAudioDevice(Mixer* mixer, const AudioDevice* device);
void UseAudioDevice(const AudioDevice* device);
// Opens the device at rate and resets the 64 voices. False, touching nothing,
// without a device (or one lacking open/play/reset/close), for a rate outside
// kMinOutputRate..kMaxOutputRate, and (the names without a Mixer only: the
// demo's player) without a complete set of stream callbacks; false when the
// device refuses (outputRate then holds the rate, the sizes and voices their
// earlier values). Not while playing.
bool OpenOutput(Mixer* mixer, int32_t rate);
bool OpenOutput(int32_t rate);
// Resets and closes the device if one is open.
void CloseOutput(Mixer* mixer);
void CloseOutput();
int32_t OutputRate(const Mixer* mixer);
int32_t OutputRate();
int32_t BlockFrames(const Mixer* mixer);
int32_t BlockFrames();

// The 64 voices: bank A 0..31, bank B 32..63.
Voice* VoiceTable(Mixer* mixer);
Voice* VoiceTable();
Voice* PartnerVoice(Mixer* mixer, Voice* voice);
Voice* PartnerVoice(Voice* voice);

// Block mixer --------------------------------------------------------------
void MixVoices(Mixer* mixer, float* span, int32_t frameCount);
void MixVoices(float* span, int32_t frameCount);

// Playback control ---------------------------------------------------------
bool StartPlayback(Mixer* mixer, Song* song);
bool StartPlayback(Song* song);
bool StopPlayback(Mixer* mixer, Song* song);
bool StopPlayback(Song* song);
void SetTempo(const Mixer* mixer, Song* song, int32_t bpm);
void SetTempo(Song* song, int32_t bpm);
void MixBlock(Mixer* mixer);
void MixBlock();
// One pass of the mixing thread: reads the device's position and refills
// every ring block the device has finished, oldest first, up to the one it
// plays. The mixing thread calls it in its loop; on a platform without
// threads the device's owner calls it from its own callbacks (after
// UseMixingThread(false)), never while another pass runs. False, doing
// nothing, when nothing plays or the device cannot tell its position.
bool RefillStep(Mixer* mixer);
bool RefillStep();
// On (the default): StartPlayback starts the mixing thread for a device that
// reports its position. Off: it starts none and RefillStep is the caller's.
// Set before StartPlayback.
void UseMixingThread(Mixer* mixer, bool on);
void UseMixingThread(bool on);
bool MixerBusy(const Mixer* mixer);
bool MixerBusy();
// The stage after the mix of each block and before its conversion to 16 bits:
// every frame is spread by the stereo width around its centre (1 as mixed, 0
// mono with left equal to right, 2 twice as wide), then multiplied by the gain
// (a factor). At width 1 and gain 1 the stage is skipped: the output is
// exactly the mix. Any thread may set them; MixBlock takes both once per block.
void SetOutputGain(Mixer* mixer, float gain);
void SetOutputGain(float gain);
void SetStereoWidth(Mixer* mixer, float width);
void SetStereoWidth(float width);
// Off (on is the default): StartPlayback leaves the ring empty, and the
// owner of an offline device mixes each block with MixBlock when it wants
// its frames (LastMixedBlock, LastMixedFloats): the pull render. The blocks
// are the same whenever they are mixed. Set before StartPlayback.
void UseRingPriming(Mixer* mixer, bool on);
// The block the last MixBlock wrote: its 16-bit frames in the ring, and the
// float frames it was converted from (after gain and width, in 16-bit units);
// null before the first block. Valid until the next MixBlock or StopPlayback.
const int16_t* LastMixedBlock(const Mixer* mixer);
const float* LastMixedFloats(const Mixer* mixer);
// The Song the mixer plays (null: none).
Song* CurrentSong(const Mixer* mixer);
Song* CurrentSong();
