// engine/voice_update.cpp: envelopes, fadeout and the hand-over of a channel's
// pitch, volume and panning to its Voice.
#include <atomic>  // the mute mask, set by a tool's main thread
#include <cmath>   // pow for the linear frequency table

#include "engine/effects.h"  // Engine
#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "engine/saturate.h"
#include "mixer/mixer.h"  // VoiceTable, PartnerVoice, OutputRate

// Constants ------------------------------------------------------------------

// 255 / 2^35: turns volume x envelope x fadeout x global volume into 0..127.
constexpr double kFinalVolumeScale = 7.4214767664670944e-9;
constexpr int64_t kMinimumFrequency = 100;
constexpr int64_t kAmigaClock = 14317056;

// State ----------------------------------------------------------------------

// The linear table's last frequencies, by exponent step (most voices keep
// their pitch from tick to tick): the value the power gave, without the call.
// The slot is a multiplicative hash of the step: notes a semitone apart are
// 64 steps apart, and every note of a song shares its finetune's remainder.
// Each thread that runs the engine has its own.
struct RememberedFrequency {
    bool known;
    int64_t steps;  // 4608 - period + periodOffset
    double frequency;
};
static const int kRememberedBits = 8;
static thread_local RememberedFrequency rememberedFrequencies[1 << kRememberedBits];

static RememberedFrequency& RememberedSlot(int64_t steps) {
    return rememberedFrequencies[(uint64_t(steps) * 0x9E3779B97F4A7C15ull) >> (64 - kRememberedBits)];
}

// Helpers --------------------------------------------------------------------

// A voice that sounds nothing until the channel updates it again; position,
// step and sample run on as before.
static void Silence(Voice* voice) {
    voice->targetLeft = 0;
    voice->targetRight = 0;
    voice->currentLeft = 0;
    voice->currentRight = 0;
    voice->rampTargetLeft = 0;
    voice->rampTargetRight = 0;
    voice->rampIncLeft = 0.0f;
    voice->rampIncRight = 0.0f;
    voice->rampRemaining = 0;
}

// An envelope point's value in 16.16, in 64 bits: values above 32767 do not fit 32.
static int64_t EnvelopeLevel(const EnvelopePoint& point) {
    return (int64_t)point.value * 65536;
}

// Change of level per tick between two points (16.16), 0 for points at the same position.
static int32_t SegmentSlope(const EnvelopePoint& from, const EnvelopePoint& to) {
    int64_t span = (int64_t)to.position - from.position;
    if (span == 0) return 0;
    return SaturateInt32((EnvelopeLevel(to) - EnvelopeLevel(from)) / span);
}

// Points of an envelope that can be read: the count, never more than the room.
static int32_t UsablePointCount(int32_t pointCount) {
    if (pointCount <= 0) return 0;
    return pointCount < kEnvelopePointRoom ? pointCount : kEnvelopePointRoom;
}

// Left and right target volumes: panning 0 is hard left (first value of a
// frame), 255 hard right.
static void SetTargets(Voice* voice, int32_t finalVolume, int32_t panning) {
    voice->targetLeft = (int32_t)((int64_t)(255 - panning) * finalVolume / 255);
    voice->targetRight = (int32_t)((int64_t)finalVolume * panning / 255);
}

// Public functions -------------------------------------------------------------

