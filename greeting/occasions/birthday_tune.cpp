// The demo's tune: an arrangement of the "Happy Birthday" melody (public
// domain) as a four-channel XM module, with every sample synthesised here.
//
// Time: speed 4 at 125 BPM makes a row 80 ms. The melody is a waltz at five
// rows a beat, fifteen a bar; each pattern holds two bars (30 rows) and ends
// with a pattern break, so one pass of the 24 orders lasts about a minute.
// Channels: 0 lead melody, 1 chords (arpeggios), 2 bass, 3 drums.
#include <algorithm>
#include <cstring>

#include "greeting/occasions/occasions.h"
#include "greeting/occasions/composing.h"  // the samples
#include "xmwrite/xm_writer.h"

// Rows of a beat, a bar and a pattern as played (the pattern break ends it).
static const int kBeat = 5;
static const int kBar = 15;
static const int kPatternRows = 30;
static const int kChannels = 4;

// Instruments, numbered as in the file.
enum : uint8_t { kLead = 1, kOrgan = 2, kBass = 3, kKick = 4, kSnare = 5, kHat = 6, kChime = 7 };

// XM effects used here.
enum : uint8_t {
    kArpeggio = 0x0,
    kPortaUp = 0x1,
    kTonePorta = 0x3,
    kVibrato = 0x4,
    kPanning = 0x8,
    kVolumeSlide = 0xA,
    kPatternBreak = 0xD,
    kExtended = 0xE,  // E6x pattern loop, E9x retrigger, ECx note cut
};

static const uint8_t kKeyOff = 97;

static uint8_t Note(const char* name) {
    return XmNote(name);
}
static uint8_t Volume(int volume) {
    return uint8_t(0x10 + volume);
}  // volume column: set volume 0..64

static std::vector<XmInstrument> Instruments() {
    std::vector<XmInstrument> instruments;
    // Waves hold one cycle, so a cycle of N points sounds at 8363 / N Hz at
    // C-4; the relative notes make every note name its real pitch (C-4 is
    // middle C: 32 points a cycle).
    XmInstrument lead = MakeInstrument("lead", Wave(64, {1, 0.55, 0.42, 0.3, 0.24, 0.16, 0.12, 0.08, 0.06, 0.04}, 112),
                                       true, 12, 144, 48);
    SetEnvelope(lead, {{0, 0}, {2, 64}, {10, 46}, {40, 38}, {80, 0}}, 2, 900);
    lead.vibratoType = 0, lead.vibratoSweep = 24, lead.vibratoDepth = 2, lead.vibratoRate = 12;
    instruments.push_back(lead);

    XmInstrument organ =
        MakeInstrument("organ", Wave(256, {1, 0.7, 0.5, 0.35, 0, 0.25, 0, 0.18, 0, 0.1}, 110), true, 36, 100, 40);
    SetEnvelope(organ, {{0, 0}, {3, 56}, {16, 44}, {50, 38}}, 2, 700);
    instruments.push_back(organ);

    XmInstrument bass = MakeInstrument("bass", Wave(128, {1, 0.5, 0.33, 0.2, 0.12, 0.08}, 116), true, 24, 128, 56);
    SetEnvelope(bass, {{0, 64}, {6, 52}, {30, 36}, {90, 20}}, -1, 1600);
    instruments.push_back(bass);

    instruments.push_back(MakeInstrument("kick", Kick(), false, 0, 128, 64));
    instruments.push_back(MakeInstrument("snare", Snare(), false, 12, 120, 52));
    instruments.push_back(MakeInstrument("hat", Hat(), false, 12, 160, 36));

    XmInstrument chime = MakeInstrument("chime", Wave(64, {1, 0, 0.3, 0, 0.12}, 110), true, 12, 176, 44);
    SetEnvelope(chime, {{0, 64}, {4, 40}, {24, 20}, {70, 6}, {120, 0}}, -1, 1200);
    instruments.push_back(chime);
    return instruments;
}

// ---- patterns

struct PatternBuilder {
    XmPattern pattern;
};

static PatternBuilder NewPattern() {
    PatternBuilder builder;
    builder.pattern.rowCount = 64;
    builder.pattern.cells.assign(size_t(64) * kChannels, XmCell{});
    return builder;
}

