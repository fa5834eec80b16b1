// The occasions' tunes: seven old melodies (docs/occasions.md says where each
// comes from), written here note by note with their chords and arranged by
// composing.cpp; the birthday's is the built-in tune (birthday_tune.cpp).
// Lengths are in units: an eighth, or a sixteenth where the piece needs one.
#include <initializer_list>
#include <vector>

#include "greeting/occasions/composing.h"
#include "greeting/occasions/occasions.h"

// Helpers ---------------------------------------------------------------------------
// Appends the notes or chords to a part, one by one (a range insert of an
// initializer list is what the Windows compiler mistakes for an overflow).
template <typename Item>
static void Then(std::vector<Item>* part, std::initializer_list<Item> items) {
    // Room for the whole batch is reserved first, so the pushes below cause no further
    // reallocation. Iterators into the part taken before the call may no longer be valid.
    part->reserve(part->size() + items.size());
    for (const Item& item : items) part->push_back(item);
}

// "Jingle Bells" (J. L. Pierpont, 1857), its chorus, in C: 4/4, eighths.
static Arrangement JingleBells() {
    Arrangement a;
    // The same title text is the last field of this occasion's row in kOccasions (occasions.cpp),
    // and so it is for the six tunes below. Change both together.
    a.title = "Jingle Bells";
    // A beat is 2 units of 2 rows, so 4 rows, and a bar is 8 units, so 16 rows. With no pick-up
    // the first note opens the first bar.
    a.speed = 6, a.bpm = 128, a.rowsPerUnit = 2, a.unitsPerBar = 8, a.unitsPerBeat = 2, a.pickupUnits = 0;
    // Four bars: 2+2+4, 2+2+4, 2+2+3+1 and one note of 8. Both halves of the chorus open with
    // them.
    const std::vector<TuneNote> jingle = {{"E-5", 2}, {"E-5", 2}, {"E-5", 4}, {"E-5", 2}, {"E-5", 2}, {"E-5", 4},
                                          {"E-5", 2}, {"G-5", 2}, {"C-5", 3}, {"D-5", 1}, {"E-5", 8}};
    // Two bars: 2+2+3+1, then 2+2+2+1+1.
    const std::vector<TuneNote> fun = {{"F-5", 2}, {"F-5", 2}, {"F-5", 3}, {"F-5", 1}, {"F-5", 2},
                                       {"E-5", 2}, {"E-5", 2}, {"E-5", 1}, {"E-5", 1}};
    a.melody = jingle;
    a.melody.insert(a.melody.end(), fun.begin(), fun.end());
    // The first half's ending, two bars that stop on G-5 over the sevenths and so leave the phrase
    // open.
    Then(&a.melody, {{"E-5", 2}, {"D-5", 2}, {"D-5", 2}, {"E-5", 2}, {"D-5", 4}, {"G-5", 4}});
    a.melody.insert(a.melody.end(), jingle.begin(), jingle.end());
    a.melody.insert(a.melody.end(), fun.begin(), fun.end());
    // The second ending has the same 16 units but comes to rest on C-5 for a whole bar. Each half
    // is 32+16+16 = 64 units, the tune 128, and the chords must add up to 128 too.
    Then(&a.melody, {{"G-5", 2}, {"G-5", 2}, {"F-5", 2}, {"D-5", 2}, {"C-5", 8}});
    // Six bars: 32 units under the jingle notes, then one bar of F and one of C under the next
    // two. The last two bars differ between the halves and are added separately.
    const std::vector<TuneChord> half = {{"C-3", kMajor, 32}, {"F-3", kMajor, 8}, {"C-3", kMajor, 8}};
    a.chords = half;
    Then(&a.chords, {{"D-3", kSeventh, 8}, {"G-2", kSeventh, 8}});
    a.chords.insert(a.chords.end(), half.begin(), half.end());
    Then(&a.chords, {{"G-2", kSeventh, 8}, {"C-3", kMajor, 8}});
    // Two bars ending on the chord of the key's fifth step, which leads into the tune's first
    // chord. The other introductions here are built the same way.
    a.introChords = {{"C-3", kMajor, 8}, {"G-2", kSeventh, 8}};
    // Four steps of 2 units fill one bar of 8. In each arrangement here the number of steps times
    // figureUnits equals unitsPerBar; keep that when changing either.
    a.figure = {0, 2, 3, 2};
    a.figureUnits = 2;
    a.lead = kLeadBrass, a.groove = kGrooveSleighBells, a.leadVolume = 50;
    return a;
}

