// make-greeting's occasions as a user runs them: --occasion writes the
// occasion's background, photos, lines, title and tune, in the language of
// --language or the locale, for the --name; the user's own parts still
// replace the occasion's; --list-occasions lists them; every bad value is
// refused with one line and the data folder untouched; --reset takes the
// folder back to the committed files. And every line of every occasion in
// every language fits its strip, with and without a long name.
#include <gtest/gtest.h>
#include <sys/wait.h>  // WEXITSTATUS

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_files.h"
#include "tools/make-greeting/greeting.h"

// stb_image_write makes the photo a user brings.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

// Returns unsigned bytes so a file can be compared directly with the vectors the tests build from
// OccasionTune and TrueColourTga.
std::vector<uint8_t> Bytes(const fs::path& path) {
    const std::string text = test_files::ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct RunResult {
    // Holds -1 when the command did not end by a normal exit, a value no case expects, so such a
    // run fails its exit code check.
    int exitCode;
    std::string errors;
    std::string output;
};

// Runs the built make-greeting as a user would, with the locale given by
// environment (assignments such as "LANG=fr_FR.UTF-8"; the others unset).
RunResult RunTool(const std::vector<std::string>& environment, const std::vector<std::string>& arguments,
                  const fs::path& scratch) {
    // The -u options drop the locale of whoever runs the tests. Without them the cases that expect
    // English would depend on the machine. env wants its options first, then the assignments, then
    // the command, which is the order built here.
    std::string command = "env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE";
    for (const std::string& assignment : environment) command += " '" + assignment + "'";
    command += std::string(" '") + WOBIX_BINARY_DIR + "/make-greeting'";
    // Single quotes carry spaces, line breaks and UTF-8 bytes through the shell unchanged, and
    // turn an empty argument into '' so that the tool still receives it. An apostrophe inside an
    // argument would end the quoting, so test values must not contain one.
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    const fs::path errors = scratch / "stderr.txt", output = scratch / "stdout.txt";
    command += " 2>'" + errors.string() + "' >'" + output.string() + "'";
    const int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code, hence the two macros. Both streams are
    // read here, before the files are removed below.
    RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_files::ReadFile(errors),
                     test_files::ReadFile(output)};
    fs::remove(errors);
    fs::remove(output);
    return result;
}

// A copy of the committed data folder to run on.
struct DataCopy {
    // The data folder lies one level below this one, so the captured streams, the photo and the
    // lines file that tests put here never show up in Files().
    test_files::TempFolder folder{"wobix-occasions-test"};
    fs::path data;
    DataCopy() {
        data = folder.path / "data";
        // These filesystem calls take no error_code and therefore throw on failure, so a test does
        // not go on with a partial copy. The copying is flat: copy_file would also throw on a
        // subdirectory.
        fs::create_directory(data);
        for (const auto& entry : fs::directory_iterator(fs::path(WOBIX_SOURCE_DIR) / "data"))
            if (entry.path().filename() != "CMakeLists.txt")
                fs::copy_file(entry.path(), data / entry.path().filename());
    }
    // Every file of the folder with its bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() const {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        for (const auto& entry : fs::directory_iterator(data))
            files.push_back({entry.path().filename(), Bytes(entry.path())});
        // directory_iterator gives entries in no specified order. Sorting by name makes two
        // snapshots comparable with ==, which then also notices files that were added, removed or
        // renamed.
        std::sort(files.begin(), files.end());
        return files;
    }
};

std::string Title(const DataCopy& copy) {
    return test_files::ReadFile(copy.data / "140.txt");
}

