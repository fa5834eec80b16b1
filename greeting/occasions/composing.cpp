// The samples every tune is made of, synthesised from this source alone.
#include "greeting/occasions/composing.h"

#include <algorithm>

#include "greeting/occasions/occasions.h"  // StableSin, Random

// ---- samples: 8-bit points, loud but with headroom for four channels

// One cycle of N points made of the given harmonics (amplitude per harmonic
// number from 1), scaled to a peak of about peak.
std::vector<int16_t> Wave(int pointCount, const std::vector<double>& harmonics, double peak) {
    std::vector<double> values(size_t(pointCount), 0.0);
    const double twoPi = 6.28318530717958623200;
    for (int i = 0; i < pointCount; ++i)
        for (size_t h = 0; h < harmonics.size(); ++h)
            values[size_t(i)] += harmonics[h] * StableSin(twoPi * double(h + 1) * i / pointCount);
    // The largest absolute value becomes the divisor below, so at least one harmonic must be
    // non-zero.
    double largest = 0;
    for (double v : values) largest = v > largest ? v : (-v > largest ? -v : largest);
    std::vector<int16_t> points;
    for (double v : values) {
        const double scaled = v / largest * peak;
        // Rounds half away from zero, because the cast alone would cut towards zero. Nothing is
        // clamped here, so peak has to stay within 127 for the points to fit 8 bits.
        points.push_back(int16_t(scaled < 0 ? scaled - 0.5 : scaled + 0.5));
    }
    return points;
}

int16_t ToPoint(double value) {
    const double rounded = value < 0 ? value - 0.5 : value + 0.5;
    return int16_t(rounded > 127 ? 127 : (rounded < -128 ? -128 : int(rounded)));
}

// A kick: a sine falling from 140 Hz to 45 Hz with a quick decay, at 8363 points a second.
std::vector<int16_t> Kick() {
    std::vector<int16_t> points;
    double phase = 0, frequency = 140, level = 1.0;
    for (int i = 0; i < 1100; ++i) {
        // The phase is accumulated in cycles rather than computed from i, so the wave stays
        // continuous while the frequency falls.
        phase += frequency / 8363.0;
        // Only the distance above 45 Hz shrinks, from 95 Hz at the start to about 2 Hz after 1100
        // points, so the pitch drops fast and then settles.
        frequency = 45 + (frequency - 45) * 0.9965;
        level *= i < 40 ? 1.0 : 0.9968;
        // A small offset that fades over twelve points gives the attack its snap: the first point
        // comes out near 60, where the sine alone would give about 12.
        const double click = i < 12 ? (12 - i) / 12.0 * 0.4 : 0;
        points.push_back(ToPoint(118 * level * (StableSin(6.28318530717958623200 * phase) + click)));
    }
    return points;
}

// A snare: a short 190 Hz body under a longer burst of noise, at 16726 points a second.
std::vector<int16_t> Snare() {
    std::vector<int16_t> points;
    Random random{777};
    double body = 1.0, noise = 1.0, phase = 0, previous = 0;
    for (int i = 0; i < 1500; ++i) {
        phase += 190.0 / 16726.0;
        // The body dies away faster than the noise, so the tail is almost pure noise. Early on,
        // both together can pass 127, which is why the sum goes through ToPoint.
        body *= 0.996;
        noise *= 0.9975;
        const double white = RandomRange(&random, -1, 1);
        const double bright = white - 0.5 * previous;  // tilt the noise towards the top
        previous = white;
        points.push_back(
            ToPoint(100 * (0.55 * body * StableSin(6.28318530717958623200 * phase) + 0.6 * noise * bright)));
    }
    return points;
}

// A closed hi-hat: high-passed noise with a fast decay, at 16726 points a second.
std::vector<int16_t> Hat() {
    std::vector<int16_t> points;
    Random random{4242};
    double level = 1.0, previous = 0;
    for (int i = 0; i < 520; ++i) {
        level *= 0.9905;
        const double white = RandomRange(&random, -1, 1);
        // Subtracting the whole previous draw, not half of it as in Snare, removes more of the low
        // end. Two draws can differ by up to 2, hence the extra 0.6: the result peaks at 108.
        points.push_back(ToPoint(90 * level * (white - previous) * 0.6));
        previous = white;
    }
    return points;
}

