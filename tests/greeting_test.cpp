// make-greeting: the committed data is exactly what the generator makes, the
// files keep the layouts the demo's decoders rely on, the content keeps to
// its places on screen, the tune loads and plays about a minute, the user's
// own material lands in the right files, and every bad input leaves the data
// folder untouched with a message naming the file and the problem.
#include "tools/make-greeting/greeting.h"

#include <gtest/gtest.h>
#include <stdlib.h>    // mkdtemp
#include <sys/wait.h>  // WEXITSTATUS

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "module/song.h"
#include "module/song_internal.h"
#include "tests/test_files.h"

// stb_image_write makes the PNG and JPEG fixtures the tests feed in.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

// The complete list of names in a data folder. Tests compare it as a set with what a folder holds,
// so a file added to or dropped from the generator's output has to be changed here too; the order
// does not matter.
static const char* const kDataFiles[] = {"102.xm",  "106.raw", "107.tga", "120.tga", "121.tga", "122.tga", "123.tga",
                                         "124.tga", "125.tga", "126.tga", "127.tga", "128.tga", "129.tga", "130.tga",
                                         "131.tga", "132.tga", "133.tga", "134.tga", "135.tga", "140.txt"};

// Reads at most 64 MiB. A failure is recorded without stopping the test, because gtest's ASSERT
// macros need a function returning void; callers that go on to index into the result check its
// size first where it may be short.
static std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileLimited(path.string(), size_t(64) << 20, &bytes, &error)) ADD_FAILURE() << error;
    return bytes;
}

// Writes the text by its length, so line ends and bytes that are not UTF-8 reach the file
// unchanged. The ASSERT leaves only this function: after a failed open the calling test carries
// on.
static void WriteText(const fs::path& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Reads a little-endian 16-bit field, the byte order of both TGA and XM: 0x20 0x03 gives 800. The
// caller must make sure that at + 1 is still inside the vector.
static uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}

// A fresh folder for one test, removed afterwards.
struct TempFolder : test_files::TempFolder {
    TempFolder() : test_files::TempFolder("wobix-greeting-test") {}
};

// What one run left behind. exitCode is -1 when the status is not that of a normal exit, so such a
// run can't be mistaken for a refusal with 1 or 2.
struct RunResult {
    int exitCode;
    std::string errors;
    std::string output;
};

// Runs the built make-greeting with the arguments (each quoted) as a user would.
static RunResult RunMakeGreeting(const std::vector<std::string>& arguments, const fs::path& scratch) {
    // Single quotes let spaces, newlines and an empty argument through the shell unchanged. An
    // argument holding a single quote would end the quoting early, so tests must not pass one, nor
    // a folder with one in its path.
    std::string command = std::string("'") + WOBIX_BINARY_DIR + "/make-greeting'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    // Both streams go to files in scratch, which must exist already. Since stderr is then no
    // terminal, runs made this way print no progress lines.
    const fs::path errors = scratch / "stderr.txt", output = scratch / "stdout.txt";
    command += " 2>'" + errors.string() + "' >'" + output.string() + "'";
    const int status = std::system(command.c_str());
    const std::vector<uint8_t> text = ReadBytes(errors), printed = ReadBytes(output);
    // Removed at once, so the next run starts afresh and tests that list the scratch folder find
    // only what make-greeting itself left there.
    fs::remove(errors);
    fs::remove(output);
    // system() returns a wait status and not the exit code itself, so it has to be unpacked before
    // it is compared.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(text.begin(), text.end()),
            std::string(printed.begin(), printed.end())};
}

// The default set, made once for the whole suite.
class Defaults : public ::testing::Test {
protected:
    // Runs the generator once with nothing but --out. The data goes one level below the temporary
    // folder, so that anything the generator leaves beside its output can be seen too. The tests
    // of this suite share the result and must only read it.
    static void SetUpTestSuite() {
        folder = new TempFolder;
        const RunResult result = RunMakeGreeting({"--out", (folder->path / "data").string()}, folder->path);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static std::vector<uint8_t> File(const std::string& name) { return ReadBytes(folder->path / "data" / name); }
    // The strip's grey levels, row 0 the top row of the strip.
    static std::vector<uint8_t> StripCoverage(int id) {
        // Returns the pixels without header, palette or footer. Strip 131 stores palette indices,
        // but its palette maps every i to grey i, as the layout test checks, so the indices can be
        // used as grey levels directly.
        const std::vector<uint8_t> bytes = File(std::to_string(id) + ".tga");
        // The palette of 131 takes 256 * 3 = 768 bytes after the 18-byte header, so its pixels
        // start at 786.
        const size_t payload = id == 131 ? 786 : 18;
        std::vector<uint8_t> grey(size_t(kStripWidth) * kStripHeight);
        // The file stores the bottom row first, so the rows are turned over: with 60 rows, row 0
        // of the result is the file's row 59.
        for (int row = 0; row < kStripHeight; ++row)
            std::copy_n(bytes.begin() + long(payload + size_t(kStripHeight - 1 - row) * kStripWidth), kStripWidth,
                        grey.begin() + long(size_t(row) * kStripWidth));
        return grey;
    }
    static TempFolder* folder;
};
TempFolder* Defaults::folder = nullptr;

// Guards the committed data against drifting from the generator: a change to what make-greeting
// draws or composes needs the files in data/ made again, or this test fails.
TEST_F(Defaults, RegeneratedFilesEqualTheCommittedDataByteForByte) {
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(folder->path / "data")) made.insert(entry.path().filename());
    // Compared as whole sets, so a surplus file fails here just as a missing one does.
    EXPECT_EQ(made, std::set<std::string>(std::begin(kDataFiles), std::end(kDataFiles)));
    for (const char* name : kDataFiles) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> committed = ReadBytes(fs::path(WOBIX_SOURCE_DIR) / "data" / name);
        const std::vector<uint8_t> regenerated = File(name);
        // Sizes are compared first and end the test on a difference, which tells a changed layout
        // apart from changed content.
        ASSERT_EQ(committed.size(), regenerated.size());
        EXPECT_TRUE(committed == regenerated) << "data/" << name << " differs from what make-greeting makes";
    }
    for (const auto& entry : fs::directory_iterator(folder->path))  // the temporary folder is gone
        EXPECT_EQ(entry.path().filename().string().find("make-greeting"), std::string::npos) << entry.path();
}

// Reads the headers at fixed offsets, one or more files for each kind of picture. A decoder that
// expects exactly these layouts breaks when a field moves, even if the file is still a valid TGA.
TEST_F(Defaults, PictureFilesHaveTheLayoutsTheDecodersRelyOn) {
    struct Layout {
        const char* name;
        size_t size;
        // In a TGA, image type 1 means palette indices, 2 true colour and 3 grey, all
        // uncompressed. Only type 1 goes with a colour map here.
        int colourMapType, imageType, width, height, bitsPerPixel;
        bool footer;
    };
    // The sizes follow from the fields: 18 + 800 * 600 * 3 = 1440018 for the background, 18 + 256
    // * 256 * 3 = 196626 for a photo, 18 + 5000 * 60 + 26 = 300044 for a strip with a footer, and
    // 18 + 768 + 300000 = 300786 for the strip with a palette.
    const Layout layouts[] = {
        {"107.tga", 1440018, 0, 2, 800, 600, 24, false}, {"120.tga", 196626, 0, 2, 256, 256, 24, false},
        {"121.tga", 196626, 0, 2, 256, 256, 24, false},  {"125.tga", 196626, 0, 2, 256, 256, 24, false},
        {"126.tga", 300044, 0, 3, 5000, 60, 8, true},    {"130.tga", 300044, 0, 3, 5000, 60, 8, true},
        {"131.tga", 300786, 1, 1, 5000, 60, 8, false},   {"135.tga", 300044, 0, 3, 5000, 60, 8, true},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::vector<uint8_t> b = File(layout.name);
        // Has to end the test on failure: the fixed offsets below, the footer's and the palette's
        // among them, are read without a further check.
        ASSERT_EQ(b.size(), layout.size);
        EXPECT_EQ(b[0], 0);  // no image id
        EXPECT_EQ(b[1], layout.colourMapType);
        EXPECT_EQ(b[2], layout.imageType);
        EXPECT_EQ(U16(b, 12), layout.width);
        EXPECT_EQ(U16(b, 14), layout.height);
        EXPECT_EQ(b[16], layout.bitsPerPixel);
        // Bits 4 and 5 of the descriptor choose the corner of the first pixel. With both clear it
        // is the bottom left, which is why the helpers in these tests turn the rows over.
        EXPECT_EQ(b[17] & 0x30, 0) << "origin bottom left";
        if (layout.footer) {
            // The footer is 26 bytes: two 4-byte offsets, both zero, then the 18-byte signature
            // with its final NUL. That NUL is added as a character because appending a literal
            // would stop before it.
            EXPECT_EQ(std::string(b.end() - 26, b.end()), std::string(8, '\0') + "TRUEVISION-XFILE." + '\0');
        }
        if (layout.colourMapType) {
            // The colour map's own fields: the first entry is 0, there are 256 entries, and each
            // takes 24 bits. With no image id in front, the palette follows the header directly at
            // byte 18.
            EXPECT_EQ(U16(b, 3), 0);
            EXPECT_EQ(U16(b, 5), 256);
            EXPECT_EQ(b[7], 24);
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE(b[18 + 3 * i] == i && b[19 + 3 * i] == i && b[20 + 3 * i] == i) << "palette entry " << i;
        }
    }
    for (const char* name : kDataFiles) EXPECT_FALSE(File(name).empty()) << name;
}