TEST(Occasion, WritesTheOccasionsPartsInTheLanguageForTheName) {
    DataCopy copy;
    // Read before the run, because the tool writes into the same folder and the committed bytes
    // are needed for the last check.
    const std::vector<uint8_t> committedMask = Bytes(copy.data / "106.raw");
    const RunResult run =
        RunTool({}, {"--occasion", "christmas", "--name", "Mia", "--language", "de", "--out", copy.data.string()},
                copy.folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "make-greeting: " + copy.data.string() +
                              ": changed tune, background, photos, lines, title; kept photo mask\n");
    EXPECT_EQ(Title(copy), "Frohe Weihnachten, Mia!");
    // The expected bytes come from the same functions the test links against, so these checks show
    // that the right part lands in the right file, not that the pictures or the tune are good.
    EXPECT_EQ(Bytes(copy.data / "102.xm"), OccasionTune(kOccasionChristmas));
    EXPECT_EQ(Bytes(copy.data / "107.tga"), TrueColourTga(OccasionBackground(kOccasionChristmas)));
    // Slots count from 0 and kPhotoSlotResource gives the resource number behind each file name;
    // the failure message adds 1 to count from 1.
    for (int slot = 0; slot < kPhotoCount; ++slot)
        EXPECT_EQ(Bytes(copy.data / ResourceFileName(kPhotoSlotResource[slot])),
                  TrueColourTga(OccasionPhoto(kOccasionChristmas, slot)))
            << "photo slot " << slot + 1;
    EXPECT_EQ(Bytes(copy.data / "106.raw"), committedMask);
}

TEST(Occasion, TheLanguageComesFromTheOptionOrTheLocaleElseEnglish) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> options;
        const char* title;
    };
    // The cases fix the precedence: --language, then LC_ALL or LC_MESSAGES over LANG, then
    // English. With LANG=de_DE.UTF-8 and LC_ALL=ja_JP.UTF-8, for example, the title must be
    // Japanese. A locale in a language without words falls back to English, whereas an unknown
    // --language is refused, as the test of bad values shows.
    const std::vector<Case> cases = {
        {"no locale", {}, {}, "Merry Christmas!"},
        {"LANG", {"LANG=fr_FR.UTF-8"}, {}, "Joyeux Noël !"},
        {"LC_ALL over LANG", {"LANG=de_DE.UTF-8", "LC_ALL=ja_JP.UTF-8"}, {}, "メリークリスマス！"},
        {"LC_MESSAGES over LANG", {"LANG=de_DE.UTF-8", "LC_MESSAGES=es_ES.UTF-8"}, {}, "¡Feliz Navidad!"},
        {"the C locale", {"LANG=C.UTF-8"}, {}, "Merry Christmas!"},
        {"a language without words here", {"LANG=ru_RU.UTF-8"}, {}, "Merry Christmas!"},
        {"--language over the locale", {"LANG=fr_FR.UTF-8"}, {"--language", "pl"}, "Wesołych Świąt!"},
        {"--language in capitals", {}, {"--language", "ZH"}, "圣诞快乐！"},
        {"--language with a region", {}, {"--language", "pt-BR"}, "Feliz Natal!"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so a title left by the case before cannot satisfy this one.
        DataCopy copy;
        // The capital C is deliberate input: the other tests pass the key in lower case, and both
        // spellings must be accepted.
        std::vector<std::string> options = {"--occasion", "Christmas", "--out", copy.data.string()};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const RunResult run = RunTool(c.environment, options, copy.folder.path);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.errors;
        EXPECT_EQ(Title(copy), c.title) << c.name;
    }
}

TEST(Occasion, TheUsersOwnPartsStillReplaceTheOccasions) {
    DataCopy copy;
    const fs::path photo = copy.folder.path / "me.png";
    // A plain grey picture of 64 by 48 pixels with three bytes each, 9216 bytes in all; the last
    // argument of the writer below is the row length, 192 bytes.
    std::vector<uint8_t> rgb(size_t(64) * 48 * 3, 200);
    ASSERT_NE(stbi_write_png(photo.c_str(), 64, 48, 3, rgb.data(), 64 * 3), 0);
    const fs::path lines = copy.folder.path / "lines.txt";
    test_files::WriteFile(lines, "Our own words\n");
    const RunResult run = RunTool({},
                                  {"--occasion", "love", "--name", "Sam", "--title", "For you", "--photo",
                                   photo.string(), "--out", copy.data.string()},
                                  copy.folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Title(copy), "For you");
    EXPECT_EQ(Bytes(copy.data / "107.tga"), TrueColourTga(OccasionBackground(kOccasionLove)));
    EXPECT_EQ(Bytes(copy.data / "102.xm"), OccasionTune(kOccasionLove));
    // Shows only that the first slot no longer holds the occasion's picture; the converted photo
    // itself is not compared.
    EXPECT_NE(Bytes(copy.data / "121.tga"), TrueColourTga(OccasionPhoto(kOccasionLove, 0)));
    // Must be read between the two runs, since the second one writes to the same folder.
    const std::vector<uint8_t> loveStrip = Bytes(copy.data / "135.tga");
    const RunResult own =
        RunTool({}, {"--occasion", "love", "--lines", lines.string(), "--out", copy.data.string()}, copy.folder.path);
    ASSERT_EQ(own.exitCode, 0) << own.errors;
    EXPECT_NE(Bytes(copy.data / "135.tga"), loveStrip) << "the first strip letters the user's line";
    // The second run passes neither --title nor --name, so the title returns to the occasion's own
    // words: nothing is remembered from the first run.
    EXPECT_EQ(Title(copy), "I love you!") << "no name this time";
}

