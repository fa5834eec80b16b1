// The 64 voices, the audio device and the sizes that follow from the output
// rate; SetTempo, which turns a BPM into frames per tick at that rate.
#include <cstring>

#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"
#include "mixer/mixer_state.h"
#include "stream/stream.h"  // OpenOutput refuses to work without stream callbacks

// Constants ------------------------------------------------------------------

static const int32_t kBlockMilliseconds = 20;
static const int32_t kRampFramesAt44100 = 128;

// Helpers --------------------------------------------------------------------

static bool DeviceComplete(const AudioDevice* device) {
    return device && device->open && device->play && device->reset && device->close;
}

// Public functions -----------------------------------------------------------

void UseAudioDevice(Mixer* mixer, const AudioDevice* device) {
    mixer->device = device;
}

const AudioDevice* CurrentAudioDevice(const Mixer* mixer) {
    return mixer->device;
}

bool OpenOutput(Mixer* mixer, int32_t rate) {
    if (!DeviceComplete(mixer->device)) return false;
    if (rate < kMinOutputRate || rate > kMaxOutputRate) return false;
    CloseOutput(mixer);
    mixer->outputOpen = false;
    mixer->outputRate = rate;
    if (!mixer->device->open(mixer->device->user, rate)) return false;
    mixer->deviceOpen = true;

    // Integer sizes, truncating; a block is rounded up to a multiple of 4 frames.
    mixer->blockFrames = ((rate * kBlockMilliseconds / 1000) + 3) & ~3;
    mixer->ringFrames = (kBufferMilliseconds / kBlockMilliseconds) * mixer->blockFrames * 2;
    mixer->rampLength = uint32_t(rate * kRampFramesAt44100 / 44100);
    mixer->rampReciprocal = float(1.0 / double(mixer->rampLength));

    std::memset(mixer->voices, 0, sizeof(mixer->voices));
    for (int32_t i = 0; i < kVoiceCount; i++) {
        mixer->voices[i].voiceIndex = i;
        mixer->voices[i].stepInt = 1;
    }
    mixer->outputOpen = true;
    return true;
}

void CloseOutput(Mixer* mixer) {
    if (mixer->deviceOpen) {
        mixer->device->reset(mixer->device->user);
        mixer->device->close(mixer->device->user);
        mixer->deviceOpen = false;
    }
    mixer->outputOpen = false;
}

bool OutputOpen(const Mixer* mixer) {
    return mixer->outputOpen;
}
int32_t OutputRate(const Mixer* mixer) {
    return mixer->outputRate;
}
int32_t BlockFrames(const Mixer* mixer) {
    return mixer->blockFrames;
}
int32_t RingFrames(const Mixer* mixer) {
    return mixer->ringFrames;
}
uint32_t RampLength(const Mixer* mixer) {
    return mixer->rampLength;
}
float RampReciprocal(const Mixer* mixer) {
    return mixer->rampReciprocal;
}

Voice* VoiceTable(Mixer* mixer) {
    return mixer->voices;
}

Voice* PartnerVoice(Mixer* mixer, Voice* voice) {
    if (!voice) return nullptr;
    int32_t slot = int32_t(voice - mixer->voices);
    if (slot < 0 || slot >= kVoiceCount) return nullptr;
    return &mixer->voices[slot < kVoiceBank ? slot + kVoiceBank : slot - kVoiceBank];
}

// bpm x 2 / 5 ticks per second, held as a float32; the frames per tick follow
// in double precision from that float32 value and are truncated. A BPM below 1
// gives no usable tick length and is ignored; a tick is at least one frame.
void SetTempo(const Mixer* mixer, Song* song, int32_t bpm) {
    if (!song || bpm < 1) return;
    song->bpm = bpm;
    float tickRate = float(double(bpm) * 2.0 / 5.0);
    double frames = double(mixer->outputRate) * (1000.0 / double(tickRate)) / 1000.0;
    int32_t samplesPerTick = int32_t(frames);
    song->samplesPerTick = samplesPerTick < 1 ? 1 : samplesPerTick;
}

// The default mixer --------------------------------------------------------------

void UseAudioDevice(const AudioDevice* device) {
    UseAudioDevice(DefaultMixer(), device);
}
const AudioDevice* CurrentAudioDevice() {
    return CurrentAudioDevice(DefaultMixer());
}
bool OpenOutput(int32_t rate) {
    // The demo's player opens only once the module can be read.
    if (!StreamCallbacksRegistered()) return false;
    return OpenOutput(DefaultMixer(), rate);
}
void CloseOutput() {
    CloseOutput(DefaultMixer());
}
bool OutputOpen() {
    return OutputOpen(DefaultMixer());
}
int32_t OutputRate() {
    return OutputRate(DefaultMixer());
}
int32_t BlockFrames() {
    return BlockFrames(DefaultMixer());
}
int32_t RingFrames() {
    return RingFrames(DefaultMixer());
}
uint32_t RampLength() {
    return RampLength(DefaultMixer());
}
float RampReciprocal() {
    return RampReciprocal(DefaultMixer());
}
Voice* VoiceTable() {
    return VoiceTable(DefaultMixer());
}
Voice* PartnerVoice(Voice* voice) {
    return PartnerVoice(DefaultMixer(), voice);
}
void SetTempo(Song* song, int32_t bpm) {
    SetTempo(DefaultMixer(), song, bpm);
}