TEST_F(Defaults, MaskIsOpaqueInsideWithASoftRoundedBorder) {
    const std::vector<uint8_t> mask = File("106.raw");
    // One byte for each of 256 x 256 pixels and no header, so row and column index straight into
    // the file.
    ASSERT_EQ(mask.size(), 65536u);
    const auto at = [&](int row, int column) { return int(mask[size_t(row) * 256 + size_t(column)]); };
    EXPECT_EQ(at(128, 128), 255);
    for (int i : {0, 255}) {  // every edge pixel is clear, six pixels in is opaque
        EXPECT_EQ(at(i, 128), 0);
        EXPECT_EQ(at(128, i), 0);
    }
    EXPECT_EQ(at(6, 128), 255);
    EXPECT_EQ(at(128, 249), 255);
    // Three pixels in is halfway up the ramp between clear at the edge and opaque at six. The wide
    // band of 30 to 225 leaves the shape of the ramp open and rules out only a hard edge.
    EXPECT_GT(at(3, 128), 30);
    EXPECT_LT(at(3, 128), 225);
    // Going inwards the mask may stay level but never drop, so the border has no dark or bright
    // ring in it.
    for (int column = 0; column < 6; ++column) EXPECT_LE(at(128, column), at(128, column + 1));
    // Six pixels in from one edge is opaque, but six in from two edges at once is still mostly
    // clear. The check at 30, 30 below keeps the rounding from reaching far into the picture.
    EXPECT_LT(at(6, 6), 100) << "the corners are rounded";
    EXPECT_EQ(at(30, 30), 255);
}

TEST_F(Defaults, BackgroundIsDarkAndCalmWhereThePhotosAndStripsGo) {
    const std::vector<uint8_t> b = File("107.tga");
    // Mean brightness over a box given in screen coordinates (y up, row 0 of the file at the bottom).
    const auto mean = [&](int x0, int y0, int x1, int y1, double* spread) {
        double sum = 0, sumSquares = 0;
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // y counts from the bottom and so does the file, so no row is turned over here,
                // unlike in StripCoverage.
                const size_t at = 18 + (size_t(y) * 800 + size_t(x)) * 3;
                // A plain average of the three channels, so it makes no difference that a TGA
                // stores them blue first.
                const double value = (b[at] + b[at + 1] + b[at + 2]) / 3.0;
                sum += value, sumSquares += value * value, ++count;
            }
        // The box must hold at least one pixel, or this divides by zero. x1 and y1 are themselves
        // outside the box.
        const double average = sum / count;
        // The standard deviation, as the mean of the squares less the square of the mean. Values
        // 10 and 30 give a mean of 20 and a mean square of 500, so the spread is the root of 500 -
        // 400, which is 10.
        if (spread) *spread = std::sqrt(sumSquares / count - average * average);
        return average;
    };
    double spread = 0;
    EXPECT_LT(mean(0, 0, 800, 600, &spread), 70) << "the particles are added on top";
    EXPECT_GT(spread, 5) << "a designed picture, not a flat colour";
    // The lowest 60 rows are as high as a strip. Their limit is much tighter than the 70 for the
    // whole picture.
    EXPECT_LT(mean(0, 0, 800, 60, nullptr), 25) << "the strips' white lettering needs a dark ground";
    // Called for the spread alone. The box is 256 pixels on each side, and only its calmness is
    // checked, not its brightness.
    mean(472, 272, 728, 528, &spread);
    EXPECT_LT(spread, 40) << "behind the photos";
}

TEST_F(Defaults, PhotosAreSixDifferentPictures) {
    std::vector<std::vector<uint8_t>> photos;
    for (int id = 120; id <= 125; ++id) photos.push_back(File(std::to_string(id) + ".tga"));
    // Compares every pair once, 15 pairs for six photos, so two equal pictures are found in
    // whichever slots they stand.
    for (size_t a = 0; a < photos.size(); ++a)
        for (size_t b = a + 1; b < photos.size(); ++b) {
            double difference = 0;
            // Starts behind the 18-byte header. The bytes are widened to int before the
            // subtraction, so a negative difference is possible and abs is needed.
            for (size_t i = 18; i < photos[a].size(); ++i) difference += std::abs(photos[a][i] - photos[b][i]);
            // The mean difference per byte has to exceed 20 of 255. Dividing by the whole file's
            // size counts the header as well, which changes nothing that matters in 196626 bytes.
            EXPECT_GT(difference / double(photos[a].size()), 20) << 120 + a << " and " << 120 + b;
        }
}

// Finds the leftmost and rightmost inked columns of each strip and holds them against the room the
// strip has in the scroll. Lettering past its room would run under the next strip although it
// still fits the 5000-pixel file.
TEST_F(Defaults, EachLineStaysInsideTheScrollRoomItsStripOwns) {
    for (int slot = 0; slot < kStripCount; ++slot) {
        SCOPED_TRACE("strip slot " + std::to_string(slot + 1));
        // Slots count in scroll order and resource ids do not follow it: slot 1 is 135 and slot 7
        // is 131. The table makes the translation.
        const std::vector<uint8_t> grey = StripCoverage(kStripSlotResource[slot]);
        // Both bounds start outside the strip, so the first inked pixel sets the two of them at
        // once. If last is still -1 afterwards, the strip is blank.
        int first = kStripWidth, last = -1, opaque = 0;
        for (int row = 0; row < kStripHeight; ++row)
            for (int column = 0; column < kStripWidth; ++column)
                if (const int g = grey[size_t(row) * kStripWidth + size_t(column)]) {
                    first = std::min(first, column), last = std::max(last, column);
                    // Only full white counts here, while the bounds above also take the faint
                    // pixels at the edges of letters.
                    opaque += g == 255;
                }
        ASSERT_GE(last, 0) << "no lettering";
        EXPECT_GE(first, kStripMargin);
        EXPECT_LT(last, StripRoom(slot) - kStripMargin) << "under the next strip";
        // Multiplied before it is divided so that the whole-number division loses little: a room
        // of 4750 asks for ink across more than 3325 columns.
        EXPECT_GT(last - first, StripRoom(slot) * 7 / 10) << "the line should fill its part of the scroll";
        EXPECT_GT(opaque, 5000) << "solid letter strokes";
    }
    // The rooms follow the scroll: each is the distance to the next strip, the last ones the shown width.
    const int rooms[kStripCount] = {4750, 4000, 4500, 4500, 3500, 3200, 4999, 4800, 4999, 4999};
    // Pins each room to its number, because the checks above use StripRoom themselves and would
    // follow it if it changed.
    for (int slot = 0; slot < kStripCount; ++slot) EXPECT_EQ(StripRoom(slot), rooms[slot]);
}

// ---- the tune

struct LoadedSong {
    // Stays null until LoadSongBytes has opened a stream, and is set before the loader runs, so
    // the destructor also releases a song whose loading failed halfway. Don't copy a LoadedSong:
    // both copies would release the same song.
    Song* song = nullptr;
    // The memory stream reads out of this vector, so it must not change while a load is running.
    std::vector<uint8_t> bytes;
    ~LoadedSong() {
        if (song) ReleaseSong(song);
    }
};

