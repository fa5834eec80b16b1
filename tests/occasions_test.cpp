// The occasions library: every occasion has pictures of its own, a tune that
// loads, plays 40 to 120 seconds, is loud without clipping and carries the
// melody it names in its lead channel, words in every language with and
// without the name, and the names, codes and C surface the tools and the
// maker's page call.
#include "greeting/occasions/occasions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "greeting/greeting_data.h"   // the resource ids
#include "greeting/greeting_rules.h"  // the slots, the pictures' sizes
#include "mixer/mixer.h"              // CloseOutput
#include "songrender/songrender.h"    // LoadSongFromMemory, the pull render

namespace {

// The mean difference of two pictures of the same size, per channel (0..255).
double MeanDifference(const Picture& a, const Picture& b) {
    // Both sums run over a's length, so b has to hold at least as many values. An empty picture
    // gives 0 / 0, a NaN, which fails the "greater than" checks that use this result.
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::fabs(a.rgb[i] - b.rgb[i]);
    return sum / double(a.rgb.size());
}

// Far above the noise of a picture drawn again with a small change.
const double kDifferent = 12;

TEST(OccasionPictures, EveryBackgroundDiffersFromEveryOther) {
    std::vector<Picture> backgrounds;
    for (int occasion = 0; occasion < kOccasionCount; ++occasion) backgrounds.push_back(OccasionBackground(occasion));
    for (int a = 0; a < kOccasionCount; ++a) {
        ASSERT_EQ(backgrounds[size_t(a)].width, kBackgroundWidth);
        ASSERT_EQ(backgrounds[size_t(a)].height, kBackgroundHeight);
        // Starting at a + 1 takes each pair once and keeps a picture from being compared with
        // itself, where the difference would be 0 and fail.
        for (int b = a + 1; b < kOccasionCount; ++b)
            EXPECT_GT(MeanDifference(backgrounds[size_t(a)], backgrounds[size_t(b)]), kDifferent)
                << AboutOccasion(a).name << " and " << AboutOccasion(b).name;
    }
}

// Averages the three channels of the last kStripHeight rows at full width. The mean has to stay
// below 30 on the 0 to 255 scale, so a few bright spots are allowed as long as the band as a whole
// is dark.
TEST(OccasionPictures, EveryBackgroundIsDarkWhereTheLetteringScrolls) {
    for (int occasion = 0; occasion < kOccasionCount; ++occasion) {
        const Picture picture = OccasionBackground(occasion);
        double sum = 0;
        // Pixels lie row after row with three values each, so a channel's place is (row * width +
        // column) * 3 + c.
        for (int row = int(kBackgroundHeight) - int(kStripHeight); row < kBackgroundHeight; ++row)
            for (int column = 0; column < kBackgroundWidth; ++column)
                for (int c = 0; c < 3; ++c) sum += picture.rgb[(size_t(row) * kBackgroundWidth + column) * 3 + c];
        EXPECT_LT(sum / (double(kStripHeight) * double(kBackgroundWidth) * 3), 30) << AboutOccasion(occasion).name;
    }
}

TEST(OccasionPictures, EveryPhotoOfEveryOccasionIsAPictureOfItsOwn) {
    struct Named {
        std::string name;
        Picture photo;
    };
    // One flat list across occasions, so a photo is compared with those of other occasions as well
    // as with the other slots of its own. The name kept with it tells a failure's two photos
    // apart, with slots counted from 1.
    std::vector<Named> photos;
    for (int occasion = 0; occasion < kOccasionCount; ++occasion)
        for (int slot = 0; slot < kPhotoCount; ++slot)
            photos.push_back({std::string(AboutOccasion(occasion).name) + " photo " + std::to_string(slot + 1),
                              OccasionPhoto(occasion, slot)});
    for (size_t a = 0; a < photos.size(); ++a) {
        ASSERT_EQ(photos[a].photo.width, kPhotoSize);
        ASSERT_EQ(photos[a].photo.height, kPhotoSize);
        for (size_t b = a + 1; b < photos.size(); ++b)
            EXPECT_GT(MeanDifference(photos[a].photo, photos[b].photo), kDifferent)
                << photos[a].name << " and " << photos[b].name;
    }
}

// Compares for exact equality, unlike the tests above: the birthday must match the defaults value
// for value, so a change to one side only, however small, fails here.
TEST(OccasionPictures, TheBirthdayIsTheBuiltInGreetingsPictures) {
    EXPECT_EQ(OccasionBackground(kOccasionBirthday).rgb, DefaultBackground().rgb);
    for (int slot = 0; slot < kPhotoCount; ++slot)
        EXPECT_EQ(OccasionPhoto(kOccasionBirthday, slot).rgb, DefaultPhoto(slot).rgb) << slot;
    EXPECT_EQ(OccasionTune(kOccasionBirthday), DefaultTune());
}

// ---- the tunes

// A tune loaded by the demo's own loader, freed with the test.
class OccasionTunes : public testing::Test {
protected:
    // A member rather than a local of Load, so the module's bytes are still there while the test
    // uses the song. The next Load replaces them.
    std::vector<uint8_t> bytes;
    Song* song = nullptr;
    Player* player = DefaultPlayer();
    // Overwrites song without releasing the one before, so a test that loads in a loop has to
    // release it first. The result may be null, which callers check with ASSERT_NE. The check on
    // the warning is an EXPECT because gtest's ASSERT macros return without a value and can't be
    // used in a function that returns one.
    Song* Load(int occasion) {
        bytes = OccasionTune(occasion);
        LoadReport report = {};
        song = LoadSongFromMemory(player, bytes.data(), int64_t(bytes.size()), &report);
        EXPECT_EQ(report.warning, std::string()) << "the whole module is there";
        return song;
    }
    // Runs even when an ASSERT has left the test early, and then frees the song that was still
    // loaded. The tests set song to null after releasing it themselves, so it isn't released
    // twice.
    void TearDown() override {
        if (song) ReleaseLoadedSong(player, song);
        CloseOutput(player->mixer);
    }
};

// Running totals over a whole render: frames gives the length, peak the largest absolute sample,
// and squares the sum from which the root mean square is taken.
struct Level {
    int64_t frames = 0;
    int peak = 0;
    double squares = 0;
};

// Receives the rendered sound in blocks and adds each to the Level passed as context. A frame is
// two samples, left and right, hence frameCount * 2 values but only frameCount added to the
// length.
bool Measure(void* context, const int16_t* frames, int64_t frameCount) {
    Level* level = static_cast<Level*>(context);
    for (int64_t i = 0; i < frameCount * 2; ++i) {
        // Widened to int before the sign is turned: -32768 becomes 32768, which an int16_t can't
        // hold. The peak can therefore be one above 32767.
        const int value = frames[i];
        level->peak = std::max(level->peak, value < 0 ? -value : value);
        level->squares += double(value) * double(value);
    }
    level->frames += frameCount;
    return true;
}

TEST_F(OccasionTunes, EachPlaysFortyToAHundredAndTwentySecondsLoudWithoutClipping) {
    const int32_t rate = 44100;
    for (int occasion = 0; occasion < kOccasionCount; ++occasion) {
        SCOPED_TRACE(AboutOccasion(occasion).name);
        ASSERT_NE(Load(occasion), nullptr);
        EXPECT_GE(song->channelCount, 4);
        EXPECT_LE(song->channelCount, 8);
        EXPECT_EQ(song->restartPosition, 0) << "the order list starts over from the top";
        // 600 * 44100 is 26,460,000 frames, ten minutes of sound and five times the longest length
        // accepted below.
        ASSERT_TRUE(StartPull(player, song, rate, int64_t(600) * rate, 0, SongStart{-1, 0, 0}, SongSpan{0, 0, 0}));
        // Made anew for each tune, so the length, peak and squares of one don't run into the next.
        // RenderSong fills it through Measure, and the checks read it once the call has returned.
        Level level;
        RenderSong(player, SongOutput{&level, Measure, nullptr});
        // At 44100 frames a second, 40 seconds are 1,764,000 frames and 120 seconds are 5,292,000.
        const double seconds = double(level.frames) / rate;
        EXPECT_GE(seconds, 40);
        EXPECT_LE(seconds, 120);
        // One sample at 32767 or -32768 is enough to fail, since the peak must stay below full
        // scale.
        EXPECT_LT(level.peak, 32767) << "at full scale: it clips";
        // Decibels below full scale: -12 is about a quarter of it, so a peak of 8231 passes and
        // 8230 fails. A silent tune has peak 0, whose logarithm is minus infinity, and fails as
        // well.
        EXPECT_GT(20 * std::log10(level.peak / 32768.0), -12) << "too quiet";
        // The root mean square over both channels, hence frames * 2. It catches a tune that is
        // nearly silent but for one loud note, which the peak alone would let through.
        EXPECT_GT(std::sqrt(level.squares / double(level.frames * 2)), 1000) << "mostly silent";
        ReleaseLoadedSong(player, song);
        // Without this, a failed ASSERT in the next round before the new song is stored, or the
        // end of the test, would leave TearDown a song already released.
        song = nullptr;
        CloseOutput(player->mixer);
    }
}

// A melody's opening as written: each note's step from the one before in
// semitones (the first step is from the first note), and each note's length
// up to the next note in units of the piece (an eighth or a sixteenth),
// rests included.
struct Melody {
    const char* name;
    int occasion;
    // Steps rather than pitches, so a tune may be set in any key. C C D C F E, for example, is 0,
    // 2, -2, 5, -1.
    std::vector<int> steps;  // one fewer than lengths
    std::vector<int> lengths;
};

// The lead's notes: every note the lead instrument (1) plays in the first
// channel, in the order the song plays them, with its row from the start.
struct LeadNote {
    int note;
    // Counted through the whole song in playing order, not within a pattern, so the difference of
    // two rows is a note's length even across a pattern's end.
    int row;
};

// Walks the order table as the song would be played, without rendering it, and returns at most the
// wanted number of notes. It returns fewer when the song ends first, so callers check the size.
std::vector<LeadNote> LeadNotes(const Song& song, size_t wanted) {
    std::vector<LeadNote> notes;
    // Both live outside the loops: row keeps counting from pattern to pattern, and instrument
    // holds the last one named, since a cell may give a note without repeating its instrument.
    int row = 0, instrument = 0;
    // The count is looked at only between patterns, so the last pattern walked may add more notes
    // than wanted. The resize at the end cuts them off.
    for (int order = 0; order < song.songLength && notes.size() < wanted; ++order) {
        const Pattern& pattern = song.patterns[song.orderTable[order]];
        for (int r = 0; r < pattern.rowCount; ++r, ++row) {
            // Effect 0xD is the pattern break, and it counts in whichever channel it stands, so
            // the whole row is searched although notes are taken from the first channel only.
            bool broken = false;
            for (int channel = 0; channel < song.channelCount; ++channel)
                broken = broken || pattern.cells[size_t(r) * size_t(song.channelCount) + size_t(channel)].effect == 0xD;
            // Cells are stored row by row, channelCount to a row, so r * channelCount is the first
            // channel's cell.
            const NoteCell& cell = pattern.cells[size_t(r) * size_t(song.channelCount)];
            // Has to come before the note is looked at: a cell that names instrument 1 and holds a
            // note already counts as the lead's.
            if (cell.instrument) instrument = cell.instrument;
            // Values outside 1 to 96 are not pitches. They add no note, so the rows they cover
            // count towards the length of the note before, as do empty cells.
            if (cell.note >= 1 && cell.note <= 96 && instrument == 1) notes.push_back({cell.note, row});
            if (broken) {
                // The break's own row is still played, but leaving the loop skips its ++row. With
                // a break on row 47 of the first pattern, the next pattern starts at 48.
                ++row;
                break;
            }
        }
    }
    if (notes.size() > wanted) notes.resize(wanted);
    return notes;
}

// Goes by the table and not by kOccasionCount: a new occasion's tune is checked here only once its
// melody has an entry.
TEST_F(OccasionTunes, EachLeadPlaysTheOpeningOfItsMelodyAsWritten) {
    const std::vector<Melody> melodies = {
        {"Happy Birthday to You",
         kOccasionBirthday,
         {0, 2, -2, 5, -1, -4, 0, 2, -2, 7, -2},
         {3, 1, 4, 4, 4, 8, 3, 1, 4, 4, 4, 8}},
        {"Jingle Bells, the chorus",
         kOccasionChristmas,
         {0, 0, 0, 0, 0, 0, 3, -7, 2, 2, 1},
         {2, 2, 4, 2, 2, 4, 2, 2, 3, 1, 8, 2}},
        {"Auld Lang Syne",
         kOccasionNewYear,
         {5, 0, 0, 4, -2, -2, 2, 2, -4, 0, 4, 3, 2},
         {2, 3, 1, 2, 2, 3, 1, 2, 2, 3, 1, 2, 2, 6}},
        {"the Bridal Chorus", kOccasionWedding, {5, 0, 0, -5, 7, -3, 1, -5}, {4, 3, 1, 8, 4, 3, 1, 8, 4}},
        {"Brahms' Lullaby",
         kOccasionNewBaby,
         {0, 3, -3, 0, 3, -3, 3, 5, -1, -2, 0, -2},
         {1, 1, 4, 1, 1, 4, 1, 1, 2, 3, 1, 2, 2}},
        {"Ode to Joy",
         kOccasionCongratulations,
         {0, 1, 2, 0, -2, -1, -2, -2, 0, 2, 2, 0, -2, 0},
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 1, 4}},
        {"Fur Elise",
         kOccasionLove,
         {-1, 1, -1, 1, -5, 3, -2, -3, -9, 4, 5, 2, -7, 4, 3, 1},
         {1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 3, 1, 1, 1, 3}},
        {"Thank You", kOccasionThankYou, {5, 4, -2, -2, -5, 2, 3, 5, -1, -2, -7}, {2, 2, 2, 2, 4, 4, 2, 2, 2, 2, 6, 2}},
    };
    for (const Melody& melody : melodies) {
        SCOPED_TRACE(melody.name);
        ASSERT_EQ(melody.steps.size() + 1, melody.lengths.size()) << "the table itself";
        ASSERT_NE(Load(melody.occasion), nullptr);
        // One note more than there are lengths, because a note lasts until the next one starts.
        // The birthday's 12 lengths need 13 notes; the thirteenth gives only its row, and its
        // pitch isn't compared.
        const std::vector<LeadNote> notes = LeadNotes(*song, melody.lengths.size() + 1);
        ASSERT_EQ(notes.size(), melody.lengths.size() + 1);
        std::vector<int> steps, rows;
        int units = 0;
        for (size_t i = 0; i < melody.lengths.size(); ++i) {
            // The first note has none before it, so the steps start at the second and come out one
            // fewer than the lengths, as in the table.
            if (i > 0) steps.push_back(notes[i].note - notes[i - 1].note);
            rows.push_back(notes[i + 1].row - notes[i].row);
            units += melody.lengths[i];
        }
        EXPECT_EQ(steps, melody.steps) << "a wrong note";
        // Rows per unit from the whole opening; each note within a row of its
        // length (a tune may round a dotted rhythm to its rows).
        double rowsPerUnit = 0;
        // The tune's own pace is measured, not prescribed. If the birthday's 48 units took 64
        // rows, a unit would be 4/3 rows: a note of 3 units would have to last 4 rows, and a note
        // of 1 unit could last 1 or 2.
        for (int r : rows) rowsPerUnit += r;
        rowsPerUnit /= units;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_LT(std::fabs(rows[i] - rowsPerUnit * melody.lengths[i]), 1.0)
                << "note " << i + 1 << " lasts " << rows[i] << " rows, its length " << melody.lengths[i] << " units";
        // Nothing was rendered here, so closing the output is left to TearDown.
        ReleaseLoadedSong(player, song);
        song = nullptr;
    }
}

