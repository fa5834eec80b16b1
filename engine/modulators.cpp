// engine/modulators.cpp: vibrato, tremolo, tremor, tone portamento, arpeggio
// and the instrument auto-vibrato. Each leaves its result in period,
// periodOffset or volumeOffset and adds the matching update bit.
#include <cmath>  // sin for the sine waveforms

#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "engine/saturate.h"

// Constants ------------------------------------------------------------------

// The waveforms' pi: 3.141592 for vibrato and tremolo; the auto-vibrato uses
// the same digits rounded to single precision.
constexpr double kWaveformPi = 3.141592;
constexpr double kAutoVibratoPi = (double)3.141592f;

// Helpers --------------------------------------------------------------------

// |sin| of a phase -32..31 (64 steps a period) scaled to 0..255. Each value
// is computed once, with the same expression, and kept: a table, not a call
// per channel and tick.
static int32_t SineValue(int32_t phase) {
    struct Table {
        int32_t values[64];
    };
    static const Table table = [] {
        Table made = {};
        for (int32_t i = 0; i < 64; i++)
            made.values[i] = (int32_t)(std::fabs(std::sin((double)(i - 32) * 2.0 * kWaveformPi / 64.0)) * 256.0);
        return made;
    }();
    if (phase < -32 || phase > 31)
        return (int32_t)(std::fabs(std::sin((double)phase * 2.0 * kWaveformPi / 64.0)) * 256.0);
    return table.values[phase + 32];
}

// The auto-vibrato's sine at a position 0..255, scaled to -64..64: kept in a
// table as SineValue's.
static int32_t AutoVibratoSine(int32_t position) {
    struct Table {
        int32_t values[256];
    };
    static const Table table = [] {
        Table made = {};
        for (int32_t i = 0; i < 256; i++)
            made.values[i] = (int32_t)(std::sin((double)i * 2.0 * kAutoVibratoPi / 256.0) * 64.0);
        return made;
    }();
    if (position < 0 || position > 255)
        return (int32_t)(std::sin((double)position * 2.0 * kAutoVibratoPi / 256.0) * 64.0);
    return table.values[position];
}

// One phase step of vibrato or tremolo: 8-bit signed, folded back into -32..31.
static int8_t StepPhase(int8_t position, uint8_t speed) {
    int8_t next = (int8_t)(uint8_t)(position + speed);
    if (next > 31) next = (int8_t)(next - 64);
    return next;
}

// Public functions -------------------------------------------------------------

int32_t WaveformValue(int32_t phase, int32_t waveform, bool tremolo) {
    switch (waveform & 3) {
        case 0:
            return SineValue(phase);
        case 1:
            return phase >= 0 ? 8 * phase : -8 * phase - 1;
        case 2:
            return 255;
        default:
            return tremolo ? SineValue(phase) : 255;
    }
}

void Vibrato(Channel* channel) {
    int32_t phase = channel->vibratoPosition;
    int32_t value = WaveformValue(phase, channel->waveformControl & 3, false);
    int32_t magnitude = ((value * channel->vibratoDepth) >> 5) & ~3;
    channel->periodOffset = phase >= 0 ? -magnitude : magnitude;
    channel->updateFlags |= kUpdateFrequency;
}

void VibratoPhaseStep(Channel* channel) {
    channel->vibratoPosition = StepPhase(channel->vibratoPosition, channel->vibratoSpeed);
}

void Tremolo(Channel* channel) {
    int32_t phase = channel->tremoloPosition;
    int32_t value = WaveformValue(phase, (channel->waveformControl >> 4) & 3, true);
    int32_t depth = (value * channel->tremoloDepth) >> 6;
    if (phase >= 0) {
        channel->volumeOffset = channel->volume + depth > 64 ? 64 - channel->volume : depth;
    } else {
        if (channel->volume - depth < 0) depth = channel->volume;
        channel->volumeOffset = -depth;
    }
    channel->tremoloPosition = StepPhase(channel->tremoloPosition, channel->tremoloSpeed);
    channel->updateFlags |= kUpdateVolume;
}

void Tremor(Channel* channel) {
    if (channel->tremorCounter >= channel->tremorOnTicks) channel->volumeOffset = -channel->volume;
    channel->tremorCounter = (uint8_t)(channel->tremorCounter + 1);
    if (channel->tremorCounter >= channel->tremorOnTicks + channel->tremorOffTicks) channel->tremorCounter = 0;
    channel->updateFlags |= kUpdateVolume;
}

void TonePortamento(Channel* channel) {
    int64_t step = 4 * (int64_t)channel->portaSpeed;
    int64_t period = channel->period;
    if (period < channel->portaTarget) {
        period += step;
        if (period > channel->portaTarget) period = channel->portaTarget;
    } else if (period > channel->portaTarget) {
        period -= step;
        if (period < channel->portaTarget) period = channel->portaTarget;
    }
    channel->period = (int32_t)period;
    channel->updateFlags |= kUpdateFrequency;
}

void Arpeggio(Channel* channel, const Song* song, const Sample* sample, uint8_t parameter) {
    int32_t cycle = song->tick % 3;
    if (cycle == 1 || cycle == 2) {
        int32_t semitones = cycle == 1 ? parameter >> 4 : parameter & 15;
        if (song->flags & 1) {
            channel->periodOffset = 64 * semitones;
        } else {
            int32_t note = channel->playedNote;
            channel->periodOffset =
                AmigaPeriod(note + semitones, sample->finetune) - AmigaPeriod(note, sample->finetune);
        }
    }
    channel->updateFlags |= kUpdateFrequency;
}

int32_t AutoVibratoValue(uint8_t vibratoType, int32_t position) {
    switch (vibratoType) {
        case 1:
            return position < 128 ? 64 : -64;
        case 2:
            return (128 - ((position + 128) % 256)) >> 1;
        case 3:
            return (128 - ((384 - position) % 256)) >> 1;
        default:  // 0, and the sine also for types above 3, which have no waveform of their own
            return AutoVibratoSine(position);
    }
}

void AutoVibrato(Channel* channel, const Instrument* instrument) {
    int32_t depthValue =
        AutoVibratoValue(instrument->vibratoType, channel->autoVibratoPosition) * instrument->vibratoDepth;
    if (instrument->vibratoSweep != 0) {
        depthValue = depthValue * channel->autoVibratoSweep / instrument->vibratoSweep;
    }
    channel->periodOffset += depthValue >> 6;
    channel->autoVibratoSweep += 1;
    if (channel->autoVibratoSweep > instrument->vibratoSweep) channel->autoVibratoSweep = instrument->vibratoSweep;
    channel->autoVibratoPosition += instrument->vibratoRate;
    if (channel->autoVibratoPosition > 255) channel->autoVibratoPosition -= 256;
    channel->updateFlags |= kUpdateFrequency;
}
