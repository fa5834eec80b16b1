// greeting/: the greeting's names and ids, the title rule, files read with a
// limit, the data block's writer and reader, the data folder, the page's text
// and the shared files' places, as tables.
#include "greeting/greeting_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "greeting/greeting_page.h"
#include "greeting/greeting_paths.h"
#include "greeting/greeting_rules.h"
#include "greeting/greeting_tga.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// Gives this program's folders a name of their own, different from the one used by the data
// block's test.
struct TempFolder : test_files::TempFolder {
    TempFolder() : test_files::TempFolder("wobix-greeting-data") {}
};

using test_files::WriteFile;

// Copies by range, so zero bytes inside the text survive; Text is the way back.
std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Appends the four bytes lowest first, the order of the numbers in a data block: 102 becomes 66 00
// 00 00.
void Put32(std::string* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) *out += char(value >> shift);
}

// ---- names and ids

TEST(GreetingNames, EveryResourceHasItsFileName) {
    // An empty name marks an id that is no resource. The table holds both ends of the run 120 to
    // 135 and their outer neighbours 119 and 136, where a wrong comparison would show.
    struct Case {
        int32_t id;
        const char* name;
    };
    const Case cases[] = {
        {102, "102.xm"},  {106, "106.raw"}, {107, "107.tga"}, {120, "120.tga"}, {125, "125.tga"}, {126, "126.tga"},
        {131, "131.tga"}, {135, "135.tga"}, {140, "140.txt"}, {101, ""},        {103, ""},        {119, ""},
        {136, ""},        {139, ""},        {141, ""},        {0, ""},          {-1, ""},         {7, ""},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(ResourceFileName(item.id), item.name) << item.id;
        EXPECT_EQ(IsKnownResource(item.id), item.name[0] != 0) << item.id;
        if (item.name[0]) {
            // Just real names are turned back into ids. The empty name stands for many ids and is
            // covered by the next test.
            EXPECT_EQ(ResourceIdFromFileName(item.name), item.id) << item.name;
        }
    }
}

TEST(GreetingNames, FileNamesThatAreNoResource) {
    // Most of these miss a real name by one detail: the extension, upper case, a leading zero, a
    // blank, a folder in front. The match has to be exact, or two files could claim the same id.
    const char* const names[] = {"102.raw", "102.XM",  "0102.xm", "102.xm ", " 102.xm", "data/102.xm",
                                 "102",     "140.TXT", "136.tga", "xm",      "",        "CMakeLists.txt"};
    for (const char* name : names) EXPECT_EQ(ResourceIdFromFileName(name), -1) << name;
}

TEST(GreetingNames, TheListHoldsTwentyIdsAscending) {
    // Three single ids, the sixteen from 120 to 135, and 140 make twenty. The order matters as
    // well, since other tests pick resources from this list by position.
    const std::vector<int32_t> expected = {102, 106, 107, 120, 121, 122, 123, 124, 125, 126,
                                           127, 128, 129, 130, 131, 132, 133, 134, 135, 140};
    EXPECT_EQ(KnownResourceIds(), expected);
    EXPECT_EQ(KnownResourceIds().size(), size_t(kResourceCount));
}

TEST(GreetingNames, TheCommittedDataFolderHoldsExactlyTheKnownFiles) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(WOBIX_SOURCE_DIR "/data"))
        if (entry.path().filename() != "CMakeLists.txt") names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order. Sorting as text gives the order of the ids,
    // because each id has three digits.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (int32_t id : KnownResourceIds()) expected.push_back(ResourceFileName(id));
    // Comparing the whole lists reports a missing resource as well as a stray file.
    EXPECT_EQ(names, expected);
    std::ifstream title(WOBIX_SOURCE_DIR "/data/140.txt", std::ios::binary);
    std::stringstream text;
    text << title.rdbuf();
    // The file is read in binary and compared whole, so a line break added at its end by an editor
    // fails here.
    EXPECT_EQ(text.str(), kDefaultTitle);
}

// ---- the title

TEST(GreetingTitle, TheRule) {
    struct Case {
        const char* name;
        std::string title;
        const char* error;  // nullptr: accepted
    };
    // The limit counts bytes, not characters. The cut emoji is 198 + 2 = 200 bytes, so it passes
    // the length and has to fail as UTF-8. C2 85 is U+0085, a control character, while C2 A0 is
    // U+00A0 and allowed. ED A0 80 would be the surrogate U+D800, which UTF-8 may not carry.
    const Case cases[] = {
        {"default", kDefaultTitle, nullptr},
        {"one byte", "x", nullptr},
        {"two hundred bytes", std::string(200, 'T'), nullptr},
        {"emoji and scripts", "Mia turns 7 \xF0\x9F\x8E\x88 \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", nullptr},
        {"no-break space (U+00A0, after the C1 range)",
         "a\xC2\xA0"
         "b",
         nullptr},
        {"empty", "", "the title is empty"},
        {"201 bytes", std::string(201, 'T'), "the title is 201 bytes long, at most 200 fit"},
        {"199 bytes and a cut emoji", std::string(198, 'T') + "\xF0\x9F", "the title is not valid UTF-8"},
        {"Latin-1", "caf\xE9", "the title is not valid UTF-8"},
        {"overlong slash", "a\xC0\xAF", "the title is not valid UTF-8"},
        {"surrogate", "a\xED\xA0\x80", "the title is not valid UTF-8"},
        {"newline", "two\nlines", "the title holds the control character U+000A"},
        {"tab", "a\tb", "the title holds the control character U+0009"},
        {"zero byte", std::string("a\0b", 3), "the title holds the control character U+0000"},
        {"delete", "a\x7F", "the title holds the control character U+007F"},
        {"C1 control", "a\xC2\x85", "the title holds the control character U+0085"},
    };
    for (const Case& item : cases) {
        std::string error;
        EXPECT_EQ(CheckTitle(item.title, &error), item.error == nullptr) << item.name;
        if (item.error) {
            EXPECT_EQ(error, item.error) << item.name;
        }
    }
}