// ---- the words

TEST(OccasionWords, TheTitleAndFirstLineGreetTheNameAndOnlyWithOne) {
    // Must be a name that no language's words contain by themselves, since the lines made without
    // a name are searched for it below.
    const std::string name = "Zuzanna";
    for (int occasion = 0; occasion < kOccasionCount; ++occasion)
        for (int language = 0; language < kLanguageCount; ++language) {
            SCOPED_TRACE(std::string(AboutOccasion(occasion).name) + " in " + LanguageCode(language));
            const OccasionWords named = MakeOccasionWords(occasion, language, "  " + name + " ");
            const OccasionWords plain = MakeOccasionWords(occasion, language, "");
            // Stops here on a wrong count, because the checks below index both lists, up to the
            // last line of plain.
            ASSERT_EQ(named.lines.size(), size_t(kStripCount));
            ASSERT_EQ(plain.lines.size(), size_t(kStripCount));
            EXPECT_NE(named.title.find(name), std::string::npos);
            EXPECT_EQ(named.title, MakeOccasionWords(occasion, language, name).title)
                << "the spaces around it are dropped";
            EXPECT_NE(named.lines[0].find(name), std::string::npos);
            EXPECT_NE(plain.title, named.title);
            std::string why;
            EXPECT_TRUE(CheckTitle(plain.title, &why)) << why;
            EXPECT_TRUE(CheckTitle(named.title, &why)) << why;
            for (size_t i = 0; i < plain.lines.size(); ++i) {
                EXPECT_FALSE(plain.lines[i].empty()) << "line " << i + 1;
                EXPECT_EQ(plain.lines[i].find(name), std::string::npos);
                // A '{' left in the text would be a placeholder that was not filled in, so neither
                // form may contain one.
                EXPECT_EQ(plain.lines[i].find('{'), std::string::npos) << "line " << i + 1 << ": " << plain.lines[i];
                EXPECT_EQ(named.lines[i].find('{'), std::string::npos) << "line " << i + 1 << ": " << named.lines[i];
                // Only the title and the first line may depend on the name; the others have to be
                // the same with and without it.
                if (i > 0) {
                    EXPECT_EQ(named.lines[i], plain.lines[i]);
                }
            }
            EXPECT_EQ(plain.title.find(name), std::string::npos);
            EXPECT_EQ(plain.title.find('{'), std::string::npos);
        }
}