// Loads a module from memory through the same stream layer that serves files. On false the caller
// may ask LoadXmFailure for the reason, as the tests do in their failure messages.
static bool LoadSongBytes(const std::vector<uint8_t>& bytes, LoadedSong* loaded) {
    loaded->bytes = bytes;
    // The callbacks are set and the buffer attached before StreamOpen, which needs both in place.
    // The name passed to it picks no file, since the bytes come from the attached buffer.
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    // Attaches the copy kept in loaded and not the argument, which may be a temporary that ends
    // with the caller's statement.
    MemoryAttach(loaded->bytes.data(), int32_t(loaded->bytes.size()));
    Stream* stream = StreamOpen("tune");
    if (!stream) return false;
    loaded->song = new Song{};
    const bool ok = LoadXm(loaded->song, stream);
    // Closed before the result is returned, so a refused module leaves no stream open either.
    StreamClose(stream);
    return ok;
}

TEST_F(Defaults, TuneIsTheModuleTheDemoExpects) {
    const std::vector<uint8_t> bytes = File("102.xm");
    // A coarse range for the file size; the byte comparison with the committed file is what pins
    // the exact content.
    EXPECT_GT(bytes.size(), 9000u);
    EXPECT_LT(bytes.size(), 15000u);
    LoadedSong loaded;
    ASSERT_TRUE(LoadSongBytes(bytes, &loaded)) << LoadXmFailure();
    const Song& song = *loaded.song;
    EXPECT_EQ(song.channelCount, 4);
    EXPECT_EQ(song.songLength, 24);
    EXPECT_EQ(song.patternCount, 13);
    EXPECT_EQ(song.defaultSpeed, 4);
    EXPECT_EQ(song.defaultBpm, 125);
    EXPECT_EQ(song.flags & 1, 1) << "linear frequency table";
    // Collects the distinct patterns named by the 24 orders. As there are 13 patterns, 13 distinct
    // values mean that none is stored without being played and that several are played more than
    // once.
    std::set<int> ordered(song.orderTable, song.orderTable + song.songLength);
    EXPECT_EQ(ordered.size(), 13u) << "every pattern is played";
    for (int p = 0; p < song.patternCount; ++p) EXPECT_EQ(song.patterns[p].rowCount, 64);

    int looped = 0, oneShot = 0, sustained = 0;
    for (int i = 0; i < song.instrumentCount; ++i) {
        const Instrument& instrument = song.instruments[i];
        ASSERT_EQ(instrument.sampleCount, 1);
        const Sample& sample = *instrument.samples[0];
        EXPECT_GT(sample.length, 0u);
        // Counts a sample as looped only if the loop spans all of it, from its first unit to its
        // last. Adding the conditions up counts instruments, as a true one adds 1.
        looped += sample.loopType == kLoopForward && sample.loopStart == 0 && sample.loopLength == sample.length;
        oneShot += sample.loopType == kLoopNone;
        // A note that is held by the envelope's sustain point and fades after its key-off needs
        // both parts: the flag and a fadeout above zero.
        sustained += (instrument.volumeEnvelopeFlags & kEnvelopeSustain) && instrument.fadeout > 0;
    }
    EXPECT_GE(looped, 2);
    EXPECT_GE(oneShot, 2);
    EXPECT_GE(sustained, 1);
    // Instrument headers are 263 bytes: walk the file to the first one.
    size_t at = 60 + (bytes[60] | (bytes[61] << 8));
    // Each pattern is a 9-byte header, whose 16-bit field at offset 7 gives the packed size,
    // followed by that many bytes. Adding both for all 13 patterns ends at the first instrument.
    for (int p = 0; p < 13; ++p) at += 9 + U16(bytes, at + 7);
    EXPECT_EQ(bytes[at] | (bytes[at + 1] << 8), 263);
}

// Looks at the tune twice: first every stored cell, to see which effects occur, then the rows in
// playing order, to work out how long one pass lasts.
TEST_F(Defaults, TuneUsesAGoodPartOfTheEffectsAndLoopsAfterAboutAMinute) {
    LoadedSong loaded;
    ASSERT_TRUE(LoadSongBytes(File("102.xm"), &loaded)) << LoadXmFailure();
    const Song& song = *loaded.song;
    std::map<std::string, int> uses;
    for (int p = 0; p < song.patternCount; ++p)
        for (int i = 0; i < 64 * song.channelCount; ++i) {
            const NoteCell& c = song.patterns[p].cells[i];
            // Effect 0 with parameter 0 is an empty effect field, so only a parameter other than
            // zero makes it an arpeggio.
            if (c.effect == 0x0 && c.effectParam) ++uses["arpeggio"];
            if (c.effect == 0x3) ++uses["tone portamento"];
            if (c.effect == 0x1 || c.effect == 0x2) ++uses["portamento"];
            // Effect 6 continues a vibrato while it slides the volume; it is counted as vibrato
            // only.
            if (c.effect == 0x4 || c.effect == 0x6) ++uses["vibrato"];
            // A volume slide can also stand in the volume column, where 0x60 to 0x7F are the
            // slides down and up.
            if (c.effect == 0xA || (c.volumeColumn >= 0x60 && c.volumeColumn < 0x80)) ++uses["volume slide"];
            if (c.effect == 0xD) ++uses["pattern break"];
            // Effect E is a family: the high half of the parameter picks the command and the low
            // half is its value, so 0x63 is pattern loop with 3 and 0x93 is retrigger with 3.
            if (c.effect == 0xE && (c.effectParam >> 4) == 0x6) ++uses["pattern loop"];
            if (c.effect == 0xE && (c.effectParam >> 4) == 0x9) ++uses["retrigger"];
            if (c.note == kKeyOffNote) ++uses["key-off"];
        }
    // Looking up an effect that was never counted creates it with 0, so a missing one fails here
    // under its own name.
    for (const char* effect : {"arpeggio", "tone portamento", "portamento", "vibrato", "volume slide", "pattern break",
                               "pattern loop", "retrigger", "key-off"})
        EXPECT_GT(uses[effect], 0) << effect;

    // Rows played by one pass through the orders, following breaks and loops.
    int rows = 0;
    for (int order = 0; order < song.songLength; ++order) {
        const Pattern& pattern = song.patterns[song.orderTable[order]];
        // Loop state starts afresh for each order. -1 means that no loop is running, as distinct
        // from 0, a loop that has used up its repeats.
        int loopRow = 0, loopsLeft = -1;
        for (int row = 0; row < pattern.rowCount; ++row) {
            ++rows;
            bool broken = false;
            for (int channel = 0; channel < song.channelCount; ++channel) {
                const NoteCell& c = pattern.cells[row * song.channelCount + channel];
                if (c.effect == 0xD) broken = true;
                // Parameter 0x60 marks the row to return to. Without a mark the loop goes back to
                // row 0 of the pattern.
                if (c.effect == 0xE && c.effectParam == 0x60) loopRow = row;
                if (c.effect == 0xE && (c.effectParam & 0xF0) == 0x60 && (c.effectParam & 0xF)) {
                    // The first visit takes the number of repeats and later visits count down.
                    // With 0x62 the visits give 2, 1 and 0; the first two jump back and the third
                    // goes on, so the rows are played three times.
                    loopsLeft = loopsLeft < 0 ? (c.effectParam & 0xF) : loopsLeft - 1;
                    // One less than the loop's row, because the ++row of the for statement runs
                    // before the next row is read.
                    if (loopsLeft > 0) row = loopRow - 1;
                }
            }
            // The row with the break has been counted by now, as it is played in full. The count
            // goes on with row 0 of the next order.
            if (broken) break;
        }
    }
    // A tick lasts 2.5 / bpm seconds and a row takes speed ticks, so speed 4 at 125 bpm makes 0.08
    // seconds a row and the limits allow about 625 to 1000 rows. All 24 orders in full would be
    // 1536 rows, or 123 seconds. The defaults are used for every row.
    const double seconds = rows * song.defaultSpeed * 2.5 / song.defaultBpm;
    EXPECT_GT(seconds, 50);
    EXPECT_LT(seconds, 80);
}

// ---- pieces

TEST(GreetingPieces, StableSineFollowsTheTrueSine) {
    // The range covers more than twelve full turns on both sides of zero, and the uneven step
    // makes the points fall at ever different places within a turn. Both functions get the same x,
    // so rounding in the sum does no harm.
    for (double x = -40; x <= 40; x += 0.0137) ASSERT_NEAR(StableSin(x), std::sin(x), 1e-12) << x;
    EXPECT_NEAR(StableCos(1.0), std::cos(1.0), 1e-12);
}