TEST(Occasion, TheBirthdayKeepsTheBuiltInPicturesAndTuneAndResetRestoresEverything) {
    DataCopy copy;
    // Taken before the birthday run, as the reference for what --reset must bring back.
    const auto committed = copy.Files();
    const RunResult birthday = RunTool({}, {"--occasion", "birthday", "--out", copy.data.string()}, copy.folder.path);
    ASSERT_EQ(birthday.exitCode, 0) << birthday.errors;
    // The birthday supplies only words, so the background and photos that Christmas changes are
    // listed as kept here.
    EXPECT_EQ(birthday.output, "make-greeting: " + copy.data.string() +
                                   ": changed lines, title; kept tune, photo mask, background, photos\n");
    EXPECT_EQ(Title(copy), "Happy Birthday!");
    const RunResult reset = RunTool({}, {"--reset", "--out", copy.data.string()}, copy.folder.path);
    ASSERT_EQ(reset.exitCode, 0) << reset.errors;
    EXPECT_TRUE(copy.Files() == committed) << "--reset gives the committed files byte for byte";
}

TEST(Occasion, BadValuesAreRefusedWithOneLineAndTheFolderUntouched) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        // In these cases 2 goes with arguments refused on their own or in combination, and 1 with
        // names that pass those checks but do not fit once they are put into the occasion's words.
        int exitCode;
        // Matched as a substring, so a case can stop before the rest of a list or a measured
        // number.
        const char* says;
    };
    const std::vector<Case> cases = {
        {"an unknown occasion", {"--occasion", "xmas"}, 2, "unknown occasion \"xmas\"; one of birthday, christmas"},
        {"an empty occasion", {"--occasion", ""}, 2, "unknown occasion \"\""},
        {"an unknown language",
         {"--occasion", "love", "--language", "xx"},
         2,
         "unknown language \"xx\"; one of en, de"},
        {"a locale as a language", {"--occasion", "love", "--language", "de_DE.UTF-8"}, 2, "unknown language"},
        {"a name too long",
         {"--occasion", "love", "--name", std::string(41, 'a')},
         2,
         "--name: the name is 41 characters long; at most 40 fit the lettering"},
        {"an empty name", {"--occasion", "love", "--name", ""}, 2, "--name: the name is empty"},
        {"a name with a line break", {"--occasion", "love", "--name", "Mia\nTom"}, 2, "control character"},
        {"a name without an occasion", {"--name", "Mia"}, 2, "--name goes with --occasion"},
        {"a language without an occasion", {"--language", "de"}, 2, "--language goes with --occasion"},
        {"an occasion with --from-page",
         {"--occasion", "love", "--from-page", "x.html"},
         2,
         "--from-page takes only --out"},
        {"a name too long for the title",
         {"--occasion", "wedding", "--language", "ja", "--name",
          [] {
              // Forty characters but 160 bytes: the name passes the limit of 40, which counts
              // characters, and is refused only when the title is made.
              std::string smiles;
              for (int i = 0; i < 40; ++i) smiles += "\xF0\x9F\x98\x80";  // U+1F600, four bytes each
              return smiles;
          }()},
         1,
         "--name: the name is too long for the title: "},
        {"a name too wide for the lettering",
         {"--occasion", "wedding", "--language", "de", "--name", std::string(40, 'W')},
         1,
         "--name: the name is too wide for the lettering: the Wedding lines (de): line 1 (strip 1 of the scroll): it "
         "is"},
    };
    for (const Case& c : cases) {
        DataCopy copy;
        const auto before = copy.Files();
        std::vector<std::string> options = c.options;
        // Every case gets --out, including the one with --from-page, where --out is allowed and
        // --occasion is what causes the refusal.
        options.insert(options.end(), {"--out", copy.data.string()});
        const RunResult run = RunTool({}, options, copy.folder.path);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.name << ": " << run.errors;
        // Exactly one line break also means that the name "Mia\nTom" must not be echoed raw, as
        // its own break would make the count 2.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << c.name << ": " << run.errors;
        EXPECT_EQ(run.output, "") << c.name;
        EXPECT_TRUE(copy.Files() == before) << c.name << ": the data folder changed";
    }
}