// "Auld Lang Syne" (traditional Scottish), the verse and the chorus, in G: 4/4, eighths.
static Arrangement AuldLangSyne() {
    Arrangement a;
    a.title = "Auld Lang Syne";
    // The pick-up is one beat, the 2 units sung before the first full bar.
    a.speed = 6, a.bpm = 84, a.rowsPerUnit = 2, a.unitsPerBar = 8, a.unitsPerBeat = 2, a.pickupUnits = 2;
    // After the pick-up each row is one bar of 8 units, such as 3+1+2+2. Where a phrase ends, the
    // bar's last 2 units already start the next one, as in 6+2. The sum is 2 + 16 * 8 = 130.
    a.melody = {
        {"D-4", 2},                                      // Should
        {"G-4", 3}, {"G-4", 1}, {"G-4", 2}, {"B-4", 2},  // auld acquaintance
        {"A-4", 3}, {"G-4", 1}, {"A-4", 2}, {"B-4", 2},  // be forgot, and
        {"G-4", 3}, {"G-4", 1}, {"B-4", 2}, {"D-5", 2},  // never brought to
        {"E-5", 6}, {"E-5", 2},                          // mind? Should
        {"D-5", 3}, {"B-4", 1}, {"B-4", 2}, {"G-4", 2},  // auld acquaintance
        {"A-4", 3}, {"G-4", 1}, {"A-4", 2}, {"B-4", 2},  // be forgot, and
        {"G-4", 3}, {"E-4", 1}, {"E-4", 2}, {"D-4", 2},  // days of auld lang
        {"G-4", 6}, {"E-5", 2},                          // syne? For
        {"D-5", 3}, {"B-4", 1}, {"B-4", 2}, {"G-4", 2},  // auld lang syne, my
        {"A-4", 3}, {"G-4", 1}, {"A-4", 2}, {"E-5", 2},  // dear, for auld
        {"D-5", 3}, {"B-4", 1}, {"B-4", 2}, {"D-5", 2},  // lang syne, we'll
        {"E-5", 6}, {"G-5", 2},                          // take a
        {"D-5", 3}, {"B-4", 1}, {"B-4", 2}, {"G-4", 2},  // cup o' kindness
        {"A-4", 3}, {"G-4", 1}, {"A-4", 2}, {"B-4", 2},  // yet, for
        {"G-4", 3}, {"E-4", 1}, {"E-4", 2}, {"D-4", 2},  // auld lang
        {"G-4", 8},                                      // syne
    };
    // Eight bars, the seventh split 4+4. Used twice they give 128 units, 2 fewer than the melody,
    // because chords are counted from the first full bar and not from the pick-up.
    const std::vector<TuneChord> eight = {{"G-2", kMajor, 8}, {"D-3", kSeventh, 8}, {"G-2", kMajor, 8},
                                          {"C-3", kMajor, 8}, {"G-2", kMajor, 8},   {"D-3", kSeventh, 8},
                                          {"C-3", kMajor, 4}, {"D-3", kSeventh, 4}, {"G-2", kMajor, 8}};
    a.chords = eight;
    a.chords.insert(a.chords.end(), eight.begin(), eight.end());
    a.introChords = {{"C-3", kMajor, 8}, {"D-3", kSeventh, 8}};
    a.figure = {0, 2, 3, 4, 3, 2, 3, 2};
    a.figureUnits = 1;
    a.lead = kLeadReed, a.groove = kGrooveSoft, a.leadVolume = 52;
    return a;
}