void StepEnvelope(Channel* channel, EnvelopeState* state, const EnvelopePoint* points, int32_t pointCount,
                  uint8_t flags, uint8_t sustainPoint, uint8_t loopStart, uint8_t loopEnd, uint8_t bit) {
    const int32_t count = UsablePointCount(pointCount);
    int32_t i = state->nextPoint;
    if (i >= 0 && i < count) {
        if (points[i].position == state->tick) {
            // A loop whose start lies beyond the points in use is never taken.
            if ((flags & kEnvelopeLoop) && i == loopEnd && loopStart < count) {
                state->nextPoint = loopStart;
                state->tick = points[loopStart].position;
                i = loopStart;
            }
            if (i == count - 1) {
                state->output = points[i].value;
                state->finished = 1;
                channel->updateFlags |= bit;
                return;
            }
            if ((flags & kEnvelopeSustain) && i == sustainPoint && channel->keyOff == 0) {
                state->output = points[i].value;
                channel->updateFlags |= bit;
                return;
            }
            state->slope = SegmentSlope(points[i], points[i + 1]);
            state->level = SaturateInt32(EnvelopeLevel(points[i]));
            state->nextPoint = i + 1;
        } else {
            state->level = SaturateInt32((int64_t)state->level + state->slope);
        }
    }
    state->output = state->level >> 16;
    state->tick += 1;
    channel->updateFlags |= bit;
}

void SetEnvelopePosition(Channel* channel, const Instrument* instrument, int32_t position) {
    const EnvelopePoint* points = instrument->volumeEnvelope;
    const int32_t count = UsablePointCount(instrument->volumePointCount);
    if (count == 0) return;  // nothing to position on
    // The segment j -> j + 1 that holds the position; j reaches count - 1 when
    // the position lies beyond the last point.
    int32_t j = 0;
    while (j < count - 1 && position > points[j + 1].position) j++;
    EnvelopeState* state = &channel->volEnv;
    if (j >= count - 1) {
        state->output = points[count - 1].value;
        state->finished = 1;
        return;
    }
    state->finished = 0;
    state->tick = position;
    state->slope = SegmentSlope(points[j], points[j + 1]);
    state->nextPoint = j + 1;
    state->level =
        SaturateInt32(EnvelopeLevel(points[j]) + ((int64_t)position - points[j].position) * (int64_t)state->slope);
    state->output = state->level >> 16;
}

void StepFadeout(Channel* channel, const Instrument* instrument) {
    if (!channel->keyOff) return;
    channel->fadeoutVolume -= instrument->fadeout;
    if (channel->fadeoutVolume < 0) channel->fadeoutVolume = 0;
    channel->updateFlags |= kUpdateVolume;
}

int64_t VoiceFrequency(const Song* song, int32_t period, int32_t periodOffset, int32_t outputRate) {
    // A step below 2^31 points per frame keeps position + step within 32 bits
    // for every sample that fits in memory.
    const int64_t maximum = (int64_t)(outputRate > 0 ? outputRate : 1) * ((int64_t)1 << 31) - 1;
    int64_t frequency;
    if (song->flags & 1) {
        const int64_t steps = 4608 - (int64_t)period + periodOffset;
        RememberedFrequency& remembered = RememberedSlot(steps);
        if (!remembered.known || remembered.steps != steps) {
            double exponent = (double)steps / 768.0;
            remembered = RememberedFrequency{true, steps, 8363.0 * std::pow(2.0, exponent)};
        }
        double f = remembered.frequency;
        frequency = f >= (double)maximum ? maximum : (int64_t)f;
    } else {
        int64_t sum = (int64_t)period + periodOffset;
        frequency = sum == 0 ? 0 : kAmigaClock / sum;
    }
    if (frequency < kMinimumFrequency) frequency = kMinimumFrequency;
    if (frequency > maximum) frequency = maximum;
    return frequency;
}

VoiceStep StepForFrequency(int64_t frequency, int32_t outputRate) {
    VoiceStep step = {0, 0};
    if (frequency <= 0 || outputRate <= 0) return step;
    const uint64_t f = (uint64_t)frequency;
    const uint64_t rate = (uint64_t)outputRate;
    // The remainder is below the rate (< 2^31), so shifting it by 32 stays within 64 bits.
    step.stepInt = (uint32_t)(f / rate);
    step.stepFrac = (uint32_t)(((f % rate) << 32) / rate);
    return step;
}