// Builds an instrument with a single sample. A loop spans all the points, so looped data must be
// whole cycles. The relative note matches the data to the note names: a 64-point cycle sounds at
// about 131 Hz unshifted, and 12 semitones bring C-4 to about 261 Hz. For the one-shot samples, 0
// plays C-4 at 8363 points a second and 12 at 16726.
XmInstrument MakeInstrument(const char* name, std::vector<int16_t> points, bool loop, int8_t relativeNote,
                            uint8_t panning, uint8_t volume) {
    XmInstrument instrument;
    instrument.name = name;
    XmSample sample;
    sample.name = name;
    sample.loopBits = loop ? 1 : 0;
    sample.loopStart = 0;
    // The length must be read before the points are moved away on the next line.
    sample.loopLength = loop ? uint32_t(points.size()) : 0;
    sample.points = std::move(points);
    sample.relativeNote = relativeNote;
    sample.panning = panning;
    sample.volume = volume;
    instrument.samples.push_back(sample);
    return instrument;
}

// A volume envelope with a sustain point and the fadeout used after key-off.
void SetEnvelope(XmInstrument& instrument, std::vector<std::pair<uint16_t, uint16_t>> points, int sustainPoint,
                 uint16_t fadeout) {
    instrument.volumeEnvelope.points = std::move(points);
    instrument.volumeEnvelope.flags = 1;
    // sustainPoint is an index into the points, not a time. While the key is held, the envelope
    // stops there; with -1 it runs on to its last point, which suits plucked and struck sounds.
    if (sustainPoint >= 0) {
        instrument.volumeEnvelope.flags |= 2;
        instrument.volumeEnvelope.sustainPoint = uint8_t(sustainPoint);
    }
    instrument.fadeout = fadeout;
}

// Sleigh bells: three quick shakes of bright, ringing noise, at 16726 points a second.
static std::vector<int16_t> SleighBells() {
    std::vector<int16_t> points;
    Random random{1857};
    double previous = 0, level = 0;
    for (int i = 0; i < 2100; ++i) {
        // Integer division gives the three shakes, at points 0, 700 and 1400, starting levels of
        // 1, 0.75 and 0.5. Each has decayed to about one percent when the next begins.
        if (i % 700 == 0) level = 1.0 - 0.25 * (i / 700);
        level *= 0.9935;
        const double white = RandomRange(&random, -1, 1);
        const double bright = white - previous;
        previous = white;
        const double ring = StableSin(6.28318530717958623200 * i * 5300.0 / 16726.0);
        // The noise also modulates the ring by a factor between 0 and 1, so the 5300 Hz tone
        // shimmers instead of whistling steadily.
        points.push_back(ToPoint(92 * level * (0.55 * bright + 0.45 * ring * (0.5 + 0.5 * white))));
    }
    return points;
}

// ---- the arranger

enum : uint8_t { kLeadInstrument = 1, kBell, kHarp, kBass, kPad, kKick, kSnare, kHat };
enum : uint8_t { kArrangedVibrato = 0x4, kArrangedVolumeSlide = 0xA };
static const uint8_t kNoteOff = 97;
// Channels: 0 lead, 1 bell, 2 harp, 3 bass, 4 pad, 5 drums. The drums come last so that a tune
// without a groove can simply drop that channel.
static const int kMaxChannels = 6;