TEST(GreetingPieces, Utf8Decoding) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
        std::vector<uint32_t> codePoints;
    };
    // The four-byte case as an example: F0 9F 8E 82 carries the bits 0, 1F, 0E and 02, which make
    // 0x1F000 + 0x380 + 2 = 0x1F382. Among the refusals, C0 AF is a slash spelt in two bytes, ED
    // A0 80 would be U+D800, and F4 90 80 80 would be U+110000, one past the last code point.
    const Case cases[] = {
        {"ascii", "Hi!", true, {'H', 'i', '!'}},
        {"two bytes", "\xC3\xA9", true, {0xE9}},
        {"three bytes", "\xE2\x98\x85", true, {0x2605}},
        {"four bytes", "\xF0\x9F\x8E\x82", true, {0x1F382}},
        {"lone continuation", "\x80", false, {}},
        {"cut short at the end", "a\xE2\x98", false, {}},
        {"overlong", "\xC0\xAF", false, {}},
        {"surrogate", "\xED\xA0\x80", false, {}},
        {"beyond unicode", "\xF4\x90\x80\x80", false, {}},
        {"bad continuation", "\xC3(", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> codePoints;
        EXPECT_EQ(DecodeUtf8(c.text, &codePoints), c.valid) << c.name;
        // What the output holds after a refusal is left open, so the code points are compared for
        // valid text only.
        if (c.valid) {
            EXPECT_EQ(codePoints, c.codePoints) << c.name;
        }
    }
}

// ---- the user's own material

// A PNG of width x height: the left third red, the middle green, the right blue.
static void WriteThirdsPng(const fs::path& path, int width, int height) {
    // Three bytes a pixel with no padding between the rows, which is why the writer below gets
    // width * 3 as the distance from one row to the next.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            // Whole-number division cuts the row into thirds: at width 300, columns 0 to 99 give
            // 0, 100 to 199 give 1 and 200 to 299 give 2.
            const int third = x * 3 / width;
            p[0] = third == 0 ? 255 : 0, p[1] = third == 1 ? 255 : 0, p[2] = third == 2 ? 255 : 0;
        }
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3), 0);
}

// The red, green, blue of a true-colour TGA pixel, row counted from the top.
static std::vector<int> TgaPixel(const std::vector<uint8_t>& b, int row, int column) {
    // Takes the size from the file's own header, so the same function serves the 256 x 256 photos
    // and the 800 x 600 background. Row and column must lie inside the picture; nothing checks
    // them here.
    const int width = U16(b, 12), height = U16(b, 14);
    // Turns the row over, as the file starts with the bottom one: in a picture 256 high, row 0
    // from the top is the file's row 255.
    const size_t at = 18 + (size_t(height - 1 - row) * width + size_t(column)) * 3;
    // The file stores blue, green, red; the result is turned round to red, green, blue so that the
    // expected colours read naturally.
    return {b[at + 2], b[at + 1], b[at]};
}

static bool Near(const std::vector<int>& pixel, std::vector<int> expected) {
    // Every channel may be off by up to 12, which leaves room for JPEG loss and resampling but
    // still tells the pure colours of the fixtures apart without doubt.
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - expected[c]) > 12) return false;
    return true;
}

TEST(UserGreeting, PhotosLinesAndBackgroundLandInTheRightFiles) {
    TempFolder temp;
    WriteThirdsPng(temp.path / "thirds.png", 300, 100);
    // Every byte is 200, so this photo looks the same under any crop or scaling and the colour
    // alone shows which photo a slot got.
    std::vector<uint8_t> grey(64 * 48 * 3, 200);
    ASSERT_NE(stbi_write_jpg((temp.path / "grey.jpg").c_str(), 64, 48, 3, grey.data(), 95), 0);
    // Mixes a CRLF line end, a blank line in the middle and a blank one at the end. The strips
    // checked below come out as three lines, so the blank line in the middle counts and the last
    // one does not.
    WriteText(temp.path / "lines.txt", "Happy Birthday, Ann!\r\n\nMany happy returns!\n\n");
    const fs::path out = temp.path / "data";
    const RunResult result =
        RunMakeGreeting({"--photo", (temp.path / "thirds.png").string(), "--photo", (temp.path / "grey.jpg").string(),
                         "--lines", (temp.path / "lines.txt").string(), "--background",
                         (temp.path / "thirds.png").string(), "--out", out.string()},
                        temp.path);
    // Every later check reads files of this run, so a failed run ends the test here with its
    // message.
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    for (const char* name : kDataFiles) EXPECT_TRUE(fs::exists(out / name)) << name;

    // Slot 1 (121) is shown 4:3: its crop is wider than square and reaches into red and blue.
    const std::vector<uint8_t> slot1 = ReadBytes(out / "121.tga");
    ASSERT_EQ(slot1.size(), 196626u);
    // A 4:3 crop of the 300 x 100 picture is about 133 columns wide, roughly 83 to 217. Column 2
    // of 256 therefore comes from about column 84, still red, and column 253 from about 215,
    // already blue.
    EXPECT_TRUE(Near(TgaPixel(slot1, 128, 2), {255, 0, 0}));
    EXPECT_TRUE(Near(TgaPixel(slot1, 128, 128), {0, 255, 0}));
    EXPECT_TRUE(Near(TgaPixel(slot1, 128, 253), {0, 0, 255}));
    // The photos fill the slots in order and repeat: slot 2 (120) is the JPEG,
    // slot 3 (122) the first photo again, shown square: the centre crop is all green.
    const std::vector<uint8_t> slot2 = ReadBytes(out / "120.tga");
    EXPECT_TRUE(Near(TgaPixel(slot2, 100, 100), {200, 200, 200}));
    const std::vector<uint8_t> slot3 = ReadBytes(out / "122.tga");
    // The square crop takes columns 100 to 199, which is exactly the green third. Were the picture
    // squeezed instead of cropped, red and blue would show at the sides.
    EXPECT_TRUE(Near(TgaPixel(slot3, 128, 2), {0, 255, 0}));
    EXPECT_TRUE(Near(TgaPixel(slot3, 128, 253), {0, 255, 0}));
    // Two photos alternate over the slots: the JPEG comes back in 123, and 124 equals 122 byte for
    // byte because both get the same square crop of the first photo.
    EXPECT_TRUE(ReadBytes(out / "123.tga") == slot2);
    EXPECT_TRUE(ReadBytes(out / "124.tga") == slot3);
    // The background is cover-cropped to 4:3 around the middle third.
    const std::vector<uint8_t> background = ReadBytes(out / "107.tga");
    ASSERT_EQ(background.size(), 1440018u);
    // The same 4:3 crop as in slot 1, spread over 800 columns: column 5 comes from about column 84
    // of the photo and column 795 from about 216.
    EXPECT_TRUE(Near(TgaPixel(background, 300, 400), {0, 255, 0}));
    EXPECT_TRUE(Near(TgaPixel(background, 0, 5), {255, 0, 0}));
    EXPECT_TRUE(Near(TgaPixel(background, 599, 795), {0, 0, 255}));

    // Three lines (the blank one an empty strip) repeat over the ten strips.
    const auto inked = [&](int id) {
        const std::vector<uint8_t> b = ReadBytes(out / (std::to_string(id) + ".tga"));
        // Counts the 300000 pixel bytes only. The palette of 131 and the footers of the other
        // strips hold bytes above zero too and would spoil the comparison between strips.
        return std::count_if(b.begin() + (id == 131 ? 786 : 18), b.begin() + (id == 131 ? 786 : 18) + 300000,
                             [](uint8_t g) { return g > 0; });
    };
    EXPECT_GT(inked(135), 1000);  // slot 1: line 1
    EXPECT_EQ(inked(126), 0);     // slot 2: the blank line
    EXPECT_GT(inked(127), 1000);  // slot 3: line 3
    // Equal ink counts stand in for equal pictures here, since 131 has another layout than 135 and
    // their files can't be compared byte for byte.
    EXPECT_EQ(inked(128), inked(135)) << "slot 4 shows line 1 again";
    EXPECT_EQ(inked(131), inked(135)) << "slot 7 shows line 1 again";
    EXPECT_EQ(ReadBytes(out / "131.tga").size(), 300786u);
    // The tune was not given: the built-in one.
    EXPECT_TRUE(ReadBytes(out / "102.xm") == ReadBytes(fs::path(WOBIX_SOURCE_DIR) / "data" / "102.xm"));
}