// ---- what a greeting is

// The one rule every reader applies: each resource's size and the title.
TEST(GreetingRule, EachResourceItsSizeAndTheTitle) {
    // Made with the project's own picture writers rather than from a number, so a writer whose
    // files outgrow the rule is noticed here.
    const std::vector<uint8_t> largestStrip =
        GreyTga(std::vector<uint8_t>(kStripWidth * kStripHeight, 9), kStripWidth, kStripHeight, true);
    // Three values for each pixel, all zero. For this rule just the size of the resulting file
    // counts.
    const std::vector<uint8_t> largestBackground = TrueColourTga(
        Picture{kBackgroundWidth, kBackgroundHeight, std::vector<double>(kBackgroundWidth * kBackgroundHeight * 3, 0)});
    struct Case {
        const char* name;
        int32_t id;
        std::vector<uint8_t> bytes;
        const char* error;  // nullptr: taken
    };
    // The filling with ones is no tune and no picture, so the accepted cases show that for those
    // resources the size alone decides.
    const auto bytes = [](size_t size) { return std::vector<uint8_t>(size, 1); };
    const auto text = [](const std::string& title) { return std::vector<uint8_t>(title.begin(), title.end()); };
    // The limits are tested at the last accepted size and one byte above: 16 MiB is 16777216, and
    // 16777217 is refused. The title of 5000 bytes consists of control characters but is refused
    // for its length, so the length is checked first.
    const Case cases[] = {
        {"a 16 MiB tune", 102, bytes(size_t(16) << 20), nullptr},
        {"a tune a byte over 16 MiB", 102, bytes((size_t(16) << 20) + 1),
         "resource 102 (the tune) is 16777217 bytes, more than 16777216"},
        {"an 18 MiB tune", 102, bytes(size_t(18) << 20),
         "resource 102 (the tune) is 18874368 bytes, more than 16777216"},
        {"an empty tune (the player says it is missing)", 102, {}, nullptr},
        {"the mask", 106, bytes(65536), nullptr},
        {"a mask a byte too long", 106, bytes(65537), "resource 106 (the photo mask) is 65537 bytes, more than 65536"},
        {"the largest background the writers make", 107, largestBackground, nullptr},
        {"a background with a footer", 107, bytes(1440044), nullptr},
        {"a background a byte over", 107, bytes(1440045),
         "resource 107 (the background) is 1440045 bytes, more than 1440044"},
        {"a photo a byte over", 125, bytes(196653), "resource 125 (a photo) is 196653 bytes, more than 196652"},
        {"the colour-mapped strip the writers make", 131, largestStrip, nullptr},
        {"a strip a byte over", 126, bytes(300813),
         "resource 126 (a strip of lettering) is 300813 bytes, more than 300812"},
        {"the default title", 140, text(kDefaultTitle), nullptr},
        {"a title of 5000 bytes", 140, bytes(5000), "the title is 5000 bytes long, at most 200 fit"},
        {"a title with a bell", 140, text("Mia\x07"), "the title holds the control character U+0007"},
        {"a title not UTF-8", 140, text("M\xC3("), "the title is not valid UTF-8"},
        {"an unknown id", 103, bytes(1), "the data block holds resource 103, which no greeting has"},
    };
    for (const Case& item : cases) {
        std::string error;
        EXPECT_EQ(CheckGreetingResource(item.id, item.bytes.data(), item.bytes.size(), &error), item.error == nullptr)
            << item.name << ": " << error;
        if (item.error) {
            EXPECT_EQ(error, item.error) << item.name;
        }
        // The pages ask the same through the C surface.
        char message[256] = "untouched";
        // The C function answers 1 for taken and 0 for refused. The buffer is filled beforehand to
        // prove that it is written on a refusal and left as it was on success.
        EXPECT_EQ(GreetingCheckResource(item.id, item.bytes.data(), int(item.bytes.size()), message, sizeof message),
                  item.error ? 0 : 1)
            << item.name;
        EXPECT_STREQ(message, item.error ? item.error : "untouched") << item.name;
    }
    // The built-in greeting is a greeting, and the first refusal of a list is its sentence.
    std::vector<DataEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadDataFolder(WOBIX_SOURCE_DIR "/data", &entries, &error)) << error;
    EXPECT_TRUE(CheckGreetingEntries(entries, &error)) << error;
    // The list now has two faults, a title with a line break at the end and an oversized
    // background in front. The sentence expected below is the one for the front entry.
    entries.push_back({140, text("a\nb")});
    entries.insert(entries.begin(), {107, bytes(1440045)});
    EXPECT_FALSE(CheckGreetingEntries(entries, &error));
    EXPECT_EQ(error, "resource 107 (the background) is 1440045 bytes, more than 1440044");
    // A message cut to the room the caller gives, always ended.
    char room[10];
    // Ten bytes hold nine characters and the closing zero, which is just "resource ". The
    // temporary vector lives until the whole call has returned, so its pointer stays valid for the
    // check.
    EXPECT_EQ(GreetingCheckResource(102, bytes(size_t(18) << 20).data(), 18 << 20, room, sizeof room), 0);
    EXPECT_STREQ(room, "resource ");
}