// All the leads share the same peak, tuning, panning and volume, so switching sound changes the
// colour and envelope but not the pitch. Music box and piano have no sustain point and die away
// under a held note; the others hold until key-off.
static XmInstrument LeadInstrument(int sound) {
    XmInstrument lead;
    switch (sound) {
        case kLeadBrass:
            lead = MakeInstrument("lead", Wave(64, {1, 0.7, 0.55, 0.45, 0.35, 0.28, 0.2, 0.14, 0.1}, 112), true, 12,
                                  128, 64);
            SetEnvelope(lead, {{0, 0}, {2, 64}, {8, 52}, {40, 46}}, 3, 900);
            lead.vibratoSweep = 30, lead.vibratoDepth = 2, lead.vibratoRate = 10;
            break;
        case kLeadMusicBox:
            lead = MakeInstrument("lead", Wave(64, {1, 0, 0.35, 0, 0, 0.18}, 112), true, 12, 128, 64);
            SetEnvelope(lead, {{0, 64}, {6, 44}, {30, 24}, {90, 8}, {170, 0}}, -1, 800);
            break;
        case kLeadPiano:
            lead = MakeInstrument("lead", Wave(64, {1, 0.45, 0.22, 0.14, 0.07, 0.04}, 112), true, 12, 128, 64);
            SetEnvelope(lead, {{0, 64}, {4, 52}, {24, 36}, {80, 20}, {220, 0}}, -1, 1000);
            break;
        case kLeadReed:
            lead = MakeInstrument("lead", Wave(64, {1, 0.12, 0.55, 0.08, 0.3, 0.05, 0.16}, 112), true, 12, 128, 64);
            SetEnvelope(lead, {{0, 0}, {3, 60}, {14, 50}, {60, 46}}, 3, 1000);
            lead.vibratoSweep = 40, lead.vibratoDepth = 3, lead.vibratoRate = 9;
            break;
        default:  // flute
            lead = MakeInstrument("lead", Wave(64, {1, 0.25, 0.1, 0.05}, 112), true, 12, 128, 64);
            SetEnvelope(lead, {{0, 0}, {3, 60}, {12, 52}, {60, 46}}, 3, 1200);
            lead.vibratoSweep = 40, lead.vibratoDepth = 3, lead.vibratoRate = 10;
            break;
    }
    return lead;
}

// The order of the pushes must match the instrument numbers in the enum above. The drums come
// last, so leaving them out shifts no other number, and the sleigh bells take the hat's place so
// that DrumBar can use kHat for either.
static std::vector<XmInstrument> ArrangedInstruments(const Arrangement& a) {
    std::vector<XmInstrument> instruments;
    instruments.push_back(LeadInstrument(a.lead));
    XmInstrument bell = MakeInstrument("bell", Wave(64, {1, 0, 0.3, 0, 0.12}, 110), true, 12, 176, 64);
    SetEnvelope(bell, {{0, 64}, {4, 40}, {24, 20}, {70, 6}, {120, 0}}, -1, 1200);
    instruments.push_back(bell);
    XmInstrument harp = MakeInstrument("harp", Wave(128, {1, 0.5, 0.3, 0.18, 0.1, 0.06}, 110), true, 24, 88, 64);
    SetEnvelope(harp, {{0, 64}, {3, 46}, {20, 26}, {60, 10}, {130, 0}}, -1, 1500);
    instruments.push_back(harp);
    XmInstrument bass = MakeInstrument("bass", Wave(128, {1, 0.5, 0.33, 0.2, 0.12, 0.08}, 116), true, 24, 128, 64);
    SetEnvelope(bass, {{0, 64}, {6, 52}, {30, 36}, {90, 20}}, -1, 1600);
    instruments.push_back(bass);
    XmInstrument pad =
        MakeInstrument("pad", Wave(256, {1, 0.5, 0.33, 0.25, 0.2, 0.16, 0.14, 0.12}, 100), true, 36, 160, 64);
    SetEnvelope(pad, {{0, 0}, {20, 40}, {60, 36}}, 2, 600);
    instruments.push_back(pad);
    if (a.groove != kGrooveNone) {
        instruments.push_back(MakeInstrument("kick", Kick(), false, 0, 128, 64));
        instruments.push_back(MakeInstrument("snare", Snare(), false, 12, 120, 52));
        if (a.groove == kGrooveSleighBells)
            instruments.push_back(MakeInstrument("sleigh bells", SleighBells(), false, 12, 150, 44));
        else
            instruments.push_back(MakeInstrument("hat", Hat(), false, 12, 160, 36));
    }
    return instruments;
}

// The whole tune as one long run of rows, cut into patterns at the end.
struct Timeline {
    int channels;
    int rows;
    std::vector<XmCell> cells;
};

