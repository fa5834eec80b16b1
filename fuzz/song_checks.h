// song_checks: what the XM reader promises about every Song it accepts (the
// list in module/song.h), written as one check that the loader's tests and
// the fuzz targets share.
//
// Use: after a successful LoadXm or LoadSong, SongGuaranteeViolation(song)
// returns null, or a short text naming the first promise that is broken.
// Header-only so a fuzz target built outside CMake can include it.
#pragma once

#include "module/song.h"

// Returns null when the envelope holds, otherwise the text for the first failed test. The caller
// runs it once for the volume envelope and once for the panning envelope, so the text does not say
// which one failed.
inline const char* EnvelopeViolation(uint8_t count, uint8_t sustain, uint8_t loopStart, uint8_t loopEnd,
                                     uint8_t flags) {
    if (count > kEnvelopePointsInFile) return "envelope point count above 12";
    if (count < 2 && flags != 0) return "envelope flags set with fewer than 2 points";
    // Index 0 passes even when the envelope has no points, so an unused envelope with zeroed
    // indices is accepted. With 12 points, 11 passes and 12 fails.
    const auto outside = [count](uint8_t index) { return index != 0 && index >= count; };
    if (outside(sustain) || outside(loopStart) || outside(loopEnd))
        return "envelope index at or beyond the point count";
    return nullptr;
}

// The tests build on each other: the null test comes before any field is read, and the length and
// loop bounds before the points are touched.
inline const char* SampleViolation(const Sample* sample) {
    if (!sample) return "null sample slot";
    if ((sample->data == nullptr) != (sample->length == 0)) return "sample data present exactly when length is not 0";
    if (sample->loopType != kLoopNone && sample->loopType != kLoopForward && sample->loopType != kLoopPingPong)
        return "sample loop type not 1, 2 or 4";
    // Testing loopStart first keeps the subtraction from going below zero, and subtracting avoids
    // a sum that could overflow. With length 48 and loopStart 40, a loopLength of 8 passes and 9
    // fails.
    if (sample->loopStart > sample->length || sample->loopLength > sample->length - sample->loopStart)
        return "sample loop runs past its length";
    if (sample->loopLength == 0 && sample->length != 0) return "sample loop length 0 with points";
    if (sample->bitsPerPoint != 16 && sample->length != 0) return "sample data not 16-bit";
    // A sample without a loop must still describe its whole length as the loop range, because
    // UpdateVoice takes loopStart + loopLength as the end when it checks a start offset.
    if (sample->loopType == kLoopNone && (sample->loopStart != 0 || sample->loopLength != sample->length))
        return "sample without loop does not span its length";
    if (sample->data) {
        // Touch the first and the last of the length + 8 points: a sanitizer build
        // then catches data that is shorter than promised.
        volatile int16_t first = sample->data[0];
        // For a length of 5 this reads index 12, the last of 13 points. The volatile target keeps
        // the compiler from dropping the otherwise unused read.
        volatile int16_t last = sample->data[sample->length + 7];
        (void)first;
        (void)last;
        if (sample->loopType == kLoopNone && sample->data[sample->length] != 0)
            return "guard point after the end not 0";
    }
    return nullptr;
}

// Counts and pointers are checked before the loops that rely on them, so a broken Song is reported
// before a bad count can drive an index. Keep that order when adding a test.
inline const char* SongGuaranteeViolation(const Song* song) {
    if (!song) return "no song";
    if (song->songLength < 1 || song->songLength > kMaxOrders) return "songLength outside 1..256";
    if (song->restartPosition < 0 || song->restartPosition >= song->songLength)
        return "restartPosition outside 0..songLength-1";
    if (song->channelCount < 0 || song->channelCount > kMaxChannels) return "channelCount outside 0..32";
    if (song->patternCount < 1 || song->patternCount > 256 || !song->patterns) return "patternCount outside 1..256";
    for (int32_t k = 0; k < song->songLength; ++k)
        if (song->orderTable[k] >= song->patternCount) return "an order names a missing pattern";
    for (int32_t p = 0; p < song->patternCount; ++p) {
        const Pattern& pattern = song->patterns[p];
        if (pattern.rowCount < 1 || pattern.rowCount > 256) return "pattern rowCount outside 1..256";
        if (!pattern.cells) return "pattern without cells";
        // Reads the last cell so a sanitizer can catch a short array: 64 rows of 4 channels read
        // index 255. Without channels the index is 0 instead of -1, so even then one cell must be
        // readable.
        volatile uint8_t lastNote =
            pattern.cells[pattern.rowCount * song->channelCount - (song->channelCount ? 1 : 0)].note;
        (void)lastNote;
    }
    if (song->instrumentCount < 0) return "negative instrumentCount";
    if (song->instrumentCount > 0 && !song->instruments) return "instruments missing";
    for (int32_t i = 0; i < song->instrumentCount; ++i) {
        const Instrument& instrument = song->instruments[i];
        if (instrument.sampleCount < 0 || instrument.sampleCount > kMaxSamplesPerInstrument)
            return "sampleCount outside 0..16";
        // Walks all the slots, not just the owned ones: slots from sampleCount on must point to
        // the shared empty Sample, never null.
        for (int32_t slot = 0; slot < kMaxSamplesPerInstrument; ++slot) {
            const Sample* sample = instrument.samples[slot];
            if (slot >= instrument.sampleCount && sample != EmptySample()) return "unowned slot not the empty Sample";
            if (slot < instrument.sampleCount) {
                // Compares the pointer, not the contents: an owned sample of length 0 passes if it
                // is an object of its own.
                if (sample == EmptySample()) return "owned slot holds the empty Sample";
                if (const char* why = SampleViolation(sample)) return why;
            }
        }
        if (const char* why =
                EnvelopeViolation(instrument.volumePointCount, instrument.volumeSustainPoint,
                                  instrument.volumeLoopStart, instrument.volumeLoopEnd, instrument.volumeEnvelopeFlags))
            return why;
        if (const char* why = EnvelopeViolation(instrument.panningPointCount, instrument.panningSustainPoint,
                                                instrument.panningLoopStart, instrument.panningLoopEnd,
                                                instrument.panningEnvelopeFlags))
            return why;
    }
    if (song->initialGlobalVolume != 64) return "initialGlobalVolume not 64";
    return nullptr;
}