static XmCell& Cell(PatternBuilder& builder, int row, int channel) {
    return builder.pattern.cells[size_t(row) * kChannels + size_t(channel)];
}

static void Put(PatternBuilder& builder, int row, int channel, uint8_t note, uint8_t instrument,
                uint8_t volumeColumn = 0) {
    XmCell& cell = Cell(builder, row, channel);
    cell.note = note, cell.instrument = instrument, cell.volumeColumn = volumeColumn;
}

static void Effect(PatternBuilder& builder, int row, int channel, uint8_t effect, uint8_t param) {
    XmCell& cell = Cell(builder, row, channel);
    cell.effect = effect, cell.effectParam = param;
}

// The pattern break that ends every pattern after two bars.
static void EndPattern(PatternBuilder& builder) {
    for (int channel = kChannels - 1; channel >= 0; --channel) {
        XmCell& cell = Cell(builder, kPatternRows - 1, channel);
        if (cell.effect == 0 && cell.effectParam == 0) {
            Effect(builder, kPatternRows - 1, channel, kPatternBreak, 0);
            return;
        }
    }
}

struct MelodyNote {
    int row;
    const char* note;
    int length;  // rows
};

// The melody, two bars a chunk; each chunk ends with the next line's pick-up
// "Hap-py" on the last beat.
static const std::vector<MelodyNote> kMelody[4] = {
    {{0, "A-4", 5}, {5, "G-4", 5}, {10, "C-5", 5}, {15, "B-4", 10}, {25, "G-4", 3}, {28, "G-4", 2}},
    {{0, "A-4", 5}, {5, "G-4", 5}, {10, "D-5", 5}, {15, "C-5", 10}, {25, "G-4", 3}, {28, "G-4", 2}},
    {{0, "G-5", 5}, {5, "E-5", 5}, {10, "C-5", 5}, {15, "B-4", 5}, {20, "A-4", 5}, {25, "F-5", 3}, {28, "F-5", 2}},
    {{0, "E-5", 5}, {5, "C-5", 5}, {10, "D-5", 5}, {15, "C-5", 10}, {25, "G-4", 3}, {28, "G-4", 2}},
};

struct Chord {
    int row;
    const char* root;  // the organ's note
    uint8_t arpeggio;  // 0x47 major, 0x37 minor, 0x4A dominant seventh without its fifth
    const char* bass;
    const char* fifth;
};

static const std::vector<Chord> kChords[4] = {
    {{0, "C-4", 0x47, "C-2", "G-2"}, {15, "G-3", 0x47, "G-1", "D-2"}},
    {{0, "G-3", 0x4A, "G-1", "D-2"}, {15, "C-4", 0x47, "C-2", "G-2"}},
    {{0, "C-4", 0x4A, "C-2", "G-2"}, {15, "F-3", 0x47, "F-1", "C-2"}},
    {{0, "C-4", 0x47, "C-2", "G-2"}, {10, "G-3", 0x4A, "G-1", "D-2"}, {15, "C-4", 0x47, "C-2", "G-2"}},
};

// Sustained arpeggio chords: the organ holds each chord, the arpeggio runs on every row.
static void HeldChords(PatternBuilder& b, const std::vector<Chord>& chords, int volume) {
    for (size_t i = 0; i < chords.size(); ++i) {
        const int end = i + 1 < chords.size() ? chords[i + 1].row : kPatternRows;
        Put(b, chords[i].row, 1, Note(chords[i].root), kOrgan, Volume(volume));
        for (int row = chords[i].row; row < end; ++row) Effect(b, row, 1, kArpeggio, chords[i].arpeggio);
    }
}

// Waltz chords: short arpeggio stabs on the second and third beat of each bar.
static void StabChords(PatternBuilder& b, const std::vector<Chord>& chords, int volume) {
    for (int beatRow = 0; beatRow < kPatternRows; beatRow += kBeat) {
        if (beatRow % kBar == 0) continue;
        const Chord* chord = &chords[0];
        for (const Chord& c : chords)
            if (c.row <= beatRow) chord = &c;
        Put(b, beatRow, 1, Note(chord->root), kOrgan, Volume(beatRow % kBar == kBeat ? volume : volume - 8));
        for (int row = beatRow; row < beatRow + 3; ++row) Effect(b, row, 1, kArpeggio, chord->arpeggio);
        Put(b, beatRow + 3, 1, kKeyOff, 0);
    }
}