// The Bridal Chorus from Wagner's "Lohengrin" (1850), "Here comes the
// bride", in C: 4/4, sixteenths.
static Arrangement BridalChorus() {
    Arrangement a;
    a.title = "Bridal Chorus (Lohengrin)";
    // The unit is a sixteenth here, so that the dotted rhythm can be written as 3+1. With 4 units
    // of 1 row a beat still has 4 rows; the pick-up is one beat.
    a.speed = 6, a.bpm = 72, a.rowsPerUnit = 1, a.unitsPerBar = 16, a.unitsPerBeat = 4, a.pickupUnits = 4;
    // From the fourth bar on the rows no longer match the bars, so count units when editing: that
    // bar, 3+1+4+4+4, runs over two rows. The sum is 4 + 8 * 16 = 132.
    a.melody = {
        {"G-4", 4},                                      // Here
        {"C-5", 3}, {"C-5", 1}, {"C-5", 8}, {"G-4", 4},  // comes the bride, all
        {"D-5", 3}, {"B-4", 1}, {"C-5", 8}, {"G-4", 4},  // dressed in white,
        {"C-5", 3}, {"F-5", 1}, {"F-5", 8}, {"E-5", 3}, {"D-5", 1}, {"C-5", 3}, {"B-4", 1}, {"C-5", 4},
        {"D-5", 4}, {"G-4", 4}, {"C-5", 3}, {"C-5", 1}, {"C-5", 8}, {"G-4", 4}, {"D-5", 3}, {"B-4", 1},
        {"C-5", 8}, {"G-4", 4}, {"C-5", 3}, {"F-5", 1}, {"E-5", 4}, {"D-5", 4}, {"B-4", 4}, {"C-5", 16},
    };
    // Eight bars, 128 units without the pick-up. The pairs of 8 change the chord in mid-bar.
    a.chords = {{"C-3", kMajor, 16},  {"G-2", kSeventh, 8}, {"C-3", kMajor, 8},   {"F-3", kMajor, 8},
                {"G-2", kMajor, 8},   {"C-3", kMajor, 8},   {"G-2", kSeventh, 8}, {"C-3", kMajor, 16},
                {"G-2", kSeventh, 8}, {"C-3", kMajor, 8},   {"F-3", kMajor, 8},   {"G-2", kSeventh, 8},
                {"C-3", kMajor, 16}};
    a.introChords = {{"C-3", kMajor, 16}, {"G-2", kSeventh, 16}};
    // Sixteen steps of one sixteenth fill the bar. Every second step is -1, so the chord tones
    // fall an eighth apart.
    a.figure = {0, -1, 2, -1, 3, -1, 4, -1, 3, -1, 2, -1, 3, -1, 2, -1};
    a.figureUnits = 1;
    a.lead = kLeadBrass, a.groove = kGrooveTimpani, a.leadVolume = 50;
    return a;
}

// Brahms' Lullaby ("Wiegenlied", op. 49 no. 4, 1868), in C: 3/4, eighths.
static Arrangement Lullaby() {
    Arrangement a;
    a.title = "Brahms' Lullaby";
    // Three beats of 2 units make the bar of 6. The pick-up is one beat, split into two notes of
    // 1.
    a.speed = 6, a.bpm = 66, a.rowsPerUnit = 2, a.unitsPerBar = 6, a.unitsPerBeat = 2, a.pickupUnits = 2;
    // 2 units of pick-up and sixteen bars of 6 make 98. The rows of the second half run across bar
    // lines, so check a changed length against the sum.
    a.melody = {
        {"E-4", 1}, {"E-4", 1},                          // Lul-la-
        {"G-4", 4}, {"E-4", 1}, {"E-4", 1},              // by, and good
        {"G-4", 4}, {"E-4", 1}, {"G-4", 1},              // night, with
        {"C-5", 2}, {"B-4", 3}, {"A-4", 1},              // roses be-
        {"A-4", 2}, {"G-4", 2}, {"D-4", 1}, {"E-4", 1},  // dight, with lil-
        {"F-4", 2}, {"D-4", 2}, {"D-4", 1}, {"E-4", 1}, {"F-4", 4}, {"D-4", 1}, {"F-4", 1}, {"B-4", 1},
        {"A-4", 1}, {"G-4", 2}, {"B-4", 2}, {"C-5", 4}, {"C-4", 1}, {"C-4", 1},  // bed. Lay thee
        {"C-5", 4}, {"A-4", 1}, {"F-4", 1}, {"G-4", 4}, {"E-4", 1}, {"C-4", 1}, {"F-4", 2}, {"G-4", 2},
        {"A-4", 2}, {"G-4", 4}, {"C-4", 1}, {"C-4", 1}, {"C-5", 4}, {"A-4", 1}, {"F-4", 1}, {"G-4", 4},
        {"E-4", 1}, {"C-4", 1}, {"F-4", 2}, {"E-4", 2}, {"D-4", 2}, {"C-4", 6},
    };
    // One entry may span several bars: 12 is two bars of C and 30 is five bars of the seventh on
    // G. Together they make 96 units, the sixteen bars after the pick-up.
    a.chords = {{"C-3", kMajor, 12}, {"G-2", kSeventh, 30}, {"C-3", kMajor, 6}, {"F-3", kMajor, 6},
                {"C-3", kMajor, 6},  {"F-3", kMajor, 6},    {"C-3", kMajor, 6}, {"F-3", kMajor, 6},
                {"C-3", kMajor, 6},  {"G-2", kSeventh, 6},  {"C-3", kMajor, 6}};
    a.introChords = {{"C-3", kMajor, 6}, {"G-2", kSeventh, 6}};
    a.figure = {0, 2, 3, 4, 3, 2};
    a.figureUnits = 1;
    a.lead = kLeadMusicBox, a.groove = kGrooveNone, a.leadVolume = 56;
    return a;
}