TEST(OccasionWords, EveryLanguageHasItsOwnWords) {
    for (int occasion = 0; occasion < kOccasionCount; ++occasion)
        for (int a = 0; a < kLanguageCount; ++a)
            for (int b = a + 1; b < kLanguageCount; ++b) {
                const OccasionWords first = MakeOccasionWords(occasion, a, ""),
                                    second = MakeOccasionWords(occasion, b, "");
                // Starts at the second line, so two languages may share the first. Lines are
                // compared with the one in the same place, not with every line of the other
                // language.
                for (size_t i = 1; i < first.lines.size(); ++i)
                    EXPECT_NE(first.lines[i], second.lines[i])
                        << AboutOccasion(occasion).name << " line " << i + 1 << " in " << LanguageCode(a) << " and "
                        << LanguageCode(b);
            }
}

TEST(OccasionWords, EveryOccasionHasItsOwnWords) {
    for (int language = 0; language < kLanguageCount; ++language)
        for (int a = 0; a < kOccasionCount; ++a)
            for (int b = a + 1; b < kOccasionCount; ++b)
                EXPECT_NE(MakeOccasionWords(a, language, "").title, MakeOccasionWords(b, language, "").title)
                    << AboutOccasion(a).name << " and " << AboutOccasion(b).name << " in " << LanguageCode(language);
}

