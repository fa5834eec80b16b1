// voice_checks: what the engine keeps true about every sounding Voice between
// two mixer calls, and what the mixer relies on without checking (mixer.h):
// - the step is above 0;
// - going forward the position lies before the loop end (loopStart +
//   loopLength), going backward at or after loopStart; the one exception is a
//   ping-pong turn at a loopStart of 0, which leaves the position one 2^-32
//   unit before point 0, going forward;
// - the Sample's data holds the guard point at the loop end (loop end + 1
//   points), except for a Sample whose loop end is 0, which the mixer ends at
//   once without reading it;
// - every channel of the Song plays on a voice of the table.
//
// Use: after any XmTick or MixVoices, PlayerStateViolation(song) returns null,
// or a short text naming the first broken promise (the whole-pipeline fuzz
// target and tests/hardening_test.cpp share it). In a sanitizer build it also
// touches each guard point, so data shorter than promised is caught there.
// Header-only so a fuzz target built outside CMake can include it.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "mixer/mixer.h"
#include "module/song.h"

inline const char* VoiceViolation(const Voice* voice) {
    const Sample* sample = voice->sample;
    if (!sample) return nullptr;  // idle: the mixer skips it
    if (voice->stepInt == 0 && voice->stepFrac == 0) return "sounding voice with step 0";
    if (voice->direction != kForward && voice->direction != kBackward) return "voice direction neither 1 nor 2";
    const uint64_t loopStart = sample->loopStart;
    const uint64_t loopEnd = loopStart + sample->loopLength;
    if (loopEnd == 0) return nullptr;  // ended by the mixer before it reads anything
    if (!sample->data) return "sounding voice on a Sample without data";
    if (loopEnd > uint64_t(sample->length)) return "loop end beyond the Sample's points";
    const uint64_t position = (uint64_t(voice->positionInt) << 32) | voice->positionFrac;
    if (voice->direction == kForward) {
        const bool oneUnitBeforeZero = position == UINT64_MAX && loopStart == 0 && sample->loopType == kLoopPingPong;
        if (voice->positionInt >= loopEnd && !oneUnitBeforeZero) return "forward position at or after the loop end";
    } else if (voice->positionInt < loopStart) {
        return "backward position before loopStart";
    }
    // The guard point: the data holds length + 8 points and loop end <= length.
    volatile int16_t guard = sample->data[loopEnd];
    (void)guard;
    return nullptr;
}

inline const char* PlayerStateViolation(const Song* song) {
    const Voice* voices = VoiceTable();
    for (int32_t i = 0; i < kVoiceCount; i++) {
        if (voices[i].voiceIndex != i) return "voiceIndex differs from the voice's slot";
        if (const char* why = VoiceViolation(&voices[i])) return why;
    }
    if (song) {
        const int32_t channels =
            song->channelCount < kMaxChannels ? int32_t(song->channelCount) : int32_t(kMaxChannels);
        const Channel* table = ChannelTable();
        for (int32_t c = 0; c < channels; c++) {
            const Voice* voice = table[c].voice;
            if (voice < voices || voice >= voices + kVoiceCount) return "channel not on a voice of the table";
        }
        if (song->samplesPerTick < 1) return "tick shorter than one frame";
    }
    return nullptr;
}