// Cells are stored row by row. Nothing is checked here, so callers must keep row and channel in
// range.
static XmCell& At(Timeline& t, int row, int channel) {
    return t.cells[size_t(row) * size_t(t.channels) + size_t(channel)];
}

// Drops rows outside the tune and notes outside XM's 1 to 96, so callers may transpose or start
// early without checking. The channel is not checked. Volume must be 0 to 64, stored as 0x10 to
// 0x50; larger values would turn into other volume commands.
static void Play(Timeline& t, int row, int channel, int note, uint8_t instrument, int volume) {
    if (row < 0 || row >= t.rows || note < 1 || note > 96) return;
    XmCell& cell = At(t, row, channel);
    cell.note = uint8_t(note), cell.instrument = instrument, cell.volumeColumn = uint8_t(0x10 + volume);
}

static void Release(Timeline& t, int row, int channel) {
    if (row < 0 || row >= t.rows) return;
    XmCell& cell = At(t, row, channel);
    // A note that already starts on this row wins over the key-off.
    if (cell.note == 0) cell.note = kNoteOff, cell.instrument = 0;
}

// Maps a figure's tone, 0 to 6, to semitones above the root: root, third, fifth, then the same an
// octave up, then two octaves. In a seventh chord, tone 5 becomes the minor seventh, 22. The
// thirds depend on the kind and return early, so table entries 1 and 4 are not read; a minor
// chord's tone 4 gives 15.
static int Semitones(int kind, int tone) {
    const int third = kind == kMinor ? 3 : 4;
    static const int kTones[7] = {0, 0, 7, 12, 12, 19, 24};
    if (tone == 1) return third;
    if (tone == 4) return 12 + third;
    if (tone == 5 && kind == kSeventh) return 22;
    return kTones[tone];
}

// One run of chords from startRow: the broken chords, the bass and the pad.
static void Accompany(Timeline& t, const Arrangement& a, const std::vector<TuneChord>& chords, int startRow,
                      int harpVolume) {
    // stepRows must be positive or the harp loop would not advance, and the figure must not be
    // empty. With 6 units a bar, 2 rows a unit and a figure unit of 1, a bar has 12 rows and 6
    // steps.
    const int rowsPerBar = a.unitsPerBar * a.rowsPerUnit, stepRows = a.figureUnits * a.rowsPerUnit;
    int row = startRow;
    for (const TuneChord& chord : chords) {
        const int end = row + chord.units * a.rowsPerUnit;
        if (chord.kind == kNoChord) {
            // The pad's envelope sustains, so it needs a key-off to fall silent.
            Release(t, row, 4);
            row = end;
            continue;
        }
        const int root = XmNote(chord.root);
        for (int r = row; r < end; r += stepRows) {
            // Steps count from the bar line, not from the chord, so a chord entering mid-bar picks
            // up the figure where it stands: at row 6 of 12 with 2-row steps, it begins on step 3.
            // This relies on startRow being a bar line.
            const int step = ((r - startRow) % rowsPerBar) / stepRows;
            const int tone = a.figure[size_t(step) % a.figure.size()];
            // A negative tone is a rest in the figure and lets the previous harp note ring on. The
            // first step of a bar is accented by 6.
            if (tone >= 0) Play(t, r, 2, root + Semitones(chord.kind, tone), kHarp, harpVolume - (step ? 6 : 0));
        }
        for (int r = row; r < end; ++r) {
            // The bass restates the root at each chord change and bar line. Only bars whose units
            // divide by four add the fifth halfway: under a C-4 root, that is C-3 and then G-3. A
            // chord change at the half bar takes the root instead.
            const int inBar = (r - startRow) % rowsPerBar;
            if (r == row || inBar == 0)
                Play(t, r, 3, root - 12, kBass, 60);
            else if (a.unitsPerBar % 4 == 0 && inBar == rowsPerBar / 2)
                Play(t, r, 3, root - 5, kBass, 48);
        }
        // With one channel for the pad, it plays just the third, the note that tells major from
        // minor: E-5 for a C-4 major chord.
        Play(t, row, 4, root + 12 + Semitones(chord.kind, 1), kPad, 30);
        row = end;
    }
}

