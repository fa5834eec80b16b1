// composing: what the occasions' tunes are made of (inside the occasions
// library only): synthesised samples, and the arranger that turns a melody
// with its chords into a whole module (intro, the melody twice, the second
// time fuller, a short ending, then the order list starts over).
//
// A melody is written as notes with lengths in units (an eighth or a
// sixteenth, as the piece needs); each chord lasts so many units from the
// first full bar. The arranger places every part on one row timeline and cuts
// it into patterns of whole bars:
//   channel 0  the lead: the melody, as written (instrument 1, "lead")
//   channel 1  the melody an octave up on a bell, the second time through
//   channel 2  broken chords (a harp), in the arrangement's figure
//   channel 3  the bass: the root on the bar, the fifth half way
//   channel 4  a soft pad holding each chord's third
//   channel 5  drums, when the piece has a groove
// Only + - * / and sqrt (see occasions.h on determinism).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "xmwrite/xm_writer.h"  // XmInstrument, XmModule

// ---- samples: 8-bit points at 8363 points a second unless said
std::vector<int16_t> Wave(int pointCount, const std::vector<double>& harmonics, double peak);
int16_t ToPoint(double value);
std::vector<int16_t> Kick();
std::vector<int16_t> Snare();
std::vector<int16_t> Hat();
XmInstrument MakeInstrument(const char* name, std::vector<int16_t> points, bool loop, int8_t relativeNote,
                            uint8_t panning, uint8_t volume);
// A volume envelope (points in ticks, values 0..64) with a sustain point
// (-1: none) and the fadeout used after key-off.
void SetEnvelope(XmInstrument& instrument, std::vector<std::pair<uint16_t, uint16_t>> points, int sustainPoint,
                 uint16_t fadeout);

// ---- the arranger
struct TuneNote {
    const char* note;  // "C-5", "F#4"; "" for a rest
    int units;
};
enum ChordKind : int { kNoChord, kMajor, kMinor, kSeventh };
struct TuneChord {
    const char* root;  // the bass note, "C-3"
    int kind;
    int units;
};
enum LeadSound : int { kLeadFlute, kLeadBrass, kLeadMusicBox, kLeadPiano, kLeadReed };
enum Groove : int { kGrooveNone, kGrooveMarch, kGrooveSleighBells, kGrooveSoft, kGrooveTimpani };
struct Arrangement {
    const char* title;
    int speed, bpm;
    int rowsPerUnit;
    int unitsPerBar;
    int unitsPerBeat;
    int pickupUnits;  // the melody's notes before its first bar line
    std::vector<TuneNote> melody;
    std::vector<TuneChord> chords;       // from the first full bar, one pass of the melody
    std::vector<TuneChord> introChords;  // the intro's bars
    std::vector<int> figure;             // broken chord tones per step: 0 root, 1 third, 2 fifth, 3 octave, 4 tenth,
                                         // 5 twelfth, 6 double octave, -1 nothing
    int figureUnits;                     // units a step of the figure lasts
    int lead;                            // LeadSound
    int groove;                          // Groove
    int leadVolume;                      // 0..64
};
// The module's bytes: intro, the melody twice, the ending bar.
std::vector<uint8_t> ArrangeTune(const Arrangement& arrangement);