// Bass: the root on the first beat, the fifth on the third (walking adds the
// fifth on the second beat too and an octave leap).
static void BassLine(PatternBuilder& b, const std::vector<Chord>& chords, bool walking) {
    for (const Chord& chord : chords) {
        Put(b, chord.row, 2, Note(chord.bass), kBass, Volume(56));
        if (chord.row % kBar != 0) continue;  // a chord change on the third beat
        const bool changesOnThird =
            std::any_of(chords.begin(), chords.end(), [&](const Chord& c) { return c.row == chord.row + 2 * kBeat; });
        if (walking) {
            Put(b, chord.row + kBeat, 2, Note(chord.fifth), kBass, Volume(44));
            if (!changesOnThird) {
                char octave[4];
                std::memcpy(octave, chord.bass, 4);
                octave[2] = char(octave[2] + 1);
                Put(b, chord.row + 2 * kBeat, 2, Note(octave), kBass, Volume(48));
            }
        } else if (!changesOnThird) {
            Put(b, chord.row + 2 * kBeat, 2, Note(chord.fifth), kBass, Volume(40));
        }
    }
}

// The drum groove, one channel: kick on one, snare on three, hats between.
static void Drums(PatternBuilder& b, bool full, bool fillAtEnd) {
    for (int bar = 0; bar < 2; ++bar) {
        const int r = bar * kBar;
        Put(b, r, 3, Note("C-4"), kKick, Volume(64));
        Put(b, r + kBeat, 3, Note(full ? "C-4" : "D-4"), full ? kSnare : kHat, Volume(full ? 30 : 40));
        Put(b, r + 2 * kBeat, 3, Note("C-4"), kSnare, Volume(56));
        if (full) {
            Put(b, r + 3, 3, Note("D-4"), kHat, Volume(28));
            Effect(b, r + 3, 3, kPanning, 0x60);
            Put(b, r + 8, 3, Note("C-4"), kKick, Volume(44));
            Put(b, r + 13, 3, Note("D-4"), kHat, Volume(32));
            Effect(b, r + 13, 3, kPanning, 0xA0);
        } else {
            Put(b, r + 13, 3, Note("C#4"), kHat, Volume(24));
        }
    }
    if (fillAtEnd) {  // a snare roll into the next pattern
        Put(b, 20, 3, Note("C-4"), kSnare, Volume(36));
        Effect(b, 20, 3, kExtended, 0x92);
        Put(b, 25, 3, Note("C-4"), kSnare, Volume(48));
        Effect(b, 25, 3, kExtended, 0x91);
    }
}

// One melody chunk on the lead. Expressive adds vibrato on held notes and a
// tone portamento into the leap of the third line.
static void Melody(PatternBuilder& b, int chunk, bool expressive) {
    for (const MelodyNote& m : kMelody[chunk]) {
        Put(b, m.row, 0, Note(m.note), kLead, Volume(m.length >= 5 ? 48 : 40));
        if (!expressive) continue;
        if (m.length >= 5)
            for (int row = m.row + 2; row < m.row + m.length; ++row)
                Effect(b, row, 0, kVibrato, m.length >= 10 ? 0x46 : 0x34);
    }
    if (expressive && chunk == 2) {  // "birth-day": swoop up the octave
        Cell(b, 0, 0).instrument = 0;
        Effect(b, 0, 0, kTonePorta, 0x80);
        Effect(b, 1, 0, kTonePorta, 0);
    }
}

// Intro, bars 1-2: the organ fades in over C and F, a chime sparkles, hats tick.
static XmPattern IntroA() {
    PatternBuilder b = NewPattern();
    HeldChords(b, {{0, "C-4", 0x47, "C-2", "G-2"}, {15, "F-3", 0x47, "F-1", "C-2"}}, 8);
    for (int row = 1; row < kPatternRows; row += 2) Cell(b, row, 1).volumeColumn = 0x72;  // volume slide up
    static const char* sparkle[] = {"G-6", "E-6", "C-6", "G-5", "A-6", "F-6", "C-6", "A-5"};
    for (int i = 0; i < 8; ++i) {
        Put(b, i * 3 + (i / 4) * 3, 0, Note(sparkle[i]), kChime, Volume(40 - i * 3));
        Put(b, i * 3 + (i / 4) * 3 + 2, 0, Note(sparkle[i]), kChime, Volume(14));  // an echo
    }
    for (int row = 0; row < kPatternRows; row += kBeat)
        Put(b, row, 3, Note(row % kBar ? "D-4" : "E-4"), kHat, Volume(row % kBar ? 20 : 32));
    Put(b, 15, 2, Note("F-1"), kBass, Volume(40));
    EndPattern(b);
    return b.pattern;
}