// "Ode to Joy" from Beethoven's ninth symphony (1824), in C: 4/4, eighths.
static Arrangement OdeToJoy() {
    Arrangement a;
    a.title = "Ode to Joy";
    a.speed = 6, a.bpm = 120, a.rowsPerUnit = 2, a.unitsPerBar = 8, a.unitsPerBeat = 2, a.pickupUnits = 0;
    // Twelve notes of 2 units, three bars. Three of the tune's four phrases start with them, and
    // each gets its own fourth bar.
    const std::vector<TuneNote> opening = {{"E-5", 2}, {"E-5", 2}, {"F-5", 2}, {"G-5", 2}, {"G-5", 2}, {"F-5", 2},
                                           {"E-5", 2}, {"D-5", 2}, {"C-5", 2}, {"C-5", 2}, {"D-5", 2}, {"E-5", 2}};
    a.melody = opening;
    // The first phrase stops on D-5 and stays open; the second and the last use the same rhythm,
    // 3+1+4, to close on C-5.
    Then(&a.melody, {{"E-5", 3}, {"D-5", 1}, {"D-5", 4}});
    a.melody.insert(a.melody.end(), opening.begin(), opening.end());
    Then(&a.melody, {{"D-5", 3}, {"C-5", 1}, {"C-5", 4}});
    // The contrasting third phrase, four bars of 8 units; the 1+1 pairs each take the place of one
    // note of 2.
    Then(&a.melody, {{"D-5", 2},
                                     {"D-5", 2},
                                     {"E-5", 2},
                                     {"C-5", 2},
                                     {"D-5", 2},
                                     {"E-5", 1},
                                     {"F-5", 1},
                                     {"E-5", 2},
                                     {"C-5", 2},
                                     {"D-5", 2},
                                     {"E-5", 1},
                                     {"F-5", 1},
                                     {"E-5", 2},
                                     {"D-5", 2},
                                     {"C-5", 2},
                                     {"D-5", 2},
                                     {"G-4", 4}});
    a.melody.insert(a.melody.end(), opening.begin(), opening.end());
    Then(&a.melody, {{"D-5", 3}, {"C-5", 1}, {"C-5", 4}});
    const std::vector<TuneChord> phrase = {{"C-3", kMajor, 8}, {"G-2", kMajor, 8}, {"C-3", kMajor, 8}};
    a.chords = phrase;
    Then(&a.chords, {{"G-2", kMajor, 8}});
    a.chords.insert(a.chords.end(), phrase.begin(), phrase.end());
    // The closing bar is split 4+4 so that the C chord arrives together with the held C-5, which
    // starts 3+1 = 4 units into the bar.
    Then(&a.chords, {{"G-2", kSeventh, 4}, {"C-3", kMajor, 4}});
    Then(&a.chords, {{"G-2", kMajor, 4},
                                     {"C-3", kMajor, 4},
                                     {"G-2", kMajor, 4},
                                     {"C-3", kMajor, 4},
                                     {"G-2", kMajor, 8},
                                     {"C-3", kMajor, 4},
                                     {"D-3", kSeventh, 4}});
    a.chords.insert(a.chords.end(), phrase.begin(), phrase.end());
    Then(&a.chords, {{"G-2", kSeventh, 4}, {"C-3", kMajor, 4}});
    a.introChords = {{"C-3", kMajor, 8}, {"G-2", kSeventh, 8}};
    a.figure = {0, 2, 3, 2};
    a.figureUnits = 2;
    a.lead = kLeadBrass, a.groove = kGrooveMarch, a.leadVolume = 50;
    return a;
}