TEST(UserGreeting, AUserTuneIsCopiedAsItIs) {
    TempFolder temp;
    // Starts from the built-in tune, which is known to load. The changed byte then makes it differ
    // from that tune, so writing the built-in one by mistake would fail the comparison below.
    std::vector<uint8_t> tune = DefaultTune();
    tune[17] = 'X';  // a different module name: still a module the loader accepts
    FILE* file = std::fopen((temp.path / "mine.xm").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(tune.data(), 1, tune.size(), file);
    std::fclose(file);
    const RunResult result = RunMakeGreeting(
        {"--tune", (temp.path / "mine.xm").string(), "--out", (temp.path / "data").string()}, temp.path);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_TRUE(ReadBytes(temp.path / "data" / "102.xm") == tune);
}

// ---- bad input

TEST(UserGreeting, BadInputLeavesTheDataFolderUntouched) {
    // Fills a folder with damaged inputs, then runs each case against one data folder of marker
    // files. After every run the folder must hold the same names and bytes as before, so the cases
    // can share it.
    TempFolder temp;
    const fs::path in = temp.path / "in";
    fs::create_directory(in);
    WriteText(in / "eleven.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n");
    WriteText(in / "long.txt", "short\n" + std::string(300, 'W') + "\n");
    // A Latin-1 e acute. In UTF-8 the byte E9 opens a three-byte character, and the newline after
    // it can't continue one.
    WriteText(in / "latin1.txt", "caf\xE9\n");
    WriteText(in / "blank.txt", "\n  \n\n");
    // EE 80 80 is valid UTF-8 for U+E000, so this line passes the decoder and has to be stopped by
    // the later check of the characters.
    WriteText(in / "private.txt", "Party \xEE\x80\x80\n");
    WriteText(in / "notapicture.png", "hello, I am text");
    WriteThirdsPng(in / "good.png", 30, 20);
    {
        std::vector<uint8_t> png = ReadBytes(in / "good.png");
        // Half a PNG still begins with a proper signature and header, so it is recognised as a
        // picture and fails only when its pixels run out.
        png.resize(png.size() / 2);
        FILE* file = std::fopen((in / "cut.png").c_str(), "wb");
        std::fwrite(png.data(), 1, png.size(), file);
        std::fclose(file);
    }
    // A small file with a huge side: only one pixel high, it shows that the width is limited by
    // itself and not just the number of pixels.
    WriteThirdsPng(in / "wide.png", 50001, 1);
    WriteText(in / "notxm.xm", std::string(400, 'x'));
    {
        std::vector<uint8_t> tune = DefaultTune();
        tune.resize(3000);  // ends inside the patterns
        FILE* file = std::fopen((in / "cut.xm").c_str(), "wb");
        std::fwrite(tune.data(), 1, tune.size(), file);
        std::fclose(file);
    }
    // Ends in a slash, so it serves both as the prefix of the file names and, by itself, as the
    // folder given in place of a lines file.
    const std::string p = in.string() + "/";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;  // expected in the error output
    };
    // Exit code 1 stands for input that was refused and 2 for a command line that is wrong. The
    // case with lines given twice names a file that would itself be refused, yet expects 2, so the
    // options are judged before any file is. Some faults stand behind good photos, to show that
    // nothing is written on the way to them.
    const Case cases[] = {
        {"missing lines file", {"--lines", p + "none.txt"}, 1, p + "none.txt: cannot open"},
        {"lines file is a folder", {"--lines", p}, 1, p + ": cannot read"},
        {"more than ten lines", {"--lines", p + "eleven.txt"}, 1, "eleven.txt: 11 lines, at most 10"},
        {"line too long", {"--lines", p + "long.txt"}, 1, "long.txt: line 2 (strip 2 of the scroll): it is"},
        {"not UTF-8", {"--lines", p + "latin1.txt"}, 1, "latin1.txt: line 1 is not valid UTF-8"},
        {"only blank lines", {"--lines", p + "blank.txt"}, 1, "blank.txt: no lines of text"},
        {"character that is none",
         {"--lines", p + "private.txt"},
         1,
         "private.txt: line 1 (strip 1 of the scroll): U+E000 is not a character (private use)"},
        {"missing photo", {"--photo", p + "good.png", "--photo", p + "gone.jpg"}, 1, p + "gone.jpg: cannot open"},
        {"photo that is text", {"--photo", p + "notapicture.png"}, 1, "notapicture.png: not a picture that can be"},
        {"photo cut short", {"--photo", p + "cut.png"}, 1, "cut.png: not a picture that can be decoded"},
        {"photo wider than any camera makes", {"--photo", p + "wide.png"}, 1, "wide.png: the picture is 50001 x 1"},
        {"photo that is a folder", {"--photo", in.string()}, 1, in.string() + ": not a picture that can be"},
        {"seven photos",
         {"--photo", p + "good.png", "--photo", p + "good.png", "--photo", p + "good.png", "--photo", p + "good.png",
          "--photo", p + "good.png", "--photo", p + "good.png", "--photo", p + "good.png"},
         1,
         "7 photos given, at most 6"},
        {"background that is text", {"--background", p + "notapicture.png"}, 1, "notapicture.png: not a picture"},
        {"missing background", {"--background", p + "gone.png"}, 1, "gone.png: cannot open"},
        {"tune that is not XM", {"--tune", p + "notxm.xm"}, 1, "notxm.xm: not an XM module"},
        {"tune cut short", {"--tune", p + "cut.xm"}, 1, "cut.xm: the module loader refuses it"},
        {"missing tune", {"--tune", p + "gone.xm"}, 1, "gone.xm: cannot open"},
        {"unknown option", {"--colour", "red"}, 2, "unknown option --colour"},
        {"option without its file", {"--lines"}, 2, "a file is missing after --lines"},
        {"lines given twice", {"--lines", p + "long.txt", "--lines", p + "long.txt"}, 2, "more than once: --lines"},
        {"title over 200 bytes", {"--title", std::string(201, 'T')}, 1, "--title: the title is 201 bytes long"},
        {"title not UTF-8", {"--title", "caf\xE9"}, 1, "--title: the title is not valid UTF-8"},
        {"title with a newline", {"--title", "two\nlines"}, 1, "--title: the title holds the control character U+000A"},
        {"empty title", {"--title", ""}, 1, "--title: the title is empty"},
        {"title option without its text", {"--title"}, 2, "a title is missing after --title"},
        {"title given twice", {"--title", "a", "--title", "b"}, 2, "more than once: --title"},
        {"web page into a folder that does not exist",
         {"--title", "New", "--web", p + "no/such/page.html"},
         1,
         "cannot write " + p + "no/such/page.html: no folder " + p + "no/such"},
        {"a bad title stops a run with photos before it writes",
         {"--photo", p + "good.png", "--title", "x\x01"},
         1,
         "--title: the title holds the control character U+0001"},
    };
    const fs::path out = temp.path / "data";
    fs::create_directory(out);
    // No real file has this content, so a single file rewritten by a refused run shows up, even
    // one rewritten with the built-in data.
    for (const char* name : kDataFiles) WriteText(out / name, std::string("old ") + name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--out", out.string()};  // first: the cases end as they like
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult result = RunMakeGreeting(arguments, temp.path);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
        // A refused input must be told in exactly one line. Wrong options are exempt, so their
        // output may be longer.
        if (c.exitCode == 1) {
            EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
        }
        std::set<std::string> present;
        for (const auto& entry : fs::directory_iterator(out)) present.insert(entry.path().filename());
        EXPECT_EQ(present, std::set<std::string>(std::begin(kDataFiles), std::end(kDataFiles)));
        for (const char* name : kDataFiles) {
            const std::vector<uint8_t> bytes = ReadBytes(out / name);
            // Ends the whole test on a difference, because the changed file would make every
            // following case fail as well.
            ASSERT_TRUE(std::string(bytes.begin(), bytes.end()) == std::string("old ") + name) << name << " changed";
        }
        // The work folder of a run carries the program's name and would lie beside the data
        // folder, so a refusal that doesn't clean up is found here.
        for (const auto& entry : fs::directory_iterator(temp.path))
            EXPECT_EQ(entry.path().filename().string().find("make-greeting"), std::string::npos) << "left behind";
    }
}

// ---- photos from phones: formats and orientation