// Intro, bars 3-4: G and G7, the bass walks in, a snare roll and the pick-up.
static XmPattern IntroB() {
    PatternBuilder b = NewPattern();
    const std::vector<Chord> chords = {{0, "G-3", 0x47, "G-1", "D-2"}, {15, "G-3", 0x4A, "G-1", "D-2"}};
    HeldChords(b, chords, 36);
    BassLine(b, chords, true);
    Drums(b, false, true);
    Put(b, 25, 0, Note("G-4"), kLead, Volume(40));
    Put(b, 28, 0, Note("G-4"), kLead, Volume(40));
    EndPattern(b);
    return b.pattern;
}

// The verse, plain: melody, waltz stabs, root-and-fifth bass, a light groove.
static XmPattern VerseA(int chunk) {
    PatternBuilder b = NewPattern();
    Melody(b, chunk, false);
    StabChords(b, kChords[chunk], 34);
    BassLine(b, kChords[chunk], false);
    Drums(b, false, chunk == 3);
    EndPattern(b);
    return b.pattern;
}

// The verse, full: vibrato and portamento on the lead, held arpeggio chords,
// a walking bass and the full groove.
static XmPattern VerseB(int chunk) {
    PatternBuilder b = NewPattern();
    Melody(b, chunk, true);
    HeldChords(b, kChords[chunk], 26);
    BassLine(b, kChords[chunk], true);
    Drums(b, true, chunk == 3);
    EndPattern(b);
    return b.pattern;
}

// Bridge, part one: the first line an octave up on the chime over A minor
// (its bar played twice by a pattern loop) and F, the organ swelling.
static XmPattern BridgeA() {
    PatternBuilder b = NewPattern();
    const std::vector<MelodyNote> line = {
        {0, "A-5", 5}, {5, "G-5", 5}, {10, "C-6", 5}, {15, "B-5", 10}, {25, "A-5", 5}};
    for (const MelodyNote& m : line) {
        Put(b, m.row, 0, Note(m.note), kChime, Volume(44));
        Put(b, m.row + 2, 0, Note(m.note), kChime, Volume(16));  // echo
        if (m.length >= 10) Effect(b, m.row + 3, 0, kVibrato, 0x58);
    }
    const std::vector<Chord> chords = {{0, "A-3", 0x37, "A-1", "E-2"}, {15, "F-3", 0x47, "F-1", "C-2"}};
    HeldChords(b, chords, 20);
    for (int row = 1; row < 14; ++row) Cell(b, row, 1).volumeColumn = 0x71;  // swell
    Put(b, 0, 2, Note("A-1"), kBass, Volume(52));
    Put(b, 15, 2, Note("F-1"), kBass, Volume(52));
    for (int row = 16; row < 20; ++row) Effect(b, row, 2, kVolumeSlide, 0x02);
    Put(b, 0, 3, Note("C-4"), kKick, Volume(56));
    Effect(b, 0, 3, kExtended, 0x60);  // loop start
    Put(b, 10, 3, Note("D-4"), kHat, Volume(24));
    Put(b, 14, 3, Note("C-4"), kSnare, Volume(20));
    Effect(b, 14, 3, kExtended, 0x61);  // play the first bar once more
    Put(b, 15, 3, Note("C-4"), kKick, Volume(56));
    Put(b, 25, 3, Note("D-4"), kHat, Volume(24));
    EndPattern(b);
    return b.pattern;
}