// ---- files

TEST(GreetingFiles, ReadFileLimited) {
    TempFolder temp;
    WriteFile(temp.path / "ten", "0123456789");
    WriteFile(temp.path / "empty", "");
    fs::create_directory(temp.path / "folder");
    // Larger than the 65536 bytes of the limit it is refused with, and read whole after the loop,
    // where the limit equals its size.
    const std::string big(200000, 'b');
    WriteFile(temp.path / "big", big);
    struct Case {
        const char* name;
        std::string path;
        size_t limit;
        const char* bytes;  // nullptr: refused
        std::string error;
    };
    const std::string p = temp.path.string() + "/";
    // The limit itself is still accepted. /dev/zero has no end, so that case finishes just because
    // reading stops once the limit is passed. Limits of whole MiB are named as such in the
    // sentence, smaller ones in bytes.
    const Case cases[] = {
        {"whole file", p + "ten", 100, "0123456789", ""},
        {"exactly the limit", p + "ten", 10, "0123456789", ""},
        {"one byte over", p + "ten", 9, nullptr, p + "ten: larger than 9 bytes"},
        {"over a limit in MiB", p + "big", size_t(1) << 16, nullptr, p + "big: larger than 65536 bytes"},
        {"empty file", p + "empty", 10, "", ""},
        {"missing", p + "missing", 10, nullptr, p + "missing: cannot open: No such file or directory"},
        {"folder", p + "folder", 10, nullptr, p + "folder: cannot read it: a folder, not a file"},
        {"/dev/zero stops at the limit", "/dev/zero", size_t(1) << 20, nullptr, "/dev/zero: larger than 1 MiB"},
    };
    for (const Case& item : cases) {
        // The two bytes put in beforehand must be gone afterwards: replaced by the file's content
        // on success, cleared on a refusal.
        std::vector<uint8_t> bytes = {1, 2};
        std::string error;
        EXPECT_EQ(ReadFileLimited(item.path, item.limit, &bytes, &error), item.bytes != nullptr) << item.name;
        if (item.bytes) {
            // For the empty file this proves that the old bytes were dropped and not kept because
            // nothing was read.
            EXPECT_EQ(Text(bytes), item.bytes) << item.name;
        }
        if (!item.bytes) {
            EXPECT_EQ(error, item.error) << item.name;
            EXPECT_TRUE(bytes.empty()) << item.name;
        }
    }
    std::vector<uint8_t> bytes;
    std::string error;
    // Read apart from the table because 200000 bytes would be awkward as a literal there.
    ASSERT_TRUE(ReadFileLimited(p + "big", big.size(), &bytes, &error)) << error;
    EXPECT_EQ(Text(bytes), big);
}