TEST(OccasionWords, NamesAreCheckedWithASentence) {
    struct Case {
        const char* name;
        std::string text;
        bool good;
        // A part of the sentence expected in why, looked at only for names that are refused.
        const char* says;
    };
    // The limit of 40 counts characters after the spaces around the name are dropped: 40 letters
    // with two spaces on each side pass, though the text is 44 long.
    const std::vector<Case> cases = {
        {"a short name", "Mia", true, ""},
        {"two names", "Anna and Tom", true, ""},
        {"forty characters", std::string(40, 'x'), true, ""},
        {"forty characters in spaces", "  " + std::string(40, 'x') + "  ", true, ""},
        {"forty Japanese characters",
         [] {
             std::string s;
             // Each of these characters takes three bytes in UTF-8, so the name is 120 bytes long
             // and passes only if characters are counted, not bytes.
             for (int i = 0; i < 40; ++i) s += "さ";
             return s;
         }(),
         true, ""},
        {"forty-one characters", std::string(41, 'x'), false, "41 characters long; at most 40"},
        {"empty", "", false, "empty"},
        {"only spaces", "   ", false, "empty"},
        {"a line break", "Mia\nTom", false, "control character"},
        {"a tab inside", "Mia\tTom", false, "control character"},
        {"not UTF-8", "Mi\xff", false, "not UTF-8"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(CheckOccasionName(c.text, &why), c.good) << c.name;
        if (!c.good) {
            EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        }
    }
}

// ---- names and codes

TEST(OccasionNames, OccasionsAreFoundByNameOrKeyInAnyCase) {
    struct Case {
        const char* word;
        int occasion;
    };
    // Case, spaces, '-' and '_' make no difference, but the whole word has to match: "birthdays"
    // finds nothing. Nor may "-" or the empty text match an occasion, though nothing is left of
    // them to compare.
    const std::vector<Case> cases = {
        {"birthday", kOccasionBirthday},
        {"Christmas", kOccasionChristmas},
        {"CHRISTMAS", kOccasionChristmas},
        {"new-year", kOccasionNewYear},
        {"New Year", kOccasionNewYear},
        {"newyear", kOccasionNewYear},
        {"wedding", kOccasionWedding},
        {"new-baby", kOccasionNewBaby},
        {"New_Baby", kOccasionNewBaby},
        {"Congratulations", kOccasionCongratulations},
        {"LOVE", kOccasionLove},
        {"thank-you", kOccasionThankYou},
        {"Thank you", kOccasionThankYou},
        {"thank_you", kOccasionThankYou},
        {"xmas", -1},
        {"", -1},
        {"-", -1},
        {"birthdays", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindOccasion(c.word), c.occasion) << c.word;
    for (int occasion = 0; occasion < kOccasionCount; ++occasion) {
        EXPECT_EQ(FindOccasion(AboutOccasion(occasion).key), occasion);
        EXPECT_NE(OccasionKeys().find(AboutOccasion(occasion).key), std::string::npos);
    }
}

TEST(OccasionNames, LanguagesAreFoundByCodeAndLocale) {
    struct Case {
        const char* text;
        int code;    // FindLanguage
        int locale;  // LanguageFromLocale
    };
    // Both lookups take a code alone or with a region, such as "pt-BR" or "zh_CN". Only the locale
    // lookup also accepts an encoding or a modifier after it, as in "de_DE.UTF-8" or "fr_FR@euro".
    // Longer or shorter words, such as "english" and "e", must not match by their first letters.
    const std::vector<Case> cases = {
        {"en", kLanguageEnglish, kLanguageEnglish},
        {"DE", kLanguageGerman, kLanguageGerman},
        {"pt-BR", kLanguagePortuguese, kLanguagePortuguese},
        {"zh_CN", kLanguageChinese, kLanguageChinese},
        {"de_DE.UTF-8", -1, kLanguageGerman},
        {"fr_FR@euro", -1, kLanguageFrench},
        {"ja_JP.UTF-8", -1, kLanguageJapanese},
        {"ar_EG.UTF-8", -1, kLanguageArabic},
        {"pl", kLanguagePolish, kLanguagePolish},
        {"C", -1, -1},
        {"C.UTF-8", -1, -1},
        {"POSIX", -1, -1},
        {"", -1, -1},
        {"ru_RU.UTF-8", -1, -1},
        {"english", -1, -1},
        {"e", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindLanguage(c.text), c.code) << c.text;
        EXPECT_EQ(LanguageFromLocale(c.text), c.locale) << c.text;
    }
    for (int language = 0; language < kLanguageCount; ++language)
        EXPECT_EQ(FindLanguage(LanguageCode(language)), language);
}

// ---- the C surface

std::vector<uint8_t> Resource(int occasion, int language, const char* name, int id) {
    int size = -1;
    // The caller owns the returned bytes and gives them back with std::free, so they are copied
    // first. A null result becomes an empty vector, and freeing null does nothing.
    uint8_t* bytes = GreetingOccasionResource(occasion, language, name, id, &size);
    std::vector<uint8_t> copy;
    if (bytes) copy.assign(bytes, bytes + size);
    std::free(bytes);
    return copy;
}

TEST(OccasionCSurface, EachResourceIsWhatTheLibraryMakes) {
    const int occasion = kOccasionLove, language = kLanguageFrench;
    // The accented name goes through the C call as UTF-8, so the title and the first strip also
    // show that its bytes arrive unchanged.
    const OccasionWords words = MakeOccasionWords(occasion, language, "Léa");
    struct Case {
        const char* name;
        int id;
        std::vector<uint8_t> expected;
    };
    // The expected values are built by calling the library directly. Pictures are expected as TGA
    // files, and the words as their bare bytes with no terminating zero counted in the size.
    const std::vector<Case> cases = {
        {"the tune", kResourceTune, OccasionTune(occasion)},
        {"the mask", kResourceMask, PhotoMask()},
        {"the background", kResourceBackground, TrueColourTga(OccasionBackground(occasion))},
        {"the first photo slot", kPhotoSlotResource[0], TrueColourTga(OccasionPhoto(occasion, 0))},
        {"the last photo slot", kPhotoSlotResource[5], TrueColourTga(OccasionPhoto(occasion, 5))},
        {"the title", kResourceTitle, std::vector<uint8_t>(words.title.begin(), words.title.end())},
        {"the first strip", kStripSlotResource[0], std::vector<uint8_t>(words.lines[0].begin(), words.lines[0].end())},
        {"the last strip", kStripSlotResource[9], std::vector<uint8_t>(words.lines[9].begin(), words.lines[9].end())},
    };
    for (const Case& c : cases) EXPECT_EQ(Resource(occasion, language, "Léa", c.id), c.expected) << c.name;
}

TEST(OccasionCSurface, WhatCannotBeMadeIsNull) {
    struct Case {
        const char* name;
        int occasion, language;
        const char* person;
        int id;
    };
    const std::vector<Case> cases = {
        {"an unknown occasion", kOccasionCount, 0, "", kResourceTitle},
        {"a negative occasion", -1, 0, "", kResourceTitle},
        {"an unknown language", 0, kLanguageCount, "", kResourceTitle},
        {"an unknown id", 0, 0, "", 999},
        {"an id between the strips and the title", 0, 0, "", 136},
        {"a name with a line break", 0, 0, "Mia\nTom", kResourceTitle},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the 0 expected below must have been written by the call and can't
        // be left over from here.
        int size = -1;
        uint8_t* bytes = GreetingOccasionResource(c.occasion, c.language, c.person, c.id, &size);
        EXPECT_EQ(bytes, nullptr) << c.name;
        EXPECT_EQ(size, 0) << c.name;
        std::free(bytes);
    }
    char message[80];
    // The C form answers 0 for a refused name and writes the sentence into the caller's buffer,
    // whose size is passed along.
    EXPECT_EQ(GreetingCheckOccasionName(std::string(41, 'x').c_str(), message, sizeof message), 0);
    EXPECT_NE(std::strstr(message, "at most 40"), nullptr) << message;
    EXPECT_EQ(GreetingFindOccasion("New Year"), kOccasionNewYear);
    EXPECT_EQ(GreetingFindLanguage("ja"), kLanguageJapanese);
    EXPECT_STREQ(GreetingOccasionKey(kOccasionThankYou), "thank-you");
    EXPECT_EQ(GreetingOccasionName(kOccasionCount), nullptr);
}

}  // namespace