// Bridge, part two: a build-up on G with a rising lead, a tone-portamento
// bass, a snare roll and the pick-up back into the verse.
static XmPattern BridgeB() {
    PatternBuilder b = NewPattern();
    HeldChords(b, {{0, "G-3", 0x47, "G-1", "D-2"}, {15, "G-3", 0x4A, "G-1", "D-2"}}, 24);
    for (int row = 1; row < 25; row += 2) Cell(b, row, 1).volumeColumn = 0x71;
    Put(b, 0, 0, Note("D-5"), kLead, Volume(20));
    for (int row = 0; row < 20; ++row) Effect(b, row, 0, row < 10 ? kVolumeSlide : kPortaUp, row < 10 ? 0x20 : 0x04);
    Put(b, 20, 0, kKeyOff, 0);
    Put(b, 25, 0, Note("G-4"), kLead, Volume(44));
    Put(b, 28, 0, Note("G-4"), kLead, Volume(44));
    Put(b, 0, 2, Note("G-1"), kBass, Volume(56));
    Put(b, 10, 2, Note("D-2"), 0);  // no instrument: slide the sounding note there
    Effect(b, 10, 2, kTonePorta, 0x10);
    for (int row = 11; row < 15; ++row) Effect(b, row, 2, kTonePorta, 0);
    Put(b, 15, 2, Note("G-1"), kBass, Volume(56));
    for (int row = 0; row < kPatternRows; row += kBeat) {
        const bool kick = row % kBar == 0;
        Put(b, row, 3, Note("C-4"), kick ? kKick : kSnare, Volume(kick ? 60 : 20 + row));
        if (!kick && row >= 15) Effect(b, row, 3, kExtended, row >= 25 ? 0x91 : 0x92);
    }
    EndPattern(b);
    return b.pattern;
}

// The tag ending: "birth-day to you" once more, slower chords, a long fade.
static XmPattern Ending() {
    PatternBuilder b = NewPattern();
    Put(b, 0, 0, Note("A-4"), kLead, Volume(48));
    Put(b, 5, 0, Note("G-4"), kLead, Volume(48));
    Put(b, 10, 0, Note("C-5"), kLead, Volume(52));
    for (int row = 12; row < 26; ++row) Effect(b, row, 0, row < 18 ? kVibrato : 0x6, row < 18 ? 0x46 : 0x02);
    Put(b, 26, 0, kKeyOff, 0);
    HeldChords(b, {{0, "F-3", 0x47, "F-1", "C-2"}, {5, "G-3", 0x4A, "G-1", "D-2"}, {10, "C-4", 0x47, "C-2", "G-2"}},
               30);
    for (int row = 16; row < 29; ++row) Cell(b, row, 1).volumeColumn = 0x62;  // fade
    Put(b, 0, 2, Note("F-1"), kBass, Volume(56));
    Put(b, 5, 2, Note("G-1"), kBass, Volume(56));
    Put(b, 10, 2, Note("C-2"), kBass, Volume(60));
    for (int row = 18; row < 28; ++row) Effect(b, row, 2, kVolumeSlide, 0x04);
    Put(b, 0, 3, Note("C-4"), kKick, Volume(60));
    Put(b, 5, 3, Note("C-4"), kSnare, Volume(40));
    Put(b, 8, 3, Note("C-4"), kSnare, Volume(44));
    Effect(b, 8, 3, kExtended, 0x91);
    Put(b, 10, 3, Note("C-4"), kKick, Volume(64));
    Put(b, 11, 3, Note("C-4"), kSnare, Volume(50));
    Effect(b, 11, 3, kExtended, 0xC3);  // cut the snare short
    EndPattern(b);
    return b.pattern;
}

std::vector<uint8_t> DefaultTune() {
    XmModule module;
    module.name = "Happy Birthday Z & G";
    module.tracker = "wobix make-greeting";
    module.channelCount = kChannels;
    module.flags = 1;  // linear frequency table
    module.speed = 4;
    module.bpm = 125;
    module.patterns = {IntroA(),  IntroB(),  VerseA(0), VerseA(1), VerseA(2), VerseA(3), VerseB(0),
                       VerseB(1), VerseB(2), VerseB(3), BridgeA(), BridgeB(), Ending()};
    // Intro, plain verse, full verse, bridge, plain verse, full verse, a
    // doubled build-up, the tag ending; then back to the intro.
    module.orders = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12};
    module.restartPosition = 0;
    module.instruments = Instruments();
    return WriteXm(module);
}