// The drums of one bar at barRow; fuller the second time through.
static void DrumBar(Timeline& t, const Arrangement& a, int barRow, bool full, bool introBar) {
    const int beatRows = a.unitsPerBeat * a.rowsPerUnit, beats = a.unitsPerBar / a.unitsPerBeat;
    // This is zero when a beat is one row long; the hat branches then skip the off-beat, which
    // would land on the beat itself.
    const int halfBeat = beatRows / 2;
    for (int beat = 0; beat < beats; ++beat) {
        const int row = barRow + beat * beatRows;
        switch (a.groove) {
            case kGrooveMarch:
            case kGrooveSleighBells: {
                const bool sleigh = a.groove == kGrooveSleighBells;
                if (!introBar) {
                    if (beat % 2 == 0)
                        Play(t, row, 5, XmNote("C-4"), kKick, beat == 0 ? 64 : 52);
                    else
                        Play(t, row, 5, XmNote("C-4"), kSnare, full ? 48 : 36);
                }
                const int hat = sleigh ? XmNote("C-4") : XmNote("D-4");
                if (introBar || full || sleigh) {
                    if (introBar || !(beat % 2 == 0) || sleigh) {
                        // The kick or snare already fills every beat outside the intro, so on-beat
                        // hats sound only in intro bars; elsewhere only the half-beat hats remain.
                        if (At(t, row, 5).note == 0) Play(t, row, 5, hat, kHat, sleigh ? 40 : 26);
                    }
                    if (halfBeat > 0) Play(t, row + halfBeat, 5, hat, kHat, sleigh ? 30 : 20);
                }
                break;
            }
            case kGrooveSoft:
                if (introBar) break;
                // The snare falls on the middle beat only when the beat count is even: four beats
                // give kick, hat, snare, hat, and three give kick, hat, hat.
                if (beat == 0)
                    Play(t, row, 5, XmNote("C-4"), kKick, 50);
                else if (beat == beats / 2 && beats % 2 == 0)
                    Play(t, row, 5, XmNote("C-4"), kSnare, full ? 30 : 22);
                else
                    Play(t, row, 5, XmNote("D-4"), kHat, full ? 24 : 16);
                if (full && halfBeat > 0) Play(t, row + halfBeat, 5, XmNote("D-4"), kHat, 14);
                break;
            case kGrooveTimpani:
                // The kick sample played five semitones below C-4 stands in for the timpani.
                if (!introBar && beat == 0) Play(t, row, 5, XmNote("G-3"), kKick, full ? 52 : 40);
                if (full && !introBar && beat == beats - 1) Play(t, row + halfBeat, 5, XmNote("G-3"), kKick, 30);
                break;
            default:
                break;
        }
    }
}

static int TotalUnits(const std::vector<TuneChord>& chords) {
    int units = 0;
    for (const TuneChord& chord : chords) units += chord.units;
    return units;
}