// Runs a fixture-making tool quietly; true when it succeeded.
static bool RunTool(const std::string& command) {
    // A tool that is not installed counts as failed too, since the shell then reports an exit code
    // other than 0. Commands joined with && succeed only if all of them do.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(UserGreeting, PhotosOfEveryFormatComeOutUprightByTheirExifOrientation) {
    TempFolder temp;
    // 300 x 200 as stored: left third red, middle green, right third blue.
    const fs::path png = temp.path / "thirds.png";
    // The stored picture is the same for every format; only the container and the orientation tag
    // change, so one set of expectations serves all cases.
    WriteThirdsPng(png, 300, 200);
    const std::string q = "'" + png.string() + "'";
    struct Case {
        const char* name;
        std::string file;
        std::string make;  // the shell command that makes the fixture
        // Where the red third ends up in slot 2 (120.tga, a square crop).
        enum { kLeft, kTop, kRight, kBottom } red;
    };
    const std::string d = temp.path.string() + "/";
    // exiftool writes only the tag and leaves the stored pixels alone. Orientation 6 asks for a
    // quarter turn clockwise, which brings the left edge to the top; 8 brings it to the bottom and
    // 3 to the right. The PNG exists already, so its command is just true.
    const Case cases[] = {
        {"PNG", "thirds.png", "true", Case::kLeft},
        {"JPEG without orientation", "plain.jpg", "convert " + q + " -quality 95 '" + d + "plain.jpg'", Case::kLeft},
        {"JPEG turned a quarter clockwise (6)", "six.jpg",
         "convert " + q + " -quality 95 '" + d + "six.jpg' && exiftool -q -overwrite_original -Orientation=6 -n '" + d +
             "six.jpg'",
         Case::kTop},
        {"JPEG turned a quarter anticlockwise (8)", "eight.jpg",
         "convert " + q + " -quality 95 '" + d + "eight.jpg' && exiftool -q -overwrite_original -Orientation=8 -n '" +
             d + "eight.jpg'",
         Case::kBottom},
        {"JPEG upside down (3)", "three.jpg",
         "convert " + q + " -quality 95 '" + d + "three.jpg' && exiftool -q -overwrite_original -Orientation=3 -n '" +
             d + "three.jpg'",
         Case::kRight},
        {"HEIC", "photo.heic", "heif-enc -q 90 -o '" + d + "photo.heic' " + q, Case::kLeft},
        {"WebP", "photo.webp", "cwebp -quiet -q 95 " + q + " -o '" + d + "photo.webp'", Case::kLeft},
        {"TIFF", "photo.tiff", "convert " + q + " '" + d + "photo.tiff'", Case::kLeft},
        {"GIF", "photo.gif", "convert " + q + " '" + d + "photo.gif'", Case::kLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunTool(c.make)) << c.make;
        const fs::path out = temp.path / "data";  // after the first run, each run makes only the photos
        const RunResult result = RunMakeGreeting({"--photo", d + c.file, "--out", out.string()}, temp.path);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const std::vector<uint8_t> slot2 = ReadBytes(out / "120.tga");
        ASSERT_EQ(slot2.size(), 196626u);
        // The centre 200 x 200 of the upright picture: the red third is the
        // quarter nearest to where it went, blue the opposite quarter.
        const int near = 10, far = 245;
        // In the upright 300 x 200 picture the crop runs over columns 50 to 249: 50 of red, 100 of
        // green, 50 of blue. Scaled to 256, red fills the first 64 and blue the last 64, so 10 and
        // 245 lie well inside them, and the axis that isn't turned stays at the middle.
        int redRow = 128, redColumn = 128, blueRow = 128, blueColumn = 128;
        if (c.red == Case::kLeft) redColumn = near, blueColumn = far;
        if (c.red == Case::kRight) redColumn = far, blueColumn = near;
        if (c.red == Case::kTop) redRow = near, blueRow = far;
        if (c.red == Case::kBottom) redRow = far, blueRow = near;
        EXPECT_TRUE(Near(TgaPixel(slot2, redRow, redColumn), {255, 0, 0}));
        EXPECT_TRUE(Near(TgaPixel(slot2, blueRow, blueColumn), {0, 0, 255}));
        // Green stays in the middle whichever way the picture is turned, so this check is the same
        // for all cases.
        EXPECT_TRUE(Near(TgaPixel(slot2, 128, 128), {0, 255, 0}));
    }
}

// ---- pictures decoded whole, transparency on white

// Keeps every core but one busy until it goes out of scope: libvips's worker
// threads then finish in any order.
struct BusyMachine {
    // Declared before the threads and therefore ready before the first of them reads it. It guards
    // no other data, so the relaxed load in the loop is enough.
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    BusyMachine() {
        // One spinning thread for each core the machine reports, and two at least, because
        // hardware_concurrency may return 0 when it doesn't know.
        const unsigned count = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([this] {
                // volatile keeps the compiler from dropping the counting, so the thread really
                // uses its core.
                volatile uint64_t spin = 0;
                while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
            });
    }
    ~BusyMachine() {
        // The flag has to be set before the joins, which would otherwise wait for ever. Joining is
        // not optional either: destroying a thread that can still be joined ends the program.
        stop = true;
        for (std::thread& thread : threads) thread.join();
    }
};

// Whether a cut picture is noticed could depend on which worker thread finishes first, so one
// refusal proves little. Each case is decoded 40 times under load and must be refused every time.
TEST(UserPictures, APictureCutShortIsRefusedEveryTimeOnABusyMachine) {
    TempFolder temp;
    struct Case {
        const char* name;
        int width, height;  // of the picture before it is cut
        double keep;        // the share of its bytes that stays
    };
    const Case cases[] = {
        {"small PNG cut in half", 30, 20, 0.5},
        {"photo-sized PNG cut in half", 600, 400, 0.5},
        {"photo-sized PNG without its last tenth", 600, 400, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path whole = temp.path / "whole.png", cut = temp.path / "cut.png";
        WriteThirdsPng(whole, c.width, c.height);
        std::vector<uint8_t> png = ReadBytes(whole);
        // Cuts from the end and rounds down to whole bytes, so the header stays and the pixel data
        // breaks off early.
        png.resize(size_t(double(png.size()) * c.keep));
        test_files::WriteFile(cut, std::string(png.begin(), png.end()));
        // Created after the fixture is written and destroyed at the end of each case, so all 40
        // runs, and the whole picture after them, are decoded while the threads spin.
        BusyMachine busy;
        int accepted = 0;
        for (int run = 0; run < 40; ++run) {
            Picture picture{};
            std::string error;
            // An accepted picture is only counted, so the failure shows how many of the 40 runs
            // went wrong and not just that one did.
            if (DecodeUserPicture(cut.string(), 256, 256, &picture, &error)) {
                ++accepted;
                continue;
            }
            // rfind with position 0 tests whether the message begins with this text, path
            // included.
            EXPECT_EQ(error.rfind(cut.string() + ": not a picture that can be decoded", 0), 0u) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
        EXPECT_EQ(accepted, 0) << "of 40 runs";
        // The same picture whole still decodes.
        Picture picture{};
        std::string error;
        // Shows that the refusals come from the cut and not from the fixture or the load on the
        // machine.
        EXPECT_TRUE(DecodeUserPicture(whole.string(), 256, 256, &picture, &error)) << error;
    }
}

TEST(UserPictures, TransparentPartsComeOutLaidOnWhite) {
    TempFolder temp;
    // 4 x 2 RGBA: opaque red, clear black, clear green, blue at half; then
    // green at a quarter, opaque black, white at half, red nearly clear.
    const uint8_t rgba[4 * 2 * 4] = {
        255, 0,   0, 255, 0, 0, 0, 0,   0,   255, 0,   0,   0,   0, 255, 128,
        0,   255, 0, 64,  0, 0, 0, 255, 255, 255, 255, 128, 255, 0, 0,   8,
    };
    const fs::path png = temp.path / "alpha.png";
    // The last argument is the length of a row in bytes: 4 pixels of 4 channels.
    ASSERT_NE(stbi_write_png(png.c_str(), 4, 2, 4, rgba, 4 * 4), 0);
    struct Case {
        const char* name;
        std::string file;
        std::string make;  // the shell command that makes the fixture from the PNG
        int tolerance;
    };
    const std::string q = "'" + png.string() + "'", d = temp.path.string() + "/";
    // The fixtures must be lossless for a tolerance of 1. For WebP, -exact also keeps the colour
    // under fully clear pixels; for HEIC, full chroma and matrix 0 avoid the conversion away from
    // RGB.
    const Case cases[] = {
        {"PNG", "alpha.png", "true", 1},
        {"WebP, lossless", "alpha.webp", "cwebp -quiet -lossless -exact " + q + " -o '" + d + "alpha.webp'", 1},
        {"HEIC, lossless", "alpha.heic",
         "heif-enc -L -p chroma=444 --matrix_coefficients=0 -o '" + d + "alpha.heic' " + q, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunTool(c.make)) << c.make;
        Picture picture{};
        std::string error;
        // The 4 x 4 box already holds the 4 x 2 picture, and the asserted size shows that it isn't
        // scaled, so pixels can be compared one by one.
        ASSERT_TRUE(DecodeUserPicture(d + c.file, 4, 4, &picture, &error)) << error;
        ASSERT_EQ(picture.width, 4);
        ASSERT_EQ(picture.height, 2);
        for (int i = 0; i < 8; ++i)
            for (int channel = 0; channel < 3; ++channel) {
                const double alpha = rgba[i * 4 + 3] / 255.0;
                // Lays the colour over white by its alpha. Blue at 128 of 255 becomes about 127,
                // 127, 255. Clear black becomes pure white, so a decoder that simply drops the
                // alpha would show 0 there and fail.
                const double expected = rgba[i * 4 + channel] * alpha + 255.0 * (1.0 - alpha);
                // One step of leeway, for results that round the other way.
                EXPECT_NEAR(picture.rgb[size_t(i) * 3 + channel], expected, c.tolerance)
                    << "pixel " << i % 4 << "," << i / 4 << " channel " << channel;
            }
    }
}

// ---- lettering in any language

class Lettering : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // The font is loaded once from the system's DejaVu package and shared by the tests of this
        // suite; without that package they can't run.
        font = LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", &error);
        ASSERT_NE(font, nullptr) << error;
    }
    static void TearDownTestSuite() {
        FreeFont(font);
        font = nullptr;
    }
    static Font* font;
};
Font* Lettering::font = nullptr;