// Beethoven's "Für Elise" (published 1867), its opening, in A minor: 3/8,
// sixteenths; the left hand's broken chords fill the right hand's rests.
static Arrangement FurElise() {
    Arrangement a;
    a.title = "Fur Elise";
    // A beat is 2 units of 1 row, so 2 rows where the other tunes have 4. Three beats make the bar
    // of 6 units.
    a.speed = 6, a.bpm = 92, a.rowsPerUnit = 1, a.unitsPerBar = 6, a.unitsPerBeat = 2, a.pickupUnits = 2;
    const std::vector<TuneNote> turn = {{"E-5", 1}, {"D#5", 1}, {"E-5", 1}, {"B-4", 1}, {"D-5", 1}, {"C-5", 1}};
    // Two bars of 2+1+1+1+1. The right hand holds or rests for the first 3 units and moves in the
    // last 3, which is the gap the accompaniment figure fills.
    const std::vector<TuneNote> answer = {{"A-4", 2}, {"", 1}, {"C-4", 1}, {"E-4", 1}, {"A-4", 1},
                                          {"B-4", 2}, {"", 1}, {"E-4", 1}, {"G#4", 1}, {"B-4", 1}};
    // The section is the pick-up and seven bars, 2 + 7 * 6 = 44 units. Its eighth bar is left out
    // because each of the three uses ends differently.
    std::vector<TuneNote> section = {{"E-5", 1}, {"D#5", 1}};  // the pick-up
    section.insert(section.end(), turn.begin(), turn.end());
    section.insert(section.end(), answer.begin(), answer.end());
    Then(&section, {{"C-5", 2}, {"", 1}, {"E-4", 1}, {"E-5", 1}, {"D#5", 1}});
    section.insert(section.end(), turn.begin(), turn.end());
    // The first five entries are exactly the first bar of the answer; the second bar is replaced
    // below. An entry added to or taken from that bar moves this cut, and the 5 must follow.
    section.insert(section.end(), answer.begin(), answer.begin() + 5);
    Then(&section, {{"B-4", 2}, {"", 1}, {"E-4", 1}, {"C-5", 1}, {"B-4", 1}});
    // Twice, the second time on into the middle part, then the opening again.
    a.melody = section;
    // The eighth bar, 4+1+1: its last two notes are the pick-up of the repeat.
    Then(&a.melody, {{"A-4", 4}, {"E-5", 1}, {"D#5", 1}});
    // The + 2 skips the section's own two pick-up notes, which the bar before has just played.
    // Without it they would sound twice and the rest would come 2 units late against the chords.
    a.melody.insert(a.melody.end(), section.begin() + 2, section.end());
    Then(&a.melody, {{"A-4", 2}, {"", 1}, {"B-4", 1}, {"C-5", 1}, {"D-5", 1}});
    // Four bars of 6 units; the last two notes are again the pick-up, which is why the return
    // below also starts at + 2.
    Then(&a.melody, {{"E-5", 3},
                                     {"G-4", 1},
                                     {"F-5", 1},
                                     {"E-5", 1},
                                     {"D-5", 3},
                                     {"F-4", 1},
                                     {"E-5", 1},
                                     {"D-5", 1},
                                     {"C-5", 3},
                                     {"E-4", 1},
                                     {"D-5", 1},
                                     {"C-5", 1},
                                     {"B-4", 2},
                                     {"", 1},
                                     {"E-4", 1},
                                     {"E-5", 1},
                                     {"D#5", 1}});
    a.melody.insert(a.melody.end(), section.begin() + 2, section.end());
    // Nothing follows, so the last bar is one full note with no pick-up in it.
    Then(&a.melody, {{"A-4", 6}});
    // Eight bars, one chord each. Bars one and five have kNoChord because the turn is played there
    // unaccompanied.
    const std::vector<TuneChord> opening = {{"", kNoChord, 6},  {"A-2", kMinor, 6}, {"E-2", kMajor, 6},
                                            {"A-2", kMinor, 6}, {"", kNoChord, 6},  {"A-2", kMinor, 6},
                                            {"E-2", kMajor, 6}, {"A-2", kMinor, 6}};
    a.chords = opening;
    a.chords.insert(a.chords.end(), opening.begin(), opening.end());
    // One chord for each bar of the middle part. The whole is 48+48+24+48 = 168 units, which with
    // the pick-up of 2 matches the melody's 170.
    Then(&a.chords, {{"C-3", kMajor, 6}, {"G-2", kMajor, 6}, {"A-2", kMinor, 6}, {"E-2", kMajor, 6}});
    a.chords.insert(a.chords.end(), opening.begin(), opening.end());
    a.introChords = {{"A-2", kMinor, 6}, {"E-2", kMajor, 6}};
    // Three chord tones in the first half of the bar, then -1 while the right hand has the moving
    // notes.
    a.figure = {0, 2, 3, -1, -1, -1};
    a.figureUnits = 1;
    a.lead = kLeadPiano, a.groove = kGrooveNone, a.leadVolume = 56;
    return a;
}