TEST(Occasion, ListOccasionsNamesEachWithItsTune) {
    test_files::TempFolder scratch("wobix-occasions-list");
    const RunResult run = RunTool({}, {"--list-occasions"}, scratch.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::vector<std::string> lines;
    size_t start = 0;
    // Collects the text before each line break; anything after the last break is dropped, so an
    // unterminated final line would make the count below fall short.
    for (size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(run.output.substr(start, end - start));
    ASSERT_EQ(lines.size(), size_t(kOccasionCount)) << run.output;
    // In the order of the occasion indexes, which is also the order the listing must have. A new
    // occasion needs its tune here: a missing entry would be a null pointer, which find() must not
    // be given.
    const char* const tunes[kOccasionCount] = {"Happy Birthday",  "Jingle Bells", "Auld Lang Syne", "Lohengrin",
                                               "Brahms' Lullaby", "Ode to Joy",   "Fur Elise",      "Thank You"};
    for (int occasion = 0; occasion < kOccasionCount; ++occasion) {
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with the occasion's key.
        EXPECT_EQ(lines[size_t(occasion)].rfind(AboutOccasion(occasion).key, 0), 0u) << lines[size_t(occasion)];
        EXPECT_NE(lines[size_t(occasion)].find(tunes[occasion]), std::string::npos) << lines[size_t(occasion)];
    }
    const RunResult help = RunTool({}, {"--help"}, scratch.path);
    for (const char* option : {"--occasion", "--name", "--language", "--list-occasions"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

// Every line of every occasion in every language, with no name and with long
// ones, measured with the lettering's fonts against its strip's room.
TEST(OccasionLettering, EveryLineFitsItsStripInEveryLanguageWithAndWithoutALongName) {
    std::string error;
    // The path is fixed, so the font has to be installed where the tests run; otherwise the test
    // fails here rather than being skipped.
    Font* font = LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", &error);
    ASSERT_NE(font, nullptr) << error;
    std::string japanese;
    // Five times four characters gives a name of 20 wide characters.
    for (int i = 0; i < 5; ++i) japanese += "山田花子";
    const std::vector<std::string> names = {"", "Wilhelmina Maximiliane von Hohenwaldberg",
                                            "Bartholomew & Guinevere Featherstonehaugh", japanese,
                                            "عبد الرحمن بن عبد العزيز آل سعود"};
    // Starts far above any real room, so the first strip measured replaces it; afterwards it holds
    // the smallest space left over.
    double narrowest = 1e9;
    for (const std::string& name : names)
        for (int occasion = 0; occasion < kOccasionCount; ++occasion)
            for (int language = 0; language < kLanguageCount; ++language) {
                const OccasionWords words = MakeOccasionWords(occasion, language, name);
                for (int slot = 0; slot < kStripCount; ++slot) {
                    // LineForStrip picks the line a strip shows; passing kStripCount as the number
                    // of lines treats the words as having one line for each strip.
                    const std::string& line = words.lines[size_t(LineForStrip(slot, kStripCount))];
                    std::vector<uint32_t> codePoints;
                    ASSERT_TRUE(DecodeUtf8(line, &codePoints));
                    double width = 0;
                    ASSERT_TRUE(MeasureLine(font, codePoints, &width, &error)) << error;
                    std::string why;
                    // EXPECT rather than ASSERT, so one run reports every line that is too wide,
                    // with its occasion, language, name and strip.
                    EXPECT_TRUE(CheckStripLine(slot, width, &why))
                        << AboutOccasion(occasion).name << " in " << LanguageCode(language) << " for \"" << name
                        << "\", strip " << slot + 1 << ": " << why << ": " << line;
                    narrowest = std::min(narrowest, StripLineRoom(slot) - width);
                }
            }
    FreeFont(font);
    // Strictly greater: a line that fills its room exactly leaves 0 and fails here, even if
    // CheckStripLine accepts it.
    EXPECT_GT(narrowest, 0);
}

}  // namespace