// Lays out each line, notes whether a later font was needed, then draws it and looks for ink where
// every glyph should stand. A missing glyph would leave a gap that the layout alone doesn't
// reveal.
TEST_F(Lettering, EveryScriptAndEmojiIsDrawnFromAFontThatHasIt) {
    struct Case {
        const char* name;
        const char* line;
        bool fallback;  // drawn (partly) by a font after DejaVu Sans Bold
    };
    // The literal with the accents is split before its "e" because a hex escape takes in every hex
    // digit that follows: \xA9e would be read as a single escape.
    const Case cases[] = {
        {"accents",
         "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
         "e, \xC3\x85sa och \xC5\x81ukasz",
         false},
        {"Greek and Cyrillic", "\xCE\xA7\xCF\x81\xCF\x8C\xCE\xBD\xCE\xB9\xCE\xB1 \xD0\xBF\xD1\x80\xD0\xB0\xD0\xB7",
         false},
        {"CJK",
         "\xE7\x94\x9F\xE6\x97\xA5\xE5\xBF\xAB\xE4\xB9\x90 "
         "\xE3\x81\x8A\xE3\x82\x81\xE3\x81\xA7\xE3\x81\xA8\xE3\x81\x86",
         true},
        {"Arabic", "\xD8\xB9\xD9\x8A\xD8\xAF \xD9\x85\xD9\x8A\xD9\x84\xD8\xA7\xD8\xAF \xD8\xB3\xD8\xB9\xD9\x8A\xD8\xAF",
         false},
        {"Hebrew", "\xD7\x99\xD7\x95\xD7\x9D \xD7\x94\xD7\x95\xD7\x9C\xD7\x93\xD7\xAA \xD7\xA9\xD7\x9E\xD7\x97", false},
        {"emoji", "Happy birthday \xF0\x9F\x8E\x82\xF0\x9F\x8E\x89", true},
        {"emoji with a variation selector and joiners",
         "\xE2\x9D\xA4\xEF\xB8\x8F \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LineGlyph> glyphs;
        double width = 0;
        std::string error;
        ASSERT_TRUE(LayOutLine(font, c.line, &glyphs, &width, &error)) << error;
        EXPECT_GT(width, 50);
        // Font 0 is the one loaded for the suite; a higher number is a font further down the
        // chain. One such glyph is enough to count as fallback.
        const bool usedFallback =
            std::any_of(glyphs.begin(), glyphs.end(), [](const LineGlyph& g) { return g.font > 0; });
        EXPECT_EQ(usedFallback, c.fallback);
        std::vector<uint8_t> coverage;
        ASSERT_TRUE(RenderStrip(font, c.line, 0, &coverage, &error)) << error;
        // Every glyph with ink leaves ink in its own columns.
        const int left = kStripMargin + (StripRoom(0) - 2 * kStripMargin - int(width)) / 2;
        int inked = 0;
        for (uint8_t g : coverage) inked += g > 128;
        // Asks for 50 strong pixels a glyph on average, so a line of 4 glyphs needs more than 200.
        // It is an average: a glyph without ink is found by the loop below.
        EXPECT_GT(inked, 200 * int(glyphs.size()) / 4) << "solid strokes for each glyph";
        std::vector<uint32_t> codePoints;
        ASSERT_TRUE(DecodeUtf8(c.line, &codePoints));
        for (const LineGlyph& g : glyphs) {
            // g.character counts code points and not bytes, so the line has to be decoded before
            // the glyph's character can be looked up.
            const uint32_t character = codePoints[g.character];
            // The space, the zero width joiner and the variation selector have no ink of their
            // own, so a blank place is right for them.
            if (character == ' ' || character == 0x200D || character == 0xFE0F) continue;  // drawn as nothing
            const int column = left + int(g.x);
            int around = 0;
            // Looks through 20 columns from where the glyph starts, over the full height, since
            // accents and marks may sit anywhere in it. The second condition keeps a glyph at the
            // end inside the strip.
            for (int x = column; x < column + 20 && x < kStripWidth; ++x)
                for (int y = 0; y < kStripHeight; ++y) around += coverage[size_t(y) * kStripWidth + size_t(x)] > 0;
            EXPECT_GT(around, 0) << "no ink near glyph of character " << g.character;
        }
    }
}

TEST_F(Lettering, RightToLeftTextRunsRightToLeftInsideItsLine) {
    struct Case {
        const char* name;
        const char* line;
        std::vector<size_t> visualOrder;  // characters (code point index) left to right, spaces left out
    };
    // Hebrew "shalom" is shin lamed vav final-mem; the mixed line puts it between Latin words.
    const Case cases[] = {
        {"Hebrew alone: the first letter at the right", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", {3, 2, 1, 0}},
        {"Hebrew inside a Latin line", "ab \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D cd", {0, 1, 6, 5, 4, 3, 8, 9}},
        {"Latin inside a Hebrew line", "\xD7\xA9\xD7\x9C ab \xD7\x95\xD7\x9D", {7, 6, 3, 4, 1, 0}},
        {"digits keep their order in Hebrew", "\xD7\xA9 12", {2, 3, 0}},
    };
    // In the mixed line the letters a and b are characters 0 and 1, the Hebrew word is 3 to 6 and
    // "cd" is 8 and 9. Only the Hebrew run is reversed on screen, which gives 0 1 6 5 4 3 8 9. In
    // the digits case the 1 and 2 stand left of the letter but keep their own order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LineGlyph> glyphs;
        double width = 0;
        std::string error;
        ASSERT_TRUE(LayOutLine(font, c.line, &glyphs, &width, &error)) << error;
        std::vector<uint32_t> codePoints;
        ASSERT_TRUE(DecodeUtf8(c.line, &codePoints));
        std::vector<size_t> order;
        // Below any position, so a first glyph at 0 passes. Equal positions pass as well, as for a
        // mark placed on its letter.
        double lastX = -1;
        for (const LineGlyph& g : glyphs) {
            EXPECT_GE(g.x, lastX) << "glyphs come left to right";
            lastX = g.x;
            if (codePoints[g.character] != ' ') order.push_back(g.character);
        }
        EXPECT_EQ(order, c.visualOrder);
    }
}

TEST_F(Lettering, ACharacterNoFontHasIsNamed) {
    struct Case {
        const char* name;
        const char* line;
        const char* message;
    };
    // Tells three reasons apart: U+E000 is kept for private use, U+0378 (CD B8) is assigned to
    // nothing, and U+1F973 is a real character that the fonts at hand lack. The last case holds
    // only while no font of the chain on this machine has that emoji.
    const Case cases[] = {
        {"private use", "cake \xEE\x80\x80", "U+E000 is not a character (private use)"},
        {"unassigned", "\xCD\xB8 and more", "U+0378 is not a character (unassigned)"},
        {"a character no font of the chain has", "party \xF0\x9F\xA5\xB3", "no font here draws \xF0\x9F\xA5\xB3 (U+1F973)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LineGlyph> glyphs;
        double width = 0;
        std::string error;
        EXPECT_FALSE(LayOutLine(font, c.line, &glyphs, &width, &error));
        EXPECT_EQ(error, c.message);
        std::vector<uint8_t> coverage;
        // Drawing has to refuse the line with the same words as laying it out, so a user gets the
        // same reason whichever step comes first.
        EXPECT_FALSE(RenderStrip(font, c.line, 0, &coverage, &error));
        EXPECT_EQ(error, c.message);
    }
}

// ---- the title and runs that build on each other

static std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(UserGreeting, TitleIsWrittenAsGivenUpToTwoHundredBytes) {
    TempFolder temp;
    struct Case {
        const char* name;
        std::string title;
    };
    // The limit counts bytes: 198 letters and one e acute of two bytes are 199 characters but
    // exactly 200 bytes, the longest title accepted.
    const Case cases[] = {
        {"plain", "Happy 40th, Ann!"},
        {"emoji and scripts", "\xF0\x9F\x8E\x82 \xE7\x94\x9F\xE6\x97\xA5 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        {"exactly 200 bytes", std::string(198, 'x') + "\xC3\xA9"},
    };
    const fs::path out = temp.path / "data";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = RunMakeGreeting({"--title", c.title, "--out", out.string()}, temp.path);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        // The file holds the title's bytes and nothing else, neither a newline nor a NUL at the
        // end.
        EXPECT_TRUE(ReadBytes(out / "140.txt") == Bytes(c.title));
    }
}

// A chain of runs on one folder, each building on the files the last one left. The order matters:
// later expectations count on the photo from the first run and on the title Bob from the second
// step.
TEST(UserGreeting, EachRunChangesOnlyWhatItsOptionsNameAndResetRestoresTheCommittedFiles) {
    TempFolder temp;
    WriteThirdsPng(temp.path / "thirds.png", 300, 100);
    WriteText(temp.path / "first.txt", "First greeting\n");
    WriteText(temp.path / "second.txt", "Second greeting\n");
    const fs::path out = temp.path / "data";
    const std::string o = out.string();
    // Reads every file of the folder into memory under its name, so two moments can be compared
    // after the files themselves have been overwritten.
    const auto snapshot = [&] {
        std::map<std::string, std::vector<uint8_t>> files;
        for (const auto& entry : fs::directory_iterator(out)) files[entry.path().filename()] = ReadBytes(entry.path());
        return files;
    };
    const std::vector<std::string> stripNames = PartFiles(kPartLines), photoNames = PartFiles(kPartPhotos);

    // The folder doesn't exist yet, so even the parts without an option are written from the
    // built-in set, and the summary lists all seven as changed.
    RunResult result = RunMakeGreeting({"--photo", (temp.path / "thirds.png").string(), "--lines",
                                        (temp.path / "first.txt").string(), "--title", "Ann", "--out", o},
                                       temp.path);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, "make-greeting: " + o + ": changed tune, photo mask, background, photos, lines, title\n");
    const auto first = snapshot();

    struct Step {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> changedFiles;  // every other file keeps its bytes
        std::string summary;
    };
    // The first step expects every strip file to change, as one line of text repeats over all ten
    // strips. The last step gives no options at all and must leave every byte as it is.
    const Step steps[] = {
        {"new lines keep the photos and the title",
         {"--lines", (temp.path / "second.txt").string()},
         stripNames,
         ": changed lines; kept tune, photo mask, background, photos, title"},
        {"a new title keeps the lines",
         {"--title", "Bob"},
         {"140.txt"},
         ": changed title; kept tune, photo mask, background, photos, lines"},
        {"no options change nothing",
         {},
         {},
         ": nothing changed (kept tune, photo mask, background, photos, lines, title)"},
    };
    EXPECT_EQ(result.errors, "") << "no progress lines when stderr is not a terminal";
    // A copy that moves on with each step, while first keeps the state after the first run for the
    // checks at the end.
    auto before = first;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::vector<std::string> arguments = step.arguments;
        arguments.insert(arguments.end(), {"--out", o});
        result = RunMakeGreeting(arguments, temp.path);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(result.output, "make-greeting: " + o + step.summary + "\n");
        const auto after = snapshot();
        // Ends the test if a file came or went, because before.at throws for a name it doesn't
        // know.
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [name, bytes] : after) {
            const bool expectedChange =
                std::find(step.changedFiles.begin(), step.changedFiles.end(), name) != step.changedFiles.end();
            // Checks both directions: a file that should change but didn't fails just as one that
            // changed without being asked.
            EXPECT_EQ(bytes != before.at(name), expectedChange) << name;
        }
        before = after;
    }
    EXPECT_TRUE(before.at("140.txt") == Bytes("Bob"));
    EXPECT_TRUE(before.at("120.tga") == first.at("120.tga")) << "the user's photo is kept over later runs";

    // Files deleted by hand come back as the built-in ones; the rest stays,
    // also the other slots of a part.
    fs::remove(out / "107.tga");
    // Only one file of the photos is deleted. The run must rebuild this slot with the built-in
    // picture and leave the user's photo in 120 alone, so gaps are filled by file and not by part.
    fs::remove(out / "125.tga");
    result = RunMakeGreeting({"--out", o}, temp.path);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_TRUE(ReadBytes(out / "107.tga") == ReadBytes(fs::path(WOBIX_SOURCE_DIR) / "data" / "107.tga"));
    EXPECT_TRUE(ReadBytes(out / "125.tga") == ReadBytes(fs::path(WOBIX_SOURCE_DIR) / "data" / "125.tga"));
    EXPECT_TRUE(ReadBytes(out / "120.tga") == first.at("120.tga"));
    EXPECT_TRUE(ReadBytes(out / "140.txt") == Bytes("Bob"));

    // --reset: exactly the committed files.
    result = RunMakeGreeting({"--reset", "--out", o}, temp.path);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // The background counts as kept because the run before had already restored the built-in one.
    // The summary thus tells what differs from before, not what the option covers.
    EXPECT_EQ(result.output,
              "make-greeting: " + o + ": changed photos, lines, title; kept tune, photo mask, background\n");
    for (const char* name : kDataFiles) {
        EXPECT_TRUE(ReadBytes(out / name) == ReadBytes(fs::path(WOBIX_SOURCE_DIR) / "data" / name)) << name;
    }
    // --reset with an option: the built-in greeting with that one change.
    result = RunMakeGreeting({"--reset", "--title", "Cy", "--out", o}, temp.path);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_TRUE(ReadBytes(out / "140.txt") == Bytes("Cy"));
    // Strip 135 is still the built-in one, so the title given with --reset doesn't bring back any
    // earlier lines.
    EXPECT_TRUE(ReadBytes(out / "135.tga") == ReadBytes(fs::path(WOBIX_SOURCE_DIR) / "data" / "135.tga"));
}