void SetMutedChannels(Engine* engine, uint32_t mask) {
    engine->mutedChannels.store(mask, std::memory_order_relaxed);
}
uint32_t MutedChannels(const Engine* engine) {
    return engine->mutedChannels.load(std::memory_order_relaxed);
}
void SetMutedChannels(uint32_t mask) {
    SetMutedChannels(DefaultEngine(), mask);
}
uint32_t MutedChannels() {
    return MutedChannels(DefaultEngine());
}

void UpdateVoice(Channel* channel, Sample* sample, const Song* song) {
    UpdateVoice(DefaultEngine(), channel, sample, song);
}

void UpdateVoice(Engine* engine, Channel* channel, Sample* sample, const Song* song) {
    Mixer* mixer = engine->mixer;
    Voice* voice = channel->voice;
    if (!voice) return;  // not linked to a voice: ResetChannels has not run
    if (!sample) sample = EmptySample();
    if ((int64_t)channel->period + channel->periodOffset == 0) channel->updateFlags &= (uint8_t)~kUpdateFrequency;
    const uint8_t flags = channel->updateFlags;

    if (flags & kUpdateTrigger) {
        Voice* partner = voice->sample ? PartnerVoice(mixer, voice) : nullptr;
        if (partner) {
            // The old note fades out on this voice while the new one starts on its partner.
            *partner = *voice;
            partner->voiceIndex = (int32_t)(partner - VoiceTable(mixer));
            voice->finalVolume = 0;
            voice->targetLeft = 0;
            voice->targetRight = 0;
            channel->voice = partner;
            voice = partner;
        }
        voice->sample = sample;
        if ((uint64_t)voice->startOffset >= (uint64_t)sample->loopStart + sample->loopLength) voice->startOffset = 0;
        voice->positionInt = voice->startOffset;
        voice->positionFrac = 0;
        voice->direction = kForward;
        voice->startOffset = 0;
        voice->currentLeft = 0;
        voice->currentRight = 0;
        voice->rampRemaining = 0;
    }

    if (flags & kUpdateVolume) {
        float x = (float)((double)((int64_t)channel->volume + channel->volumeOffset) * (double)channel->volEnv.output);
        x = (float)((double)x * (double)channel->fadeoutVolume);
        x = (float)((double)x * (double)song->globalVolume);
        x = (float)((double)x * kFinalVolumeScale);
        int32_t finalVolume = TruncateToInt32((double)x);
        voice->finalVolume = finalVolume;
        SetTargets(voice, finalVolume, voice->finalPanning);
    }

    if (flags & kUpdatePanning) {
        int64_t distance = (int64_t)channel->panning - 128;
        if (distance < 0) distance = -distance;
        int64_t envelopeWeight = (128 - distance) / 32;
        int64_t panning = channel->panning + envelopeWeight * ((int64_t)channel->panEnv.output - 32);
        if (panning < 0) panning = 0;
        if (panning > 255) panning = 255;
        voice->finalPanning = (int32_t)panning;
        SetTargets(voice, voice->finalVolume, voice->finalPanning);
    }

    const int32_t outputRate = OutputRate(mixer);
    if ((flags & kUpdateFrequency) && outputRate > 0) {
        VoiceStep step =
            StepForFrequency(VoiceFrequency(song, channel->period, channel->periodOffset, outputRate), outputRate);
        voice->stepInt = step.stepInt;
        voice->stepFrac = step.stepFrac;
    }

    if (flags & kUpdateRewind) {
        voice->positionInt = 0;
        voice->positionFrac = 0;
        voice->startOffset = 0;
        // Going backward through a ping-pong loop that starts after point 0, the
        // voice must turn forward: backward play needs a position at or after loopStart.
        if (voice->direction == kBackward && voice->sample && voice->sample->loopStart > 0) {
            voice->direction = kForward;
        }
    }

    const uint32_t muted = engine->mutedChannels.load(std::memory_order_relaxed);
    const int64_t index = channel - engine->channels;
    if (muted != 0 && index >= 0 && index < 32 && (muted >> index) & 1u) {
        Silence(voice);
        if (Voice* partner = PartnerVoice(mixer, voice)) Silence(partner);
    }
}