// "Thank You", a melody of our own (wobix, 2027), in C: 4/4, eighths.
static Arrangement ThankYou() {
    Arrangement a;
    a.title = "Thank You (wobix)";
    a.speed = 6, a.bpm = 96, a.rowsPerUnit = 2, a.unitsPerBar = 8, a.unitsPerBeat = 2, a.pickupUnits = 0;
    // Sixteen bars of 8 units, 128 in all, in two halves that both close with D-5 for 3, B-4 for 1
    // and C-5 for 8. The rows do not all end on bar lines.
    a.melody = {
        {"G-4", 2}, {"C-5", 2}, {"E-5", 2}, {"D-5", 2}, {"C-5", 4}, {"G-4", 4}, {"A-4", 2}, {"C-5", 2},
        {"F-5", 2}, {"E-5", 2}, {"D-5", 6}, {"G-4", 2}, {"E-5", 2}, {"E-5", 2}, {"D-5", 2}, {"C-5", 2},
        {"A-4", 4}, {"C-5", 2}, {"A-4", 2}, {"G-4", 2}, {"C-5", 2}, {"D-5", 3}, {"B-4", 1}, {"C-5", 8},
        {"E-5", 2}, {"G-5", 2}, {"G-5", 2}, {"F-5", 2}, {"E-5", 4}, {"C-5", 4}, {"F-5", 2}, {"A-5", 2},
        {"G-5", 2}, {"F-5", 2}, {"E-5", 6}, {"C-5", 2}, {"D-5", 2}, {"E-5", 2}, {"F-5", 2}, {"D-5", 2},
        {"C-5", 2}, {"A-4", 2}, {"G-4", 4}, {"A-4", 2}, {"C-5", 2}, {"D-5", 3}, {"B-4", 1}, {"C-5", 8},
    };
    // The first chord covers two bars. Bars fourteen and fifteen change chord halfway, 4+4, to
    // follow the melody: F under C-5 and A-4, then C under the G-4.
    a.chords = {{"C-3", kMajor, 16},  {"F-3", kMajor, 8},   {"G-2", kMajor, 8}, {"A-2", kMinor, 8}, {"F-3", kMajor, 8},
                {"G-2", kSeventh, 8}, {"C-3", kMajor, 8},   {"C-3", kMajor, 8}, {"A-2", kMinor, 8}, {"F-3", kMajor, 8},
                {"C-3", kMajor, 8},   {"G-2", kSeventh, 8}, {"F-3", kMajor, 4}, {"C-3", kMajor, 4}, {"F-3", kMajor, 4},
                {"G-2", kSeventh, 4}, {"C-3", kMajor, 8}};
    a.introChords = {{"F-3", kMajor, 8}, {"G-2", kSeventh, 8}};
    a.figure = {0, 2, 4, 2, 3, 2, 4, 2};
    a.figureUnits = 1;
    a.lead = kLeadFlute, a.groove = kGrooveSoft, a.leadVolume = 52;
    return a;
}

// Builds the arrangement anew on each call and hands it to ArrangeTune; nothing is kept between
// calls.
std::vector<uint8_t> OccasionTune(int occasion) {
    switch (occasion) {
        case kOccasionChristmas:
            return ArrangeTune(JingleBells());
        case kOccasionNewYear:
            return ArrangeTune(AuldLangSyne());
        case kOccasionWedding:
            return ArrangeTune(BridalChorus());
        case kOccasionNewBaby:
            return ArrangeTune(Lullaby());
        case kOccasionCongratulations:
            return ArrangeTune(OdeToJoy());
        case kOccasionLove:
            return ArrangeTune(FurElise());
        case kOccasionThankYou:
            return ArrangeTune(ThankYou());
        default:
            // The birthday comes here, and so does a number outside the known occasions, so the
            // caller gets a tune either way.
            return DefaultTune();
    }
}