// Progress is shown only on a terminal, so the usual helper, which sends stderr to a file, can't
// test it. The run gets a pseudo terminal and the recording is searched for the steps in their
// order.
TEST(UserGreeting, OnATerminalSlowStepsShowProgressThenTheSummary) {
    TempFolder temp;
    WriteThirdsPng(temp.path / "a.png", 60, 40);
    WriteThirdsPng(temp.path / "b.png", 40, 60);
    const fs::path out = temp.path / "data";
    // script(1) gives the run a pseudo terminal and records what it shows.
    const fs::path shown = temp.path / "shown.txt";
    // script takes the whole command as one argument, hence the double quotes outside and the
    // single quotes around each path inside. Its -e option passes on the exit code of
    // make-greeting, so the check below sees a failed run.
    const std::string command = std::string("script -qefc \"'") + WOBIX_BINARY_DIR + "/make-greeting' --photo '" +
                                (temp.path / "a.png").string() + "' --photo '" + (temp.path / "b.png").string() +
                                "' --out '" + out.string() + "'\" '" + shown.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> bytes = ReadBytes(shown);
    const std::string text(bytes.begin(), bytes.end());
    struct Step {
        const char* name;
        std::string text;
    };
    // Each progress text starts with a carriage return, which puts it over the one before on the
    // same line. The summary is listed without one.
    const Step steps[] = {
        {"first photo", "\rmake-greeting: photo 1/2 a.png"},
        {"second photo", "\rmake-greeting: photo 2/2 b.png"},
        {"a strip", "\rmake-greeting: lettering strip 10/10"},
        {"writing", "\rmake-greeting: writing " + out.string()},
        {"summary", "make-greeting: " + out.string() + ": changed tune, photo mask, background, photos, lines, title"},
    };
    size_t at = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each search starts where the last match ended, so the texts have to appear in this order
        // and not merely somewhere in the recording.
        const size_t found = text.find(step.text, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found + step.text.size();
    }
    // The progress line is cleared before the summary, which ends the output.
    EXPECT_NE(text.rfind("\r" + std::string(75, ' ') + "\r"), std::string::npos);
    const std::string rest = text.substr(at);  // a terminal ends lines with \r\n; script(1) adds its own trailer
    EXPECT_EQ(rest.substr(0, 2), "\r\n");
    EXPECT_EQ(rest.find("make-greeting"), std::string::npos) << "nothing after the summary: " << rest;
}