TEST(GreetingFiles, BaseName) {
    // What follows the last slash counts, so a path ending in a slash has an empty base name.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b/song.xm", "song.xm"},
        {"song.xm", "song.xm"},
        {"/song.xm", "song.xm"},
        {"a/b/", ""},
        {"", ""},
        {"./x", "x"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(BaseName(path), name) << path;
}

// ---- the data block

TEST(GreetingBlock, WritesTheLayoutInAscendingIdOrder) {
    std::vector<uint8_t> block;
    std::string error;
    // Given as 140, 102, 106, so the ascending order expected below can come just from the writer.
    // The empty mask has to keep its table entry, with size 0.
    ASSERT_TRUE(EncodeDataBlock({{140, Bytes("Hi")}, {102, Bytes("tune")}, {106, {}}}, &block, &error)) << error;
    std::string expected = "WBXD";
    Put32(&expected, 3);
    // The expected block is put together by hand: 8 bytes of magic and count, three entries of 8,
    // then six bytes of content, 38 in all. Comparing with fixed bytes catches a change that
    // writer and reader make together, which a round trip would miss.
    Put32(&expected, 102), Put32(&expected, 4);
    Put32(&expected, 106), Put32(&expected, 0);
    Put32(&expected, 140), Put32(&expected, 2);
    expected += "tuneHi";
    EXPECT_EQ(Text(block), expected);
    std::vector<DataEntry> entries;
    ASSERT_TRUE(DecodeDataBlock(block.data(), block.size(), &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, 102);
    EXPECT_EQ(Text(entries[0].bytes), "tune");
    EXPECT_EQ(entries[1].id, 106);
    // The entry with size 0 comes back as a resource without bytes, not as a missing one.
    EXPECT_TRUE(entries[1].bytes.empty());
    EXPECT_EQ(entries[2].id, 140);
    EXPECT_EQ(Text(entries[2].bytes), "Hi");
}

TEST(GreetingBlock, WriterRefusals) {
    struct Case {
        const char* name;
        std::vector<DataEntry> entries;
        std::string error;
    };
    // The limit covers the whole block, not just the contents: 25165824 - 8 bytes of tune, 8 of
    // magic and count and 8 for one table entry make 25165832.
    const Case cases[] = {
        {"duplicate", {{120, {1}}, {121, {}}, {120, {2}}}, "the data block holds resource 120 twice"},
        {"unknown", {{102, {}}, {0, {}}}, "the data block holds resource 0, which no greeting has"},
        {"too large",
         {{102, std::vector<uint8_t>(kDataBlockMaxBytes - 8)}},
         "the data block would be 25165832 bytes, more than 25165824"},
    };
    for (const Case& item : cases) {
        // A block that is not empty at the start shows that a refusal clears it, so no caller can
        // go on to use an older one.
        std::vector<uint8_t> block = {1};
        std::string error;
        EXPECT_FALSE(EncodeDataBlock(item.entries, &block, &error)) << item.name;
        EXPECT_EQ(error, item.error) << item.name;
        EXPECT_TRUE(block.empty()) << item.name;
    }
}

TEST(GreetingBlock, ReaderRefusals) {
    // The positions matter for the changes below: magic at 0, count at 4, the first entry at 8,
    // the second at 16, the contents from 24.
    std::string valid = "WBXD";
    Put32(&valid, 2);
    Put32(&valid, 102), Put32(&valid, 4);
    Put32(&valid, 140), Put32(&valid, 2);
    valid += "tuneHi";
    std::string twice = valid;
    // Numbers are stored lowest byte first and 140 fits in one byte, so replacing that byte
    // changes the whole id.
    twice[16] = 102;  // the second id
    std::string unknown = valid;
    unknown[16] = 7;
    struct Case {
        const char* name;
        std::string block;
        std::string error;  // empty: accepted
    };
    // A cut at 20 leaves the second id without its size. The count of 4294967295 has no table
    // behind it and must end as a block cut short. A count of zero is accepted, as at this level a
    // block without resources is well formed.
    const Case cases[] = {
        {"valid", valid, ""},
        {"empty", "", "the data block is cut short"},
        {"magic only", "WBXD", "the data block is cut short"},
        {"cut in the magic", "WBX", "the data block is cut short"},
        {"other magic", "WBXE" + valid.substr(4), "the data block does not start with WBXD"},
        {"cut in the table", valid.substr(0, 20), "the data block is cut short"},
        {"cut in the bytes", valid.substr(0, valid.size() - 1), "the data block is cut short"},
        {"trailing byte", valid + "!", "the data block has bytes after its last resource"},
        {"twice", twice, "the data block holds resource 102 twice"},
        {"unknown", unknown, "the data block holds resource 7, which no greeting has"},
        {"no entries", std::string("WBXD\0\0\0\0", 8), ""},
        {"a count of four billion", std::string("WBXD\xff\xff\xff\xff", 8), "the data block is cut short"},
    };
    for (const Case& item : cases) {
        // Starts with an entry from nowhere, so that the check for an empty list after a refusal
        // proves something.
        std::vector<DataEntry> entries = {{102, {}}};
        std::string error;
        EXPECT_EQ(
            DecodeDataBlock(reinterpret_cast<const uint8_t*>(item.block.data()), item.block.size(), &entries, &error),
            item.error.empty())
            << item.name;
        EXPECT_EQ(error, item.error) << item.name;
        if (!item.error.empty()) {
            EXPECT_TRUE(entries.empty()) << item.name;
        }
    }
}

// ---- the data folder

TEST(GreetingFolder, ReadsTheResourcesAndLeavesOtherFilesOut) {
    TempFolder temp;
    // Written in the opposite order of the ids; the entries are expected ascending. The two other
    // files have names that do not start with a number, and the reader passes over them silently.
    WriteFile(temp.path / "140.txt", "Title");
    WriteFile(temp.path / "102.xm", "tune");
    WriteFile(temp.path / "CMakeLists.txt", "not a resource");
    WriteFile(temp.path / "notes.txt", "not a resource");
    std::vector<DataEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadDataFolder(temp.path.string(), &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 102);
    EXPECT_EQ(Text(entries[0].bytes), "tune");
    EXPECT_EQ(entries[1].id, 140);
    EXPECT_EQ(Text(entries[1].bytes), "Title");
}

TEST(GreetingFolder, Refusals) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> files;
        std::string error;  // after the folder's path
    };
    // A file whose name is a number with an ending is taken for a resource and has to be right,
    // while names such as README are ignored. The two files for 102 are named in alphabetical
    // order, so the sentence does not depend on how the directory lists them. 123456789012 is
    // beyond 32 bits and must be refused as a name, not cut to some other id.
    const Case cases[] = {
        {"empty folder", {}, ": no resource files (102.xm, 140.txt, ...) in it"},
        {"only other files", {{"README", "x"}}, ": no resource files (102.xm, 140.txt, ...) in it"},
        {"two files for one id", {{"102.xm", "a"}, {"102.raw", "b"}}, ": two files for resource 102 (102.raw, 102.xm)"},
        {"a resource misnamed", {{"102.mod", "a"}}, "/102.mod: resource 102 is named 102.xm"},
        {"an unknown id", {{"102.xm", "a"}, {"7.raw", "b"}}, "/7.raw: 7 is not the id of a greeting's resource"},
        {"a huge number", {{"123456789012.tga", "b"}}, "/123456789012.tga: not the name of a greeting's resource"},
    };
    for (const Case& item : cases) {
        // A new folder for each case, because files left from an earlier one would change what the
        // next case finds.
        TempFolder temp;
        for (const auto& [name, bytes] : item.files) WriteFile(temp.path / name, bytes);
        std::vector<DataEntry> entries;
        std::string error;
        EXPECT_FALSE(ReadDataFolder(temp.path.string(), &entries, &error)) << item.name;
        // The sentence starts with the folder's path, which differs from run to run and is
        // therefore added here and not in the table.
        EXPECT_EQ(error, temp.path.string() + item.error) << item.name;
        EXPECT_TRUE(entries.empty()) << item.name;
    }
    std::vector<DataEntry> entries;
    std::string error;
    EXPECT_FALSE(ReadDataFolder("/no/such/folder", &entries, &error));
    // The last part is the system's own text for a missing path.
    EXPECT_EQ(error, "/no/such/folder: cannot open the folder: No such file or directory");
}