std::vector<uint8_t> ArrangeTune(const Arrangement& a) {
    const int rowsPerBar = a.unitsPerBar * a.rowsPerUnit;
    // Chord runs should fill whole bars, since the division drops a remainder. With 6 units a bar,
    // 12 intro units and 48 per pass make 2 + 2 * 8 + 2 = 20 bars.
    const int introBars = TotalUnits(a.introChords) / a.unitsPerBar;
    const int passBars = TotalUnits(a.chords) / a.unitsPerBar;
    const int endingBars = 2, passes = 2;
    Timeline t;
    t.channels = a.groove == kGrooveNone ? kMaxChannels - 1 : kMaxChannels;
    t.rows = (introBars + passes * passBars + endingBars) * rowsPerBar;
    t.cells.assign(size_t(t.rows) * size_t(t.channels), XmCell{});

    Accompany(t, a, a.introChords, 0, 40);
    // This needs no channel check: without a groove, DrumBar matches no case and leaves channel 5
    // alone.
    for (int bar = 0; bar < introBars; ++bar) DrumBar(t, a, bar * rowsPerBar, false, true);
    for (int pass = 0; pass < passes; ++pass) {
        // With a 2-bar intro and 8-bar passes of 12 rows, the passes start at rows 24 and 120. A
        // 2-row pick-up then starts at 22 and 118, inside the section before.
        const int passRow = (introBars + pass * passBars) * rowsPerBar;
        // The melody, its pick-up before the bar line.
        int row = passRow - a.pickupUnits * a.rowsPerUnit;
        for (const TuneNote& note : a.melody) {
            const int rows = note.units * a.rowsPerUnit;
            // An empty note name is a rest. The bell doubles the lead only in the second pass, so
            // only then does it need releasing.
            if (note.note[0] == 0) {
                Release(t, row, 0);
                if (pass == 1) Release(t, row, 1);
            } else {
                Play(t, row, 0, XmNote(note.note), kLeadInstrument, a.leadVolume);
                if (pass == 1) {
                    Play(t, row, 1, XmNote(note.note) + 12, kBell, 26);
                    // Only notes of at least two beats get vibrato, from their fourth row on, so
                    // the attack stays steady. The effect acts on its own row only and must be
                    // repeated. At does not check rows, so the melody has to end within the
                    // timeline.
                    for (int r = row + 3; r < row + rows && rows >= 2 * a.unitsPerBeat * a.rowsPerUnit; ++r) {
                        At(t, r, 0).effect = kArrangedVibrato;
                        At(t, r, 0).effectParam = 0x34;
                    }
                }
            }
            row += rows;
        }
        Accompany(t, a, a.chords, passRow, pass == 0 ? 40 : 46);
        if (t.channels > 5)
            for (int bar = 0; bar < passBars; ++bar) DrumBar(t, a, passRow + bar * rowsPerBar, pass == 1, false);
    }
    // The ending: the first chord once more, ringing out; then every voice
    // is released before the order list starts over.
    const int endRow = (introBars + passes * passBars) * rowsPerBar;
    // Needs at least one chord. It fills only the first of the two ending bars; the second is left
    // for the sound to fade.
    const TuneChord home = {a.chords[0].root, a.chords[0].kind, a.unitsPerBar};
    Accompany(t, a, {home}, endRow, 44);
    if (t.channels > 5) Play(t, endRow, 5, XmNote(a.groove == kGrooveTimpani ? "G-3" : "C-4"), kKick, 56);
    // The slide acts on every tick but a row's first, so at speed 4 the lead loses 12 a row and a
    // volume of 48 is gone after four rows.
    for (int r = endRow + rowsPerBar / 2; r < endRow + rowsPerBar; ++r) {
        At(t, r, 0).effect = kArrangedVolumeSlide;
        At(t, r, 0).effectParam = 0x04;
    }
    for (int channel = 0; channel < t.channels; ++channel) Release(t, endRow + rowsPerBar, channel);

    // Patterns of whole bars, about 64 rows each.
    XmModule module;
    module.name = a.title;
    module.tracker = "wobix make-greeting";
    module.channelCount = uint16_t(t.channels);
    module.flags = 1;
    module.speed = uint16_t(a.speed);
    module.bpm = uint16_t(a.bpm);
    // Bars are never split: 12-row bars go five to a pattern, making 60 rows, and a bar of 64 rows
    // or more gets its own. XM allows at most 256 rows a pattern, which limits the bar length.
    const int barsPerPattern = rowsPerBar >= 64 ? 1 : 64 / rowsPerBar;
    for (int first = 0; first < t.rows; first += barsPerPattern * rowsPerBar) {
        XmPattern pattern;
        // The last pattern may be shorter: 21 bars of 12 rows give four patterns of 60 rows and
        // one of 12.
        pattern.rowCount = std::min(barsPerPattern * rowsPerBar, t.rows - first);
        pattern.cells.assign(t.cells.begin() + long(size_t(first) * size_t(t.channels)),
                             t.cells.begin() + long(size_t(first + pattern.rowCount) * size_t(t.channels)));
        // The size is read before the push, so it is the index of the pattern about to be added.
        // Each pattern plays once, in order.
        module.orders.push_back(uint8_t(module.patterns.size()));
        module.patterns.push_back(std::move(pattern));
    }
    module.restartPosition = 0;
    module.instruments = ArrangedInstruments(a);
    return WriteXm(module);
}
