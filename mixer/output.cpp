// The 64 voices, the audio device and the sizes that follow from the output
// rate; SetTempo, which turns a BPM into frames per tick at that rate.
#include <cstring>

#include "mixer/mixer.h"
#include "stream/stream.h"  // OpenOutput refuses to work without stream callbacks

// Constants ------------------------------------------------------------------

static const int32_t kBlockMilliseconds = 20;
static const int32_t kRampFramesAt44100 = 128;

// State ----------------------------------------------------------------------

// Written by OpenOutput/CloseOutput on the main thread while nothing plays;
// the voices afterwards by the thread that runs MixBlock only.
static struct {
    const AudioDevice* device;
    bool deviceOpen;  // the device's open succeeded and close has not run
    bool outputOpen;  // the last OpenOutput succeeded
    int32_t outputRate;
    int32_t blockFrames;
    int32_t ringFrames;
    uint32_t rampLength;
    float rampReciprocal;
    Voice voices[kVoiceCount];
} output;

// Helpers --------------------------------------------------------------------

static bool DeviceComplete(const AudioDevice* device) {
    return device && device->open && device->play && device->reset && device->close;
}

// Public functions -----------------------------------------------------------

void UseAudioDevice(const AudioDevice* device) {
    output.device = device;
}

const AudioDevice* CurrentAudioDevice() {
    return output.device;
}

bool OpenOutput(int32_t rate) {
    if (!StreamCallbacksRegistered()) return false;
    if (!DeviceComplete(output.device)) return false;
    if (rate < kMinOutputRate || rate > kMaxOutputRate) return false;
    CloseOutput();
    output.outputOpen = false;
    output.outputRate = rate;
    if (!output.device->open(rate)) return false;
    output.deviceOpen = true;

    // Integer sizes, truncating; a block is rounded up to a multiple of 4 frames.
    output.blockFrames = ((rate * kBlockMilliseconds / 1000) + 3) & ~3;
    output.ringFrames = (kBufferMilliseconds / kBlockMilliseconds) * output.blockFrames * 2;
    output.rampLength = uint32_t(rate * kRampFramesAt44100 / 44100);
    output.rampReciprocal = float(1.0 / double(output.rampLength));

    std::memset(output.voices, 0, sizeof(output.voices));
    for (int32_t i = 0; i < kVoiceCount; i++) {
        output.voices[i].voiceIndex = i;
        output.voices[i].stepInt = 1;
    }
    output.outputOpen = true;
    return true;
}

void CloseOutput() {
    if (output.deviceOpen) {
        output.device->reset();
        output.device->close();
        output.deviceOpen = false;
    }
    output.outputOpen = false;
}

bool OutputOpen() {
    return output.outputOpen;
}
int32_t OutputRate() {
    return output.outputRate;
}
int32_t BlockFrames() {
    return output.blockFrames;
}
int32_t RingFrames() {
    return output.ringFrames;
}
uint32_t RampLength() {
    return output.rampLength;
}
float RampReciprocal() {
    return output.rampReciprocal;
}

Voice* VoiceTable() {
    return output.voices;
}

Voice* PartnerVoice(Voice* voice) {
    if (!voice) return nullptr;
    int32_t slot = int32_t(voice - output.voices);
    if (slot < 0 || slot >= kVoiceCount) return nullptr;
    return &output.voices[slot < kVoiceBank ? slot + kVoiceBank : slot - kVoiceBank];
}

// bpm x 2 / 5 ticks per second, held as a float32; the frames per tick follow
// in double precision from that float32 value and are truncated. A BPM below 1
// gives no usable tick length and is ignored; a tick is at least one frame.
void SetTempo(Song* song, int32_t bpm) {
    if (!song || bpm < 1) return;
    song->bpm = bpm;
    float tickRate = float(double(bpm) * 2.0 / 5.0);
    double frames = double(output.outputRate) * (1000.0 / double(tickRate)) / 1000.0;
    int32_t samplesPerTick = int32_t(frames);
    song->samplesPerTick = samplesPerTick < 1 ? 1 : samplesPerTick;
}