// ---- the page's text

TEST(GreetingPage, TextRoundTripAndPlacesInThePage) {
    std::vector<DataEntry> entries = {{102, Bytes("tune")}, {140, Bytes("A & B")}};
    std::string text, error;
    ASSERT_TRUE(EncodePageData(entries, &text, &error)) << error;
    // No character outside this set may appear, above all no "<", because the text stands inside a
    // script element and must not be able to end it.
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    std::vector<DataEntry> read;
    // White space around the text is accepted, since a page may set it on lines of its own.
    ASSERT_TRUE(DecodePageData("\n  " + text + "\n", kDataBlockMaxBytes, &read, &error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(Text(read[1].bytes), "A & B");

    // The old content and the word after the element show that just what lies between the tags is
    // replaced.
    std::string page = "<title>Old</title><script type=\"application/octet-stream\" id=\"wobix-data\">OLD</script>end";
    ASSERT_TRUE(ReplacePageDataText(&page, text));
    // Holds the five characters that mean something in HTML. Each has to come out as its entity,
    // or the title could bring tags of its own into the page.
    ASSERT_TRUE(ReplacePageTitle(&page, "<b>\"A\" & 'B'</b>"));
    EXPECT_EQ(page,
              "<title>&lt;b&gt;&quot;A&quot; &amp; &#39;B&#39;&lt;/b&gt;</title>"
              "<script type=\"application/octet-stream\" id=\"wobix-data\">" +
                  text + "</script>end");
    std::string found;
    ASSERT_TRUE(PageDataText(page, &found));
    EXPECT_EQ(found, text);
    std::string other = "<html>no data</html>";
    // Without the elements to replace, both functions report false and leave the page as it was.
    EXPECT_FALSE(ReplacePageDataText(&other, text));
    EXPECT_FALSE(ReplacePageTitle(&other, "x"));
    EXPECT_EQ(other, "<html>no data</html>");
}

// The page make web built keeps its bytes: the text is what Python's
// gzip.compress(block, 9, mtime=0) and base64 gave for the same block.
TEST(GreetingPage, TextIsWhatPythonsGzipWrites) {
    // The comparison needs Python, so a machine without it, or without its gzip module, skips the
    // test and does not fail it.
    if (system("python3 -c 'import gzip' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
    TempFolder temp;
    std::vector<DataEntry> entries;
    std::string text, error;
    ASSERT_TRUE(ReadDataFolder(WOBIX_SOURCE_DIR "/data", &entries, &error)) << error;
    ASSERT_TRUE(EncodePageData(entries, &text, &error)) << error;
    std::vector<uint8_t> block;
    ASSERT_TRUE(EncodeDataBlock(entries, &block, &error)) << error;
    WriteFile(temp.path / "block", Text(block));
    // Level 9 matches the call named above, and mtime=0 keeps the time of the run out of the gzip
    // header. Equal bytes also need a zlib on both sides that makes the same choices while
    // packing.
    const std::string command =
        "python3 -c 'import base64,gzip,sys; sys.stdout.write(base64.b64encode(gzip.compress("
        "open(sys.argv[1],\"rb\").read(),9,mtime=0)).decode())' " +
        (temp.path / "block").string() + " > " + (temp.path / "python").string();
    // The result goes to a file through the shell's redirection, as system gives back just the
    // exit status.
    ASSERT_EQ(system(command.c_str()), 0);
    std::ifstream in(temp.path / "python", std::ios::binary);
    std::stringstream python;
    python << in.rdbuf();
    // A failure prints the two sizes and not the texts, which are long.
    EXPECT_TRUE(python.str() == text) << python.str().size() << " " << text.size();
}

// ---- the shared files' places

TEST(GreetingPlaces, InstalledSourceTreeOrNeither) {
    TempFolder temp;
    const fs::path prefix = temp.path / "usr";
    // Just folders are made. Neither the program nor the pages exist, yet their paths are expected
    // below, so the places are worked out without asking for those files.
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/wobix/data");
    fs::create_directories(temp.path / "other/bin");
    fs::create_directories(temp.path / "tree/data");
    const std::string t = temp.path.string();
    struct Case {
        const char* name;
        std::string executable, source, web;
        bool installed, sourceTree;
        std::string data, page, maker, out;
    };
    // In the first case the source tree exists too, and the installed folder wins. Installed paths
    // keep the "bin/.." they are built from, so they are compared as text and not in a shortened
    // form. The default output is the tree's data folder just when the tree is in use, and
    // otherwise "data", relative to the current folder.
    const Case cases[] = {
        {"installed", t + "/usr/bin/make-greeting", t + "/tree", t + "/tree/build-web", true, false,
         t + "/usr/bin/../share/wobix/data", t + "/usr/bin/../share/wobix/wobix.html",
         t + "/usr/bin/../share/wobix/maker.html", "data"},
        {"in the build tree", t + "/other/bin/make-greeting", t + "/tree", t + "/tree/build-web", false, true,
         t + "/tree/data", t + "/tree/build-web/wobix.html", t + "/tree/build-web/maker.html", t + "/tree/data"},
        {"the tree is gone", t + "/other/bin/make-greeting", t + "/gone", t + "/gone/build-web", false, false, "", "",
         "", "data"},
        {"no tree compiled in", t + "/other/bin/make-greeting", "", "", false, false, "", "", "", "data"},
        {"executable unknown", "", t + "/gone", "", false, false, "", "", "", "data"},
    };
    for (const Case& item : cases) {
        const GreetingPlaces places = GreetingPlacesFrom(item.executable, item.source, item.web);
        EXPECT_EQ(places.installed, item.installed) << item.name;
        EXPECT_EQ(places.sourceTree, item.sourceTree) << item.name;
        EXPECT_EQ(places.dataFolder, item.data) << item.name;
        EXPECT_EQ(places.webPage, item.page) << item.name;
        EXPECT_EQ(places.makerPage, item.maker) << item.name;
        EXPECT_EQ(places.defaultOut, item.out) << item.name;
    }
    // The one check against the real process: the path found has to hold the name of this test
    // program.
    EXPECT_NE(RunningExecutable().find("greeting_data_test"), std::string::npos) << RunningExecutable();
}

}  // namespace

// ---- the rules: strips, photo slots, tunes

namespace {

TEST(GreetingRules, EachStripsRoomAndWidestLine) {
    struct Case {
        // In each row lineRoom is 120 less than room, the part of a strip that lettering must
        // leave free.
        int slot, resource, room, lineRoom;
    };
    // The rooms are the gaps between the slots' offsets along the scroll
    // (0, 4750, 8750, 13250, 17750, 21250, 24450, 29450, 34250, 39450), at
    // most the 4999 columns the demo shows.
    const Case cases[] = {
        {0, 135, 4750, 4630}, {1, 126, 4000, 3880}, {2, 127, 4500, 4380}, {3, 128, 4500, 4380}, {4, 129, 3500, 3380},
        {5, 130, 3200, 3080}, {6, 131, 4999, 4879}, {7, 132, 4800, 4680}, {8, 133, 4999, 4879}, {9, 134, 4999, 4879},
    };
    // Slot 5 runs from 21250 to 24450 and has 3200 columns. Slots 6 and 8 would have 5000 and 5200
    // and are held to 4999, and slot 9, with no offset after it, gets 4999 as well. Slot 0 uses
    // resource 135, the last strip id, and the others follow from 126.
    for (const Case& item : cases) {
        EXPECT_EQ(kStripSlotResource[item.slot], item.resource) << item.slot;
        EXPECT_EQ(StripRoom(item.slot), item.room) << item.slot;
        EXPECT_EQ(StripLineRoom(item.slot), item.lineRoom) << item.slot;
    }
}

TEST(GreetingRules, LinesRepeatOverTheTenStrips) {
    struct Case {
        int lineCount;
        int lines[kStripCount];
    };
    const Case cases[] = {
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {2, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}}, {3, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0}},
        {4, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}}, {7, {0, 1, 2, 3, 4, 5, 6, 0, 1, 2}}, {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& item : cases)
        for (int slot = 0; slot < kStripCount; ++slot) {
            EXPECT_EQ(LineForStrip(slot, item.lineCount), item.lines[slot]) << item.lineCount << " lines, " << slot;
        }
}

TEST(GreetingRules, ALineFitsItsStripOrSaysByHowMuchNot) {
    struct Case {
        const char* name;
        int slot;
        double width;
        const char* error;  // nullptr: fits
    };
    // The width in the sentence is rounded up. Rounded down, 4630 and a 64th would read as 4630 px
    // not fitting into 4630 px. A width of 4000 fits slot 6 with its 4879 but would be too wide
    // for slot 5, so the limit depends on the slot.
    const Case cases[] = {
        {"empty line", 0, 0, nullptr},
        {"exactly the room", 0, 4630, nullptr},
        {"a 64th of a pixel over", 0, 4630 + 1.0 / 64, "it is 4631 px wide, but its strip has room for 4630 px"},
        {"the narrowest strip", 5, 3080, nullptr},
        {"over the narrowest strip", 5, 3100.5, "it is 3101 px wide, but its strip has room for 3080 px"},
        {"fits the widest, not the narrowest", 6, 4000, nullptr},
    };
    for (const Case& item : cases) {
        std::string error;
        EXPECT_EQ(CheckStripLine(item.slot, item.width, &error), item.error == nullptr) << item.name;
        if (item.error) {
            EXPECT_EQ(error, item.error) << item.name;
        }
    }
}

TEST(GreetingRules, PhotosRepeatOverTheSixSlots) {
    struct Case {
        int photoCount;
        int photos[kPhotoCount];
    };
    // The same turn-taking as with the lines: four photos fill slots 0 to 3, then slots 4 and 5
    // show photos 0 and 1 again.
    const Case cases[] = {
        {1, {0, 0, 0, 0, 0, 0}}, {2, {0, 1, 0, 1, 0, 1}}, {3, {0, 1, 2, 0, 1, 2}},
        {4, {0, 1, 2, 3, 0, 1}}, {5, {0, 1, 2, 3, 4, 0}}, {6, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& item : cases)
        for (int slot = 0; slot < kPhotoCount; ++slot) {
            EXPECT_EQ(PhotoForSlot(slot, item.photoCount), item.photos[slot]) << item.photoCount << " photos, " << slot;
        }
}

TEST(GreetingRules, APhotoIsCroppedAroundItsCentreToItsSlotsShape) {
    struct Case {
        const char* name;
        int width, height, slot;
        // The shift counts in pixels of the photo, from the centred position, and is held so that
        // the crop stays inside the photo.
        double shiftX, shiftY;
        CropRect crop;
    };
    // The crop is the largest part with the slot's shape. A 400 x 300 photo in a square slot gives
    // 300 x 300 starting at (400 - 300) / 2 = 50; moved by 100 it would start at 150 and is held
    // at 100. The flat slot takes 400 * 165 / 256 = 257.8125 rows, so it starts at 21.09375. The
    // names count slots from one, the slot numbers from zero.
    const Case cases[] = {
        {"4:3 photo, 4:3 slot: all of it", 400, 300, 0, 0, 0, {0, 0, 400, 300}},
        {"4:3 photo, square slot: the middle", 400, 300, 1, 0, 0, {50, 0, 300, 300}},
        {"portrait photo, square slot", 300, 400, 2, 0, 0, {0, 50, 300, 300}},
        {"4:3 photo, the flat slot 6", 400, 300, 5, 0, 0, {0, 21.09375, 400, 257.8125}},
        {"portrait photo, slot 1 (256 x 192)", 300, 400, 0, 0, 0, {0, 87.5, 300, 225}},
        {"moved right", 400, 300, 1, 30, 0, {80, 0, 300, 300}},
        {"moved right past the edge", 400, 300, 1, 100, 0, {100, 0, 300, 300}},
        {"moved left past the edge", 400, 300, 1, -80, 0, {0, 0, 300, 300}},
        {"moved down", 300, 400, 3, 0, 20, {0, 70, 300, 300}},
        {"moved down past the edge", 300, 400, 3, 5, 1000, {0, 100, 300, 300}},
        {"a square photo cannot move in a square slot", 256, 256, 4, 40, -40, {0, 0, 256, 256}},
    };
    for (const Case& item : cases) {
        const CropRect crop = PhotoSlotCrop(item.width, item.height, item.slot, item.shiftX, item.shiftY);
        // Compared with a tolerance of a few units in the last place, as the fractions come out of
        // divisions.
        EXPECT_DOUBLE_EQ(crop.left, item.crop.left) << item.name;
        EXPECT_DOUBLE_EQ(crop.top, item.crop.top) << item.name;
        EXPECT_DOUBLE_EQ(crop.width, item.crop.width) << item.name;
        EXPECT_DOUBLE_EQ(crop.height, item.crop.height) << item.name;
    }
}

TEST(GreetingRules, DraggingAPhotoMovesItsCrop) {
    struct Case {
        const char* name;
        int width, height, slot;
        double startX, startY, dragX, dragY;
        double shiftX, shiftY;
    };
    // A 400 x 300 photo in a square slot shows a 300 x 300 crop over 256
    // pixels: one pixel of the slot is 300 / 256 of the photo.
    const Case cases[] = {
        {"drag right: the crop moves left", 400, 300, 1, 0, 0, 32, 0, -37.5, 0},
        {"drag left", 400, 300, 1, 0, 0, -32, 0, 37.5, 0},
        {"drag further than the photo goes", 400, 300, 1, 0, 0, -1000, 0, 50, 0},
        {"drag back from the edge", 400, 300, 1, 50, 0, 64, 0, 50 - 75, 0},
        {"drag from one edge past the other", 400, 300, 1, 50, 0, 128, 0, -50, 0},
        {"vertical drags on a landscape photo move nothing", 400, 300, 1, 0, 0, 0, 100, 0, 0},
        {"the flat slot 6: rows count 257.8125 / 165", 400, 300, 5, 0, 0, 0, -16.5, 0, 21.09375},
        {"slot 1 of a portrait photo: rows count 225 / 192", 300, 400, 0, 0, 0, 0, 48, 0, -56.25},
        {"slot 1 of a portrait photo, to its top", 300, 400, 0, 0, 0, 0, 96, 0, -87.5},
    };
    for (const Case& item : cases) {
        double shiftX = item.startX, shiftY = item.startY;
        // The shifts are read as the starting point and overwritten with the result, so each case
        // works on copies of its own.
        DragPhotoShift(item.width, item.height, item.slot, item.dragX, item.dragY, &shiftX, &shiftY);
        EXPECT_DOUBLE_EQ(shiftX, item.shiftX) << item.name;
        EXPECT_DOUBLE_EQ(shiftY, item.shiftY) << item.name;
    }
}

std::vector<uint8_t> ReadSource(const std::string& name) {
    std::vector<uint8_t> bytes;
    std::string error;
    // An EXPECT and not an ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(ReadFileLimited(std::string(WOBIX_SOURCE_DIR) + "/" + name, kTuneMaxBytes, &bytes, &error)) << error;
    return bytes;
}

TEST(GreetingRules, TheTuneCheckIsTheDemosLoader) {
    const std::vector<uint8_t> tune = ReadSource("data/102.xm");
    // Far enough in to keep the header whole and short enough to end within the pattern data.
    std::vector<uint8_t> cut(tune.begin(), tune.begin() + 3000);
    // 336 bytes are the 60 in front of the header size field and the 276 that an XM header usually
    // counts from there, so no pattern follows.
    std::vector<uint8_t> headerOnly(tune.begin(), tune.begin() + 336);
    std::vector<uint8_t> badHeader = tune;
    // Lowest byte first, this is 0x7FFFFFFF, the largest positive 32-bit number, far beyond the
    // end of the file.
    badHeader[60] = 0xFF, badHeader[61] = 0xFF, badHeader[62] = 0xFF, badHeader[63] = 0x7F;  // header size
    const std::string text(400, 'x');
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;          // 0 refused, 1 taken, 2 taken, cut short
        std::string prefix;  // the start of the sentence (refused) or of "it is cut short in " + the warning
    };
    // A file that ends early is still taken, with a warning, while a broken header or signature is
    // refused. The signature alone is 17 bytes long, the length of "Extended Module: ", and is
    // refused because no header follows it.
    const Case cases[] = {
        {"the built-in tune", tune, 1, ""},
        {"cut short in its patterns", cut, 2, "it is cut short in pattern "},
        {"only its header", headerOnly, 2, "it is cut short in "},
        {"a header size beyond the file", badHeader, 0, "the module loader refuses it: "},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), 0,
         "not an XM module (no \"Extended Module: \" signature and header)"},
        {"the signature alone", std::vector<uint8_t>(tune.begin(), tune.begin() + 17), 0, "not an XM module"},
        {"nothing", {}, 0, "not an XM module"},
    };
    for (const Case& item : cases) {
        TuneCheck info;
        std::string error;
        EXPECT_EQ(CheckTune(item.bytes.data(), item.bytes.size(), &info, &error), item.result != 0) << item.name;
        // Just a tune that was cut short may carry a warning. The refused ones have to leave it
        // empty and speak through the error.
        EXPECT_EQ(info.warning.empty(), item.result != 2) << item.name;
        // Brings the three results to one text to compare: the error when refused, nothing when
        // taken whole, and the warning behind its fixed opening when cut short.
        const std::string message = item.result == 0       ? error
                                    : info.warning.empty() ? ""
                                                           : "it is cut short in " + info.warning;
        // Searching backwards from position 0 can match just at the start, so this asks whether
        // the message begins with the prefix. The rest may vary with the place where the file
        // ends.
        EXPECT_EQ(message.rfind(item.prefix, 0), 0u) << item.name << ": " << message;
    }
    TuneCheck info;
    std::string error;
    ASSERT_TRUE(CheckTune(tune.data(), tune.size(), &info, &error)) << error;
    EXPECT_EQ(info.name, "Happy Birthday Z & G");
    EXPECT_EQ(info.channelCount, 4);
    // The song plays 24 positions out of 13 patterns, so the two counts differ and mixing them up
    // would be noticed.
    EXPECT_EQ(info.patternCount, 13);
    EXPECT_EQ(info.orderCount, 24);
}

}  // namespace
