// The XM reader: the format as read (signature, header, patterns, instruments,
// samples) and the bounds it adds for damaged and absurd files. Modules are
// built here with xmwrite, and damaged with byte edits after writing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>  // malloc_trim
#endif

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/song_checks.h"
#include "module/point_memory.h"
#include "module/song.h"
#include "module/song_internal.h"  // LoadXmFailure, LoadXmWarning
#include "stream/stream.h"
#include "xmwrite/xm_writer.h"

namespace {

// Fixed places in every module written with the default header size.
enum : size_t {
    // The module header's size field sits at byte 60 and counts from its own position, so the
    // patterns begin at 60 plus its value.
    kHeaderSizeAt = 60,
    kSongLengthAt = 64,
    kRestartAt = 66,
    kChannelsAt = 68,
    kPatternCountAt = 70,
    kInstrumentCountAt = 72,
    // 60 plus the default header size of 276. Tests that edit or cut pattern and instrument bytes
    // count from here, so they hold only for modules that leave headerSize at its default.
    kFirstPatternAt = 336,
};

// Lets a unique_ptr hand a Song to ReleaseSong, so what hangs on the Song goes with it instead of
// only the record. unique_ptr does not call the deleter for null, so a refused load needs no
// special case.
struct SongDeleter {
    void operator()(Song* song) const { ReleaseSong(song); }
};
using SongPtr = std::unique_ptr<Song, SongDeleter>;

// Loads bytes through the memory stream, as the program does. failure gets the
// reader's reason when the file is refused, warning where a loaded file is cut.
SongPtr Load(const std::vector<uint8_t>& bytes, std::string* failure = nullptr, std::string* warning = nullptr) {
    // Routes the stream layer to the memory callbacks and points them at the caller's bytes, so
    // the vector has to outlive the StreamClose below. The size is passed as int32_t, which limits
    // a test module to less than 2 GiB.
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    MemoryAttach(bytes.data(), int32_t(bytes.size()));
    Stream* stream = StreamOpen("");
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so only
    // compile in functions returning void.
    EXPECT_NE(stream, nullptr);
    // A raw pointer until the load has succeeded: the refusal path below hands it to ReleaseSong
    // itself, and only a loaded Song is wrapped in a SongPtr.
    Song* song = new Song{};
    const bool loaded = LoadXm(song, stream);
    StreamClose(stream);
    // Both texts are copied into strings, so what a test holds does not depend on what a later
    // Load does with the reader's own text.
    if (failure) *failure = LoadXmFailure();
    if (warning) *warning = LoadXmWarning();
    if (!loaded) {
        EXPECT_STRNE(LoadXmFailure(), "") << "a refused file needs a reason";
        // A refused load can leave the Song partly filled, and nothing else owns it at this point.
        // Without this call the sanitizer build would report whatever had been read as leaked.
        ReleaseSong(song);
        return nullptr;
    }
    // A loaded file leaves the failure text empty even when it was cut; the cut shows only in the
    // warning. A failure text left over from an earlier refused file would be caught here.
    EXPECT_STREQ(LoadXmFailure(), "");
    // The loaded Song is checked against the guarantees here, so tests get that check without
    // asking for it. The streamed text is evaluated only if the expectation fails, which is when
    // violation is not null.
    const char* violation = SongGuaranteeViolation(song);
    EXPECT_EQ(violation, nullptr) << violation;
    return SongPtr(song);
}

// Writes the low 16 bits in the file's little-endian order: 0x1234 is stored as 34 12. Higher bits
// are dropped, and at() throws for a place outside the file instead of writing past the vector.
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes.at(at) = uint8_t(value);
    bytes.at(at + 1) = uint8_t(value >> 8);
}

// Low half first, so 0xFFFFFFC4 is stored as C4 FF FF FF.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    PutU16(bytes, at, value & 0xFFFF);
    PutU16(bytes, at + 2, value >> 16);
}

// Fields left at 0 count as absent. In a packed pattern a cell with only a note becomes the mask
// 0x81 and the note byte, which MaskBytes relies on.
XmCell Cell(uint8_t note, uint8_t instrument, uint8_t volumeColumn = 0, uint8_t effect = 0, uint8_t effectParam = 0) {
    return XmCell{note, instrument, volumeColumn, effect, effectParam};
}

// The points are 8-bit values, -128 to 127, although the vector holds int16_t; the reader returns
// them multiplied by 256. Loop start and length are given in points here, unlike a HeaderEdit,
// which writes the file's raw byte values.
XmSample Sample8(std::vector<int16_t> points, uint8_t loopBits = 0, uint32_t loopStart = 0, uint32_t loopLength = 0) {
    XmSample sample;
    sample.points = std::move(points);
    sample.loopBits = loopBits;
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
    return sample;
}

// Takes full-range 16-bit points, which come back from the reader unscaled. The loop is again in
// points, so a loop over a whole sample is 0 and points.size(), whatever the width.
XmSample Sample16(std::vector<int16_t> points, uint8_t loopBits = 0, uint32_t loopStart = 0, uint32_t loopLength = 0) {
    XmSample sample = Sample8(std::move(points), loopBits, loopStart, loopLength);
    sample.sixteenBit = true;
    return sample;
}

// A small complete module: 4 channels, orders 0 1 0, two 4-row patterns, two
// instruments (two samples, then one).
XmModule SmallModule() {
    XmModule module;
    module.name = "small";
    module.orders = {0, 1, 0};
    XmPattern first;
    first.rowCount = 4;
    // 4 rows of 4 channels, stored row by row: cell 5 is row 1 channel 1, cell 10 is row 2 channel
    // 2 and cell 15 is row 3 channel 3.
    first.cells.resize(16);
    first.cells[0] = Cell(XmNote("C-4"), 1, 0x40, 0x0C, 0x20);
    first.cells[5] = Cell(97, 0);
    first.cells[10] = Cell(XmNote("A-5"), 2, 0, 0x0F, 3);
    XmPattern second = first;
    // Unpacked, so the 16 cells take exactly 5 bytes each. CutShortStructuresPlayAsFarAsTheyGo
    // uses those 80 bytes to work out where the first instrument begins.
    second.pack = false;
    second.cells[15] = Cell(XmNote("G-2"), 1);
    module.patterns = {first, second};
    XmInstrument one;
    one.name = "one";
    // The first sample loops forward over points 2 to 4 and so stops one short of its 6 points;
    // the second is 16-bit. One module thereby covers both widths and a loop that ends inside the
    // data.
    one.samples = {Sample8({0, 10, 20, 30, 40, 50}, 1, 2, 3), Sample16({100, -100, 200, -200})};
    one.noteSampleMap[48] = 1;
    one.volumeEnvelope.points = {{0, 64}, {10, 32}, {20, 0}};
    one.volumeEnvelope.flags = kEnvelopeOn | kEnvelopeSustain;
    // Below the count of 3 points, so the reader keeps both the index and the sustain flag.
    one.volumeEnvelope.sustainPoint = 1;
    one.fadeout = 0x0123;
    XmInstrument two;
    two.name = "two";
    two.samples = {Sample8({5, 6, 7, 8, 9, 10, 11, 12}, 2, 4, 4)};
    module.instruments = {one, two};
    return module;
}

// The module header ---------------------------------------------------------------

TEST(XmSignature, OnlyTheExactSeventeenBytesPass) {
    const std::vector<uint8_t> good = WriteXm(SmallModule());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* failure;  // null: loads
    };
    std::vector<uint8_t> noBlank = good;
    // Index 16 is the seventeenth byte, the blank that ends the signature.
    noBlank[16] = 'x';
    std::vector<uint8_t> lowerCase = good;
    lowerCase[0] = 'e';
    // The rows walk the boundaries: 16 bytes fail as a signature, 17 bytes pass it but lack the
    // header, and 335 bytes miss the full 336-byte header by one. The differing reasons show which
    // stage refused the file.
    const Case cases[] = {
        {"the signature with its blank", good, nullptr},
        {"\"Extended Module:\" then not a blank", noBlank, "not an XM module"},
        {"a different first letter", lowerCase, "not an XM module"},
        {"an empty stream", {}, "not an XM module"},
        {"sixteen bytes of the signature", std::vector<uint8_t>(good.begin(), good.begin() + 16), "not an XM module"},
        {"the signature alone", std::vector<uint8_t>(good.begin(), good.begin() + 17),
         "the module header is cut short"},
        {"the header without its last order byte", std::vector<uint8_t>(good.begin(), good.begin() + 335),
         "the module header is cut short"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to failures reported from here on, including those raised inside
        // Load, which could not otherwise tell which case it was running.
        SCOPED_TRACE(c.name);
        std::string failure;
        SongPtr song = Load(c.bytes, &failure);
        if (c.failure) {
            EXPECT_EQ(song, nullptr);
            EXPECT_EQ(failure, c.failure);
        } else {
            EXPECT_NE(song, nullptr);
        }
    }
}

// With sizes 276, 280, 300 and 1000 the patterns begin at 336, 340, 360 and 1060, while the fields
// stay where they are. A reader that assumed 336 would decode filler as a pattern in the last
// three.
TEST(XmHeader, FieldsAtFixedOffsetsWhateverTheHeaderSize) {
    for (uint32_t headerSize : {276u, 280u, 300u, 1000u}) {
        SCOPED_TRACE(headerSize);
        XmModule module = SmallModule();
        module.headerSize = headerSize;
        // Has to stay below the song length of 3, or the reader would replace it with 0.
        module.restartPosition = 2;
        module.channelCount = 4;
        module.flags = 0;
        module.speed = 4;
        module.bpm = 150;
        SongPtr song = Load(WriteXm(module));
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->songLength, 3);
        EXPECT_EQ(song->restartPosition, 2);
        EXPECT_EQ(song->channelCount, 4);
        EXPECT_EQ(song->fileChannelCount, 4);
        EXPECT_EQ(song->patternCount, 2);
        // One more than the highest pattern number among the played orders: 0 1 0 gives 2.
        EXPECT_EQ(song->usedPatternCount, 2);
        EXPECT_EQ(song->instrumentCount, 2);
        EXPECT_EQ(song->flags, 0);
        EXPECT_EQ(song->defaultSpeed, 4);
        EXPECT_EQ(song->defaultBpm, 150);
        EXPECT_EQ(song->orderTable[1], 1);
        EXPECT_EQ(song->initialGlobalVolume, 64);
        EXPECT_STREQ(song->name, "small");
        // The patterns were found at 60 + header size: the cells decode.
        EXPECT_EQ(song->patterns[0].cells[0].note, XmNote("C-4"));
        // The last cell of the second pattern. It comes out right only if the first pattern's
        // cells were consumed to the exact byte and the second was then read from its own start.
        EXPECT_EQ(song->patterns[1].cells[15].note, XmNote("G-2"));
        // The reader leaves the engine's routines to the front end.
        EXPECT_EQ(song->tickCallback, nullptr);
        EXPECT_EQ(song->resetCallback, nullptr);
    }
}

// The reader has to add 60 to the size without overflowing. A start exactly at the end of the file
// is still accepted, with a warning, as the 336-byte cut in CutShortStructuresPlayAsFarAsTheyGo
// shows, so refusal begins one byte further.
TEST(XmHeader, PatternsThatWouldBeginOutsideTheFileAreRefused) {
    const std::vector<uint8_t> good = WriteXm(SmallModule());
    struct Case {
        const char* name;
        uint32_t headerSize;
        const char* failure;
    };
    // The first size puts the start at good.size() + 1. The last, 4294967236, gives exactly 2^32
    // when 60 is added, which a 32-bit sum would turn into 0, a place inside the file.
    const Case cases[] = {
        {"just past the end", uint32_t(good.size() - 60 + 1), nullptr},  // reason below: computed from the size
        {"far beyond", 4000000000u, "the header size 4000000000 puts the patterns outside the file"},
        {"wrapping to 0 in 32 bits", 0xFFFFFFC4u, "the header size 4294967236 puts the patterns outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, kHeaderSizeAt, c.headerSize);
        std::string failure;
        EXPECT_EQ(Load(bytes, &failure), nullptr);
        // A null failure means the text depends on the size of the written module, so it is built
        // from the number instead of being spelled out in the table.
        const std::string expected =
            c.failure ? c.failure
                      : "the header size " + std::to_string(c.headerSize) + " puts the patterns outside the file";
        EXPECT_EQ(failure, expected);
    }
}

TEST(XmHeader, SongLengthAndRestartPositionAreBounded) {
    struct Case {
        const char* name;
        uint16_t songLength;
        uint16_t restart;
        int expectedLength;
        int expectedRestart;
    };
    // The length is held to 1 to 256 first, and the restart position must then lie from 0 to below
    // that bounded length. Both are signed 16-bit values in the file: 0xFFFF is -1 and 0x8000 is
    // -32768. Length 0 with restart 1 becomes length 1, and since 1 is no longer below the length,
    // the restart becomes 0.
    const Case cases[] = {
        {"as read", 3, 2, 3, 2},
        {"restart at the length becomes 0", 3, 3, 3, 0},
        {"restart far beyond becomes 0", 3, 200, 3, 0},
        {"negative restart becomes 0", 3, 0xFFFF, 3, 0},
        {"length 0 becomes 1", 0, 0, 1, 0},
        {"length 0 with restart 1 becomes 1 and 0", 0, 1, 1, 0},
        {"length 256 stays", 256, 255, 256, 255},
        {"length 300 becomes 256", 300, 5, 256, 5},
        {"negative length becomes 1", 0x8000, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = WriteXm(SmallModule());
        // Edited after writing, so the order table keeps its entries 0 1 0 whatever length the
        // header then claims.
        PutU16(bytes, kSongLengthAt, c.songLength);
        PutU16(bytes, kRestartAt, c.restart);
        SongPtr song = Load(bytes);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->songLength, c.expectedLength);
        EXPECT_EQ(song->restartPosition, c.expectedRestart);
        // The order table beyond the third entry is 0 here: no padding needed.
        EXPECT_EQ(song->patternCount, 2);
    }
}

// Patterns ------------------------------------------------------------------------

// One channel, patterns given as cells, no instruments.
XmModule OneChannel(std::vector<XmPattern> patterns) {
    XmModule module;
    module.channelCount = 1;
    module.patterns = std::move(patterns);
    // Plays the patterns in order, one order each. An order is a single byte, so pattern 256 would
    // wrap to 0; a test with more patterns starts from an empty list and sets its own orders.
    for (size_t p = 0; p < module.patterns.size(); ++p) module.orders.push_back(uint8_t(p));
    return module;
}

// The row count is independent of the cells, so a pattern can declare rows and store no cells at
// all: Rows(10, {}) is written with packed size 0. With one channel, cell n is row n.
XmPattern Rows(int rowCount, std::vector<XmCell> cells, bool pack = true) {
    XmPattern pattern;
    pattern.rowCount = rowCount;
    pattern.cells = std::move(cells);
    pattern.pack = pack;
    return pattern;
}

TEST(XmPatterns, CellsAsStored) {
    const XmCell loud = Cell(XmNote("C-4"), 1, 0x40, 0x0A, 0x0F);
    struct Case {
        const char* name;
        XmCell written;
        bool pack;
        NoteCell expected;
    };
    // Two values change on the way in: note 97 becomes 255, while its neighbours 98 and 127 stay,
    // and an instrument above 128 becomes 0. The rest must come back as written, from packed and
    // unpacked cells alike.
    const Case cases[] = {
        {"every field, packed", loud, true, {XmNote("C-4"), 1, 0x40, 0x0A, 0x0F}},
        {"every field, unpacked", loud, false, {XmNote("C-4"), 1, 0x40, 0x0A, 0x0F}},
        {"key-off 97 reads back as 255", Cell(97, 0), true, {255, 0, 0, 0, 0}},
        {"note 98 unchanged", Cell(98, 1), true, {98, 1, 0, 0, 0}},
        {"note 127 unchanged", Cell(127, 1), false, {127, 1, 0, 0, 0}},
        {"instrument 128 kept", Cell(1, 128), true, {1, 128, 0, 0, 0}},
        {"instrument 129 reads back as 0", Cell(1, 129), true, {1, 0, 0, 0, 0}},
        {"instrument 255 reads back as 0", Cell(1, 255), false, {1, 0, 0, 0, 0}},
        {"only an effect parameter", Cell(0, 0, 0, 0, 0x33), true, {0, 0, 0, 0, 0x33}},
        // An unpacked cell whose first byte is 0: note 0, four more bytes consumed.
        {"unpacked with note 0", Cell(0, 5, 0x10, 0x0E, 0x91), false, {0, 5, 0x10, 0x0E, 0x91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cell sits between two others, so a wrong byte count shows in the next one.
        const XmCell marker = Cell(XmNote("B-7"), 7, 0x50, 0x0F, 0x77);
        // The marker has all five fields set and is compared by its first and last one, so a
        // reader that took one byte too many or too few for the middle cell would show it in
        // cells[2].
        SongPtr song = Load(WriteXm(OneChannel({Rows(3, {marker, c.written, marker}, c.pack)})));
        ASSERT_NE(song, nullptr);
        const NoteCell* cells = song->patterns[0].cells;
        // Compares the whole cell at once; the message prints the five fields so a failure shows
        // which one differs.
        EXPECT_EQ(std::memcmp(&cells[1], &c.expected, sizeof(NoteCell)), 0)
            << int(cells[1].note) << " " << int(cells[1].instrument) << " " << int(cells[1].volumeColumn) << " "
            << int(cells[1].effect) << " " << int(cells[1].effectParam);
        EXPECT_EQ(cells[2].note, XmNote("B-7"));
        EXPECT_EQ(cells[2].effectParam, 0x77);
    }
}

TEST(XmPatterns, MaskBytes) {
    // Row 0: a mask of 0x80 alone (an empty cell, one byte); row 1: a note.
    std::vector<uint8_t> bytes = WriteXm(OneChannel({Rows(2, {Cell(0, 0, 0, 0, 0), Cell(XmNote("D-3"), 0)})}));
    // A pattern header takes 9 bytes, so the first cell byte is at 336 + 9 = 345.
    const size_t cellsAt = kFirstPatternAt + 9;
    // The two assertions pin down what the writer produced, so that the edit below is known to hit
    // the second cell's mask and not some other byte.
    ASSERT_EQ(bytes[cellsAt], 0x80);
    ASSERT_EQ(bytes[cellsAt + 1], 0x81);
    {
        SongPtr song = Load(bytes);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->patterns[0].cells[0].note, 0);
        EXPECT_EQ(song->patterns[0].cells[1].note, XmNote("D-3"));
    }
    // Mask bits 0x20 and 0x40 read nothing.
    bytes[cellsAt + 1] = 0xE1;
    SongPtr song = Load(bytes);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patterns[0].cells[1].note, XmNote("D-3"));
    EXPECT_EQ(song->patterns[0].cells[1].instrument, 0);
}

// The number of cells to read comes from rows times channels, not from the declared byte count.
// The claims 1 and 3 are below what the two cells take, 100 and 65535 are above it, and none of
// them may move the second pattern.
TEST(XmPatterns, PackedSizeOnlyTestedForZero) {
    const XmCell a = Cell(XmNote("C-1"), 1);
    const XmCell b = Cell(XmNote("E-1"), 2, 0, 3, 4);
    const std::vector<uint8_t> good = WriteXm(OneChannel({Rows(2, {a, b}), Rows(1, {b})}));
    for (uint16_t claimed : {1, 3, 100, 0xFFFF}) {
        SCOPED_TRACE(claimed);
        std::vector<uint8_t> bytes = good;
        // The packed size is the 16-bit field at offset 7 of the 9-byte pattern header.
        PutU16(bytes, kFirstPatternAt + 7, claimed);
        SongPtr song = Load(bytes);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->patterns[0].cells[1].effectParam, 4);
        EXPECT_EQ(song->patterns[1].cells[0].note, XmNote("E-1"));  // read right after the last cell
    }
}

// With packed size 0 the next pattern header follows directly, at 336 + 9 = 345. Reading ten cells
// there would swallow the second pattern; dropping the rows would shorten the song.
TEST(XmPatterns, EmptyPatternKeepsItsRowsAndConsumesNoCells) {
    const std::vector<uint8_t> bytes =
        WriteXm(OneChannel({Rows(10, {}), Rows(2, {Cell(0, 0), Cell(XmNote("F-2"), 3)})}));
    ASSERT_EQ(bytes[kFirstPatternAt + 7], 0);  // packed size 0
    SongPtr song = Load(bytes);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patterns[0].rowCount, 10);
    for (int row = 0; row < 10; ++row) EXPECT_EQ(song->patterns[0].cells[row].note, 0);
    EXPECT_EQ(song->patterns[1].cells[1].note, XmNote("F-2"));
}

// The file stores patterns 0 to 12, but the orders play pattern 20, so the reader must supply 13
// to 20 itself. Without them an order would point past the pattern table.
TEST(XmPatterns, PlayedButMissingPatternsAreSixtyFourEmptyRows) {
    XmModule module;
    module.channelCount = 2;
    module.patterns.assign(13, Rows(4, {Cell(XmNote("C-4"), 1)}));
    module.orders = {0, 5, 20, 12};
    // Entries past the song length are still written to the file, and order 10 must exist before
    // it can be given the stray number 200.
    module.orders.resize(30, 0);
    module.orders[10] = 200;  // beyond songLength: does not count
    // Set explicitly because 30 orders are listed and only the first four are to be played: 0, 5,
    // 20 and 12, whose highest number makes 21 patterns.
    module.songLength = 4;
    SongPtr song = Load(WriteXm(module));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->usedPatternCount, 21);
    EXPECT_EQ(song->patternCount, 21);
    for (int p = 13; p <= 20; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(song->patterns[p].rowCount, 64);
        // 64 rows of 2 channels, so the loop covers all 128 cells of the supplied pattern.
        for (int i = 0; i < 64 * 2; ++i) EXPECT_EQ(song->patterns[p].cells[i].note, 0);
    }
    EXPECT_EQ(song->patterns[12].rowCount, 4);
    EXPECT_EQ(song->patterns[12].cells[0].note, XmNote("C-4"));
}

// A loaded pattern has 1 to 256 rows. Rows beyond 256 must still be decoded, because only their
// bytes tell where the next pattern starts; the pattern after each case checks that place.
TEST(XmPatterns, RowCountsAreBoundedAndTheRestIsDecoded) {
    struct Case {
        const char* name;
        int rows;
        int expectedRows;
    };
    const Case cases[] = {
        {"one row", 1, 1},
        {"zero rows become one empty row", 0, 1},
        {"256 rows", 256, 256},
        {"300 rows keep the first 256", 300, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<XmCell> cells(size_t(c.rows));
        // Notes run from 1 to 96 and start over, which avoids 97, the key-off that would read back
        // as 255. Row 255 holds note 64 and row 299 holds note 12, so keeping the last 256 rows
        // instead of the first would be noticed.
        for (int row = 0; row < c.rows; ++row) cells[size_t(row)] = Cell(uint8_t(1 + row % 96), 1);
        const XmCell after = Cell(XmNote("B-6"), 9);
        SongPtr song = Load(WriteXm(OneChannel({Rows(c.rows, cells), Rows(1, {after})})));
        ASSERT_NE(song, nullptr);
        const Pattern& pattern = song->patterns[0];
        EXPECT_EQ(pattern.rowCount, c.expectedRows);
        if (c.rows == 0) {
            EXPECT_EQ(pattern.cells[0].note, 0);
        }
        if (c.rows > 0) {
            EXPECT_EQ(pattern.cells[pattern.rowCount - 1].note, 1 + (pattern.rowCount - 1) % 96);
        }
        EXPECT_EQ(song->patterns[1].cells[0].note, XmNote("B-6"));
        EXPECT_EQ(song->patterns[1].cells[0].instrument, 9);
    }
}

// At most 32 channels are kept per row, but the file's full row width still sets the stride
// through its cells. The width as declared survives in fileChannelCount.
TEST(XmPatterns, ChannelCounts) {
    struct Case {
        const char* name;
        int channels;
        int expected;
    };
    const Case cases[] = {
        {"no channels", 0, 0}, {"one", 1, 1}, {"32", 32, 32}, {"33 keep 32", 33, 32}, {"64 keep 32", 64, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmModule module;
        module.channelCount = uint16_t(c.channels);
        module.orders = {0, 1};
        XmPattern first = Rows(2, {});
        // Instruments run from 1 to 64, below the limit of 128 past which the reader would turn
        // them into 0.
        for (int i = 0; i < 2 * c.channels; ++i) first.cells.push_back(Cell(uint8_t(1 + i % 96), uint8_t(1 + i % 64)));
        XmPattern second = Rows(1, {Cell(XmNote("C-7"), 77)});
        module.patterns = {first, second};
        module.instruments = {XmInstrument{}};
        SongPtr song = Load(WriteXm(module));
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->channelCount, c.expected);
        EXPECT_EQ(song->fileChannelCount, c.channels);
        for (int row = 0; row < 2; ++row)
            for (int channel = 0; channel < c.expected; ++channel) {
                // The two sides use different strides. With 33 channels in the file, row 1 channel
                // 0 is file cell 33, instrument 34, and must land in loaded cell 32, right after
                // the 32 kept cells of row 0.
                const int i = row * c.channels + channel;  // the cell's place in the file
                EXPECT_EQ(song->patterns[0].cells[row * c.expected + channel].instrument, 1 + i % 64);
            }
        if (c.channels > 0) {
            EXPECT_EQ(song->patterns[1].cells[0].instrument, 77);
        }
        EXPECT_EQ(song->instrumentCount, 1);  // the instruments after the patterns were found
    }
}

// An order is one byte, so no song can play a pattern above 255. Patterns 256 and 257 have to be
// read through nevertheless, since the instruments come after them.
TEST(XmPatterns, PatternNumbersFrom256OnAreDecodedAndDropped) {
    XmModule module = OneChannel({});
    module.patterns.assign(258, Rows(1, {Cell(XmNote("C-3"), 1)}));
    // Two rows and other notes set the last kept pattern apart from its neighbours, so dropping
    // one pattern too many or too few would show.
    module.patterns[255] = Rows(2, {Cell(XmNote("D-3"), 2), Cell(XmNote("E-3"), 3)});
    module.orders = {255};
    XmInstrument instrument;
    instrument.samples = {Sample8({1, 2, 3})};
    module.instruments = {instrument};
    SongPtr song = Load(WriteXm(module));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patternCount, 256);
    EXPECT_EQ(song->patterns[255].rowCount, 2);
    EXPECT_EQ(song->patterns[255].cells[1].instrument, 3);
    // The third point of the only sample, 3, widened to 768. It is right only if the instrument
    // was found after the two dropped patterns.
    EXPECT_EQ(song->instruments[0].samples[0]->data[2], 3 * 256);
}

// Instruments ---------------------------------------------------------------------

TEST(XmInstruments, ZeroSamplesAndTheHeaderSize) {
    // 29 bytes is the shortest instrument header: size 4, name 22, type 1 and sample count 2. 263
    // is the length the header has when samples follow, and 300 is longer than either, so the
    // reader must step by the declared size.
    for (uint32_t headerSize : {29u, 263u, 300u}) {
        SCOPED_TRACE(headerSize);
        XmModule module = OneChannel({Rows(1, {})});
        XmInstrument empty;
        empty.name = "empty";
        empty.headerSize = headerSize;
        XmInstrument next;
        next.name = "next";
        next.samples = {Sample8({3, 2, 1})};
        module.instruments = {empty, next};
        SongPtr song = Load(WriteXm(module));
        ASSERT_NE(song, nullptr);
        const Instrument& zero = song->instruments[0];
        EXPECT_EQ(zero.sampleCount, 0);
        EXPECT_STREQ(zero.name, "empty");
        // Unused sample slots point to the shared empty sample and not to null, so following a
        // note's map entry ends at a valid record even in an instrument without samples.
        for (Sample* slot : zero.samples) EXPECT_EQ(slot, EmptySample());
        for (uint8_t entry : zero.noteSampleMap) EXPECT_EQ(entry, 0);
        EXPECT_EQ(zero.volumePointCount, 0);
        EXPECT_EQ(zero.vibratoDepth, 0);
        EXPECT_STREQ(song->instruments[1].name, "next");
        EXPECT_EQ(song->instruments[1].samples[0]->data[0], 3 * 256);
    }
}

TEST(XmInstruments, SixteenSamplesLoadSeventeenAreRefused) {
    XmModule module = OneChannel({Rows(1, {})});
    XmInstrument first;
    first.samples = {Sample8({1})};
    XmInstrument many;
    // Sample j holds the single value j, so a slot filled from the wrong header or the wrong data
    // shows up below.
    for (int j = 0; j < 16; ++j) many.samples.push_back(Sample8({int16_t(j)}));
    module.instruments = {first, many};
    {
        SongPtr song = Load(WriteXm(module));
        ASSERT_NE(song, nullptr);
        const Instrument& instrument = song->instruments[1];
        EXPECT_EQ(instrument.sampleCount, 16);
        for (int j = 0; j < 16; ++j) {
            // Has to stop the test here: the shared empty sample has null data, and the next line
            // reads through it.
            ASSERT_NE(instrument.samples[j], EmptySample());
            EXPECT_EQ(instrument.samples[j]->data[0], j * 256);
        }
    }
    // Instruments are numbered from 1 in the reader's texts, so index 1 is reported as instrument
    // 2. An instrument loads before it and another follows, so the refusal happens in the middle
    // of the list.
    module.instruments[1].samples.push_back(Sample8({16}));
    module.instruments.push_back(first);
    std::string failure;
    EXPECT_EQ(Load(WriteXm(module), &failure), nullptr);  // the sanitizer build checks nothing leaks
    EXPECT_EQ(failure, "instrument 2 declares 17 samples; at most 16");
}

// Sample headers are always stepped over at their fixed 40 bytes, whatever the instrument
// declares. Following a declared 0 or 0xFFFFFFFF would put the second header, and the data after
// it, in the wrong place.
TEST(XmInstruments, SampleHeaderSizeChangesNothing) {
    for (uint32_t sampleHeaderSize : {0u, 40u, 64u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(sampleHeaderSize);
        XmModule module = OneChannel({Rows(1, {})});
        XmInstrument instrument;
        instrument.sampleHeaderSize = sampleHeaderSize;
        instrument.samples = {Sample8({1, 2}), Sample8({7, 8, 9})};
        module.instruments = {instrument};
        SongPtr song = Load(WriteXm(module));
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->instruments[0].samples[1]->length, 3u);
        EXPECT_EQ(song->instruments[0].samples[1]->data[2], 9 * 256);
    }
}

TEST(XmInstruments, HeaderFieldsFadeoutAndEnvelopes) {
    struct Case {
        const char* name;
        uint16_t fileFadeout;
        uint16_t expectedFadeout;
    };
    // The fadeout is doubled within 16 bits: 0x0FFF gives 0x1FFE, and 0x8001 would give 0x10002,
    // of which 0x0002 is left.
    const Case cases[] = {
        {"0x0FFF doubles to 0x1FFE", 0x0FFF, 0x1FFE},
        {"the top bit is lost", 0x8001, 0x0002},
        {"zero", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmModule module = OneChannel({Rows(1, {})});
        XmInstrument instrument;
        instrument.samples = {Sample8({1})};
        instrument.fadeout = c.fileFadeout;
        instrument.noteSampleMap[0] = 0;
        // The last note maps to the last of the 16 slots although the instrument has one sample.
        // The entry is kept as it is, since the unused slots hold the shared empty sample.
        instrument.noteSampleMap[95] = 15;
        instrument.vibratoType = 1;
        instrument.vibratoSweep = 2;
        instrument.vibratoDepth = 3;
        instrument.vibratoRate = 4;
        instrument.volumeEnvelope.points = {{0, 64}, {5, 40}, {9, 0}};
        instrument.volumeEnvelope.flags = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
        instrument.volumeEnvelope.sustainPoint = 1;
        instrument.volumeEnvelope.loopStart = 0;
        instrument.volumeEnvelope.loopEnd = 2;
        instrument.panningEnvelope.points = {{0, 32}};  // one point: off whatever the flags say
        instrument.panningEnvelope.flags = kEnvelopeOn;
        module.instruments = {instrument};
        SongPtr song = Load(WriteXm(module));
        ASSERT_NE(song, nullptr);
        const Instrument& loaded = song->instruments[0];
        EXPECT_EQ(loaded.fadeout, c.expectedFadeout);
        EXPECT_EQ(loaded.noteSampleMap[95], 15);
        EXPECT_EQ(loaded.vibratoType, 1);
        EXPECT_EQ(loaded.vibratoSweep, 2);
        EXPECT_EQ(loaded.vibratoDepth, 3);
        EXPECT_EQ(loaded.vibratoRate, 4);
        EXPECT_EQ(loaded.volumePointCount, 3);
        EXPECT_EQ(loaded.volumeEnvelope[1].position, 5);
        EXPECT_EQ(loaded.volumeEnvelope[1].value, 40);
        EXPECT_EQ(loaded.volumeEnvelopeFlags, kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop);
        EXPECT_EQ(loaded.volumeSustainPoint, 1);
        EXPECT_EQ(loaded.volumeLoopEnd, 2);
        EXPECT_EQ(loaded.panningPointCount, 1);
        EXPECT_EQ(loaded.panningEnvelopeFlags, 0);
        // The file stores 12 points per envelope while the loaded array has room for more. The
        // extra places must be zero and not leftovers.
        for (int i = 12; i < kEnvelopePointRoom; ++i) EXPECT_EQ(loaded.volumeEnvelope[i].value, 0);
    }
}

TEST(XmInstruments, EnvelopeCountsAndIndicesAreBounded) {
    struct Case {
        const char* name;
        int count;
        uint8_t sustain, loopStart, loopEnd;
        int expectedCount;
        uint8_t expectedFlags;
        uint8_t expectedSustain, expectedLoopStart, expectedLoopEnd;
    };
    const uint8_t all = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
    // The count is cut to 12 first, and each index must then be below the bounded count. In the
    // row with count 20, the indices 15, 13 and 19 pass the declared count but not the 12 that are
    // kept, so sustain and loop both go. A flag that is dropped takes its index, or both loop
    // indices, to 0, and a single point switches the whole envelope off.
    const Case cases[] = {
        {"valid indices kept", 4, 1, 2, 3, 4, all, 1, 2, 3},
        {"count 12 kept", 12, 11, 0, 11, 12, all, 11, 0, 11},
        {"count 13 becomes 12", 13, 1, 2, 3, 12, all, 1, 2, 3},
        {"count 255 becomes 12", 255, 1, 2, 3, 12, all, 1, 2, 3},
        {"sustain at the count: no sustain", 4, 4, 0, 1, 4, kEnvelopeOn | kEnvelopeLoop, 0, 0, 1},
        {"loop start beyond: no loop", 4, 1, 200, 3, 4, kEnvelopeOn | kEnvelopeSustain, 1, 0, 0},
        {"loop end beyond: no loop", 4, 1, 0, 9, 4, kEnvelopeOn | kEnvelopeSustain, 1, 0, 0},
        {"indices beyond a cut count", 20, 15, 13, 19, 12, kEnvelopeOn, 0, 0, 0},
        {"one point: off", 1, 0, 0, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmModule module = OneChannel({Rows(1, {})});
        XmInstrument instrument;
        instrument.samples = {Sample8({1})};
        // All 12 stored points are filled with rising positions, whatever the row's count says.
        for (int i = 0; i < 12; ++i) instrument.volumeEnvelope.points.push_back({uint16_t(i * 4), uint16_t(64 - i)});
        // Overrides only the count written to the file, so it can disagree with the 12 points
        // stored beside it.
        instrument.volumeEnvelope.pointCount = c.count;
        instrument.volumeEnvelope.flags = all;
        instrument.volumeEnvelope.sustainPoint = c.sustain;
        instrument.volumeEnvelope.loopStart = c.loopStart;
        instrument.volumeEnvelope.loopEnd = c.loopEnd;
        instrument.panningEnvelope = instrument.volumeEnvelope;  // the same rules for panning
        module.instruments = {instrument};
        SongPtr song = Load(WriteXm(module));
        ASSERT_NE(song, nullptr);
        const Instrument& loaded = song->instruments[0];
        EXPECT_EQ(loaded.volumePointCount, c.expectedCount);
        EXPECT_EQ(loaded.volumeEnvelopeFlags, c.expectedFlags);
        EXPECT_EQ(loaded.volumeSustainPoint, c.expectedSustain);
        EXPECT_EQ(loaded.volumeLoopStart, c.expectedLoopStart);
        EXPECT_EQ(loaded.volumeLoopEnd, c.expectedLoopEnd);
        EXPECT_EQ(loaded.panningPointCount, c.expectedCount);
        EXPECT_EQ(loaded.panningEnvelopeFlags, c.expectedFlags);
        EXPECT_EQ(loaded.panningLoopEnd, c.expectedLoopEnd);
    }
}

// Instrument header sizes below what was read: the reader never moves back.
TEST(XmInstruments, HeaderSizeSmallerThanWhatWasRead) {
    struct Case {
        const char* name;
        bool withSamples;
        uint32_t writtenSize;  // what the writer lays out
        uint32_t claimedSize;  // what the file then says
    };
    // 241 bytes is what the reader takes from a header with samples, 22 fewer than the usual 263,
    // so 240 is the closest size below it. For an instrument without samples that amount is 29.
    // Moving to the start plus a claimed 100 would go back into bytes already read.
    const Case cases[] = {
        {"no samples, size 0", false, 29, 0},  {"no samples, size 4", false, 29, 4},  {"samples, size 0", true, 241, 0},
        {"samples, size 100", true, 241, 100}, {"samples, size 240", true, 241, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmModule module = OneChannel({Rows(1, {})});
        XmInstrument first;
        first.headerSize = c.writtenSize;
        if (c.withSamples) {
            first.samples = {Sample8({4, 5})};
        }
        XmInstrument second;
        second.name = "second";
        second.samples = {Sample16({-7, 7, -7})};
        module.instruments = {first, second};
        std::vector<uint8_t> bytes = WriteXm(module);
        const size_t instrumentAt = kFirstPatternAt + 9;  // one empty pattern: header only
        // Comparing one byte is enough because both written sizes, 29 and 241, are below 256. It
        // makes sure that the edit below replaces the size field.
        ASSERT_EQ(bytes[instrumentAt], c.writtenSize);
        PutU32(bytes, instrumentAt, c.claimedSize);
        SongPtr song = Load(bytes);
        ASSERT_NE(song, nullptr);
        if (c.withSamples) {
            EXPECT_EQ(song->instruments[0].samples[0]->data[1], 5 * 256);
        }
        // Shows that reading went on from where it stood and not from the place the smaller size
        // names.
        EXPECT_STREQ(song->instruments[1].name, "second");
        EXPECT_EQ(song->instruments[1].samples[0]->data[2], -7);
    }
}

TEST(XmInstruments, NegativeInstrumentCountIsNone) {
    std::vector<uint8_t> bytes = WriteXm(SmallModule());
    // Read as a signed 16-bit value, 0x8001 is -32767. It must give no instruments, not a huge
    // table.
    PutU16(bytes, kInstrumentCountAt, 0x8001);
    SongPtr song = Load(bytes);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->instrumentCount, 0);
    EXPECT_EQ(song->instruments, nullptr);
}

// Samples -------------------------------------------------------------------------

// One instrument with one sample; edits are (byte offset within the sample
// header, new 32-bit value) applied after writing.
struct HeaderEdit {
    size_t at;
    uint32_t value;
};

SongPtr LoadOneSample(const XmSample& sample, std::vector<HeaderEdit> edits = {}) {
    // No pattern is stored, so the instrument header begins at 336 itself and the sample header
    // 263 bytes later, at 599. The song length of 1 still plays one order, whose missing pattern
    // the reader supplies.
    XmModule module = OneChannel({});
    module.orders = {};
    module.songLength = 1;
    XmInstrument instrument;
    instrument.samples = {sample};
    module.instruments = {instrument};
    std::vector<uint8_t> bytes = WriteXm(module);
    const size_t sampleHeaderAt = kFirstPatternAt + 263;
    for (const HeaderEdit& edit : edits) PutU32(bytes, sampleHeaderAt + edit.at, edit.value);
    return Load(bytes);
}

TEST(XmSamples, NamesOfTheTrackerAndTheSamples) {
    XmModule module = OneChannel({Rows(1, {})});
    module.tracker = "Some Tracker 1.04";
    XmInstrument instrument;
    instrument.samples = {Sample8({1}), Sample8({2})};
    instrument.samples[0].name = "kick drum";
    // Fills the name field, so the loaded name needs one more byte than the file has for its
    // terminator. The comparison through std::string would run on past 22 characters without it.
    instrument.samples[1].name = std::string(22, 'z');  // all 22 bytes, no terminator in the file
    module.instruments = {instrument};
    SongPtr song = Load(WriteXm(module));
    ASSERT_NE(song, nullptr);
    EXPECT_STREQ(song->trackerName, "Some Tracker 1.04");
    EXPECT_STREQ(song->instruments[0].samples[0]->name, "kick drum");
    EXPECT_EQ(std::string(song->instruments[0].samples[1]->name), std::string(22, 'z'));
    EXPECT_STREQ(EmptySample()->name, "");
}

TEST(XmSamples, HeadersAndPoints) {
    std::vector<int16_t> ramp500(500);
    for (int k = 0; k < 500; ++k) ramp500[size_t(k)] = int16_t(k * 13 - 3000);
    // Long enough that points decoded in the data's place would overwrite
    // bytes not yet decoded if the order were wrong; every point is checked.
    std::vector<int16_t> wave300(300), wave300Points(300), ramp500Points(ramp500);
    for (int k = 0; k < 300; ++k) {
        // Sweeps through the signed byte range from -128 to 127. Multiplied by 256 these values
        // reach from -32768 to 32512 and still fit in int16_t.
        wave300[size_t(k)] = int16_t((k * 37) % 256 - 128);
        wave300Points[size_t(k)] = int16_t(wave300[size_t(k)] * 256);
    }
    struct Case {
        const char* name;
        XmSample sample;
        std::vector<HeaderEdit> edits;
        uint32_t length, loopStart, loopLength;
        uint8_t loopType;
        std::vector<int16_t> points;  // the first points of data (empty: not checked)
    };
    // Points are stored as differences, so 1 2 3 0 is written as 1 1 1 -3, and 16-bit sums wrap:
    // from 32767 to -32768 is a difference of 1. Byte values are halved for 16-bit samples, so a
    // loop at 201 of 99 bytes becomes points 100 and 49. A sample without a usable loop gets start
    // 0 and its whole length. A loop running past the end is cut: start 6 and length 10 in 10
    // points leaves 4.
    const Case cases[] = {
        {"8-bit deltas 1 1 1 -3", Sample8({1, 2, 3, 0}), {}, 4, 0, 4, kLoopNone, {256, 512, 768, 0, 0}},
        {"8-bit -1 and 127", Sample8({-1, 127, -128}), {}, 3, 0, 3, kLoopNone, {-256, 127 * 256, -128 * 256}},
        {"16-bit wrap-around deltas", Sample16({32767, -32768, 0, -1}), {}, 4, 0, 4, kLoopNone, {32767, -32768, 0, -1}},
        {"16-bit 1000 bytes, loop from byte 201 of 99 bytes",
         Sample16(ramp500, 1, 1, 1),
         {{4, 201}, {8, 99}},
         500,
         100,
         49,
         kLoopForward,
         {}},
        {"8-bit 300 points, every one", Sample8(wave300), {}, 300, 0, 300, kLoopNone, wave300Points},
        {"16-bit 500 points, every one", Sample16(ramp500), {}, 500, 0, 500, kLoopNone, ramp500Points},
        {"16-bit loop of 1 byte: no loop", Sample16({1, 2, 3, 4}, 1, 0, 1), {{8, 1}}, 4, 0, 4, kLoopNone, {}},
        {"forward loop", Sample8({1, 2, 3, 4, 5}, 1, 1, 2), {}, 5, 1, 2, kLoopForward, {256, 512, 768, 512}},
        {"ping-pong loop", Sample8({1, 2, 3, 4, 5}, 2, 1, 2), {}, 5, 1, 2, kLoopPingPong, {256, 512, 768, 768}},
        {"both loop bits: ping-pong", Sample8({1, 2, 3}, 3, 0, 3), {}, 3, 0, 3, kLoopPingPong, {}},
        {"no-loop sample ignores the declared loop", Sample8({1, 2, 3}, 0, 1, 1), {}, 3, 0, 3, kLoopNone, {}},
        {"loop of length 0: no loop", Sample8({1, 2, 3}, 1, 1, 0), {}, 3, 0, 3, kLoopNone, {}},
        {"other type bits are ignored", Sample8({9}), {{12 + 2, 0xECu | (128u << 8)}}, 1, 0, 1, kLoopNone, {9 * 256}},
        // The bounds added for damaged files.
        {"loop past the end is cut at the end",
         Sample8({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, 6, 3),
         {{8, 10}},
         10,
         6,
         4,
         kLoopForward,
         {}},
        {"loop from the end: no loop", Sample8({1, 2, 3, 4}, 1, 0, 2), {{4, 4}}, 4, 0, 4, kLoopNone, {}},
        {"loop from far beyond: no loop", Sample8({1, 2, 3, 4}, 2, 0, 2), {{4, 0xFFFFFFF0u}}, 4, 0, 4, kLoopNone, {}},
        {"loop length near 2^32 is cut", Sample8({1, 2, 3, 4}, 1, 2, 1), {{8, 0xFFFFFFFFu}}, 4, 2, 2, kLoopForward, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongPtr song = LoadOneSample(c.sample, c.edits);
        ASSERT_NE(song, nullptr);
        const Sample* sample = song->instruments[0].samples[0];
        EXPECT_EQ(sample->length, c.length);
        EXPECT_EQ(sample->loopStart, c.loopStart);
        EXPECT_EQ(sample->loopLength, c.loopLength);
        EXPECT_EQ(sample->loopType, c.loopType);
        EXPECT_EQ(sample->bitsPerPoint, 16);
        // The expected points can reach past the played end. In the forward loop over points 1 and
        // 2 of 1 2 3 4 5, the guard replaces the stored fourth point, so data[3] is 512, the
        // loop's first point; the ping-pong loop leaves 768 there, its last.
        for (size_t k = 0; k < c.points.size(); ++k) EXPECT_EQ(sample->data[k], c.points[k]) << "point " << k;
        // The guard point after the played end, and the spare points zero.
        const uint32_t end = sample->loopStart + sample->loopLength;
        // A forward loop continues with its first point, a ping-pong loop turns round on its last,
        // and a sample that does not loop ends in silence. The guard goes right after the loop,
        // even where stored points follow.
        int16_t guard = 0;
        if (sample->loopType == kLoopForward) guard = sample->data[sample->loopStart];
        if (sample->loopType == kLoopPingPong) guard = sample->data[end - 1];
        EXPECT_EQ(sample->data[end], guard);
        // Starts at length + 1 because data[length] holds the guard when the played part runs to
        // the end. Sample data therefore needs room for at least 8 points beyond its length.
        for (uint32_t k = sample->length + 1; k < sample->length + 8; ++k) EXPECT_EQ(sample->data[k], 0);
    }
}

// Samples of every size side by side, in a module of more than 1 MiB (its
// points in huge-page blocks where the system has them): each keeps its own
// points and guard points, whatever comes before and after it.
TEST(XmSamples, SamplesOfEverySizeKeepTheirOwnPoints) {
    // Tiny and huge samples alternate, so that small runs land beside large ones. Those at odd
    // positions are 16-bit and loop over their whole length; the others are 8-bit without a loop.
    const size_t lengths[] = {3, 700000, 1, 64, 1200000, 5, 4096, 300000};
    XmModule module = OneChannel({Rows(1, {})});
    std::vector<std::vector<int16_t>> expected;
    for (size_t i = 0; i < std::size(lengths); ++i) {
        bool sixteenBit = i % 2 == 1;
        std::vector<int16_t> points(lengths[i]), decoded(lengths[i]);
        for (size_t k = 0; k < points.size(); ++k) {
            // The index i shifts the sequence, so the same position differs between neighbouring
            // samples, and points written into the wrong sample are noticed. The result spans
            // -32768 to 32767.
            int value = int((k * 7919 + i * 104729) % 65536) - 32768;
            points[k] = int16_t(sixteenBit ? value : value / 256);
            // An 8-bit sample keeps only the multiple of 256, rounded towards zero: 300 is written
            // as 1 and comes back as 256.
            decoded[k] = int16_t(sixteenBit ? value : value / 256 * 256);
        }
        XmInstrument instrument;
        instrument.samples = {sixteenBit ? Sample16(points, 1, 0, uint32_t(points.size())) : Sample8(points)};
        module.instruments.push_back(instrument);
        expected.push_back(decoded);
    }
    const std::vector<uint8_t> bytes = WriteXm(module);
    // Keeps the premise honest: if the sizes above are ever reduced, the test must not quietly
    // stop covering modules of more than 1 MiB.
    ASSERT_GT(bytes.size(), size_t(1) << 20);
    SongPtr song = Load(bytes);
    ASSERT_NE(song, nullptr);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        const Sample* sample = song->instruments[i].samples[0];
        // The lengths must agree before the points are compared, because std::equal reads as many
        // points from the sample as the expected vector has.
        ASSERT_EQ(sample->length, expected[i].size());
        EXPECT_TRUE(std::equal(expected[i].begin(), expected[i].end(), sample->data));
        int16_t guard = sample->loopType == kLoopForward ? sample->data[0] : 0;
        EXPECT_EQ(sample->data[sample->length], guard);
        for (uint32_t k = sample->length + 1; k < sample->length + 8; ++k) EXPECT_EQ(sample->data[k], 0);
    }
}

// The point memory itself: runs of every size, with guesses of what is still
// to come that are too small, right and far too large, never overlap; a
// count beyond any memory is refused and changes nothing.
TEST(PointMemory, RunsNeverOverlapWhateverTheGuess) {
    struct Take {
        size_t count, expected;
    };
    // The second number is the caller's guess and must never limit the first: 3 points are asked
    // for with a guess of 0, and 1 << 19 with a guess of 100. A guess of 1 << 30 for a single
    // point must not make the call fail.
    const Take takes[] = {{10, 10},           {1, 1},         {5, 100000},    {600000, 600000}, {3, 0},
                          {1 << 20, 1 << 21}, {700, 1 << 22}, {1 << 19, 100}, {64, 64},         {1, 1 << 30}};
    // Null is the empty list. TakePoints gets the address of the pointer, so it can put new blocks
    // on the list that is released at the end.
    PointBlock* blocks = nullptr;
    std::vector<std::pair<int16_t*, size_t>> runs;
    for (size_t i = 0; i < std::size(takes); ++i) {
        int16_t* points = TakePoints(&blocks, takes[i].count, takes[i].expected);
        ASSERT_NE(points, nullptr) << "take " << i;
        // Fills the run with values that depend on both the take and the position. The conversion
        // to int16_t wraps in long runs, but the check below uses the same expression.
        for (size_t k = 0; k < takes[i].count; ++k) points[k] = int16_t(i * 31 + k);
        runs.emplace_back(points, takes[i].count);
    }
    // Checked only after the last take, so a later run that reached into an earlier one has
    // already overwritten it by now.
    for (size_t i = 0; i < runs.size(); ++i)
        for (size_t k = 0; k < runs[i].second; ++k)
            ASSERT_EQ(runs[i].first[k], int16_t(i * 31 + k)) << "take " << i << " point " << k;
    PointBlock* before = blocks;
    // SIZE_MAX / 2 points of 2 bytes come to one byte less than SIZE_MAX, so adding any
    // bookkeeping or rounding up would wrap to a small size. The call must return null and leave
    // the list alone.
    EXPECT_EQ(TakePoints(&blocks, SIZE_MAX / 2, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(blocks, before);
    ReleasePointBlocks(blocks);
    ReleasePointBlocks(nullptr);
}

TEST(XmSamples, ForwardLoopToTheEndWritesTheFirstSparePoint) {
    SongPtr song = LoadOneSample(Sample8({10, 20, 30, 40}, 1, 1, 3));
    ASSERT_NE(song, nullptr);
    const Sample* sample = song->instruments[0].samples[0];
    // The loop covers points 1 to 3 and ends at the length of 4, so the guard, 20 * 256, goes into
    // the first place behind the stored points.
    EXPECT_EQ(sample->data[4], 20 * 256);
    EXPECT_EQ(sample->data[5], 0);
}

// Declares one byte for a 16-bit sample. Half of that rounds down to no points at all, so it must
// load like an empty sample although its byte length is not 0.
XmSample OneByteSixteenBit() {
    XmSample sample = Sample16({});
    sample.byteLengthOverride = 1;
    return sample;
}

// With no points there is nothing to loop over, so a declared loop is cleared along with the data.
// The width stays the one in the file, because no points were widened; a sample with points always
// reports 16 in HeadersAndPoints.
TEST(XmSamples, ZeroLengthSamples) {
    struct Case {
        const char* name;
        XmSample sample;
        std::vector<HeaderEdit> edits;
        uint8_t bits;
    };
    // Edits are in bytes, so the ping-pong row's 6 and 18 are the 3 and 9 points in its name.
    const Case cases[] = {
        {"8-bit without a loop", Sample8({}), {}, 8},
        {"16-bit with a loop of length 0", Sample16({}, 1, 0, 0), {}, 16},
        {"8-bit that keeps a declared loop", Sample8({}, 1, 0, 0), {{8, 5}}, 8},
        {"16-bit ping-pong from 3 of 9", Sample16({}, 2, 0, 0), {{4, 6}, {8, 18}}, 16},
        {"16-bit of one byte", OneByteSixteenBit(), {}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongPtr song = LoadOneSample(c.sample, c.edits);
        ASSERT_NE(song, nullptr);
        const Sample* sample = song->instruments[0].samples[0];
        EXPECT_EQ(sample->data, nullptr);
        EXPECT_EQ(sample->length, 0u);
        EXPECT_EQ(sample->loopType, kLoopNone);
        EXPECT_EQ(sample->loopStart, 0u);
        EXPECT_EQ(sample->loopLength, 0u);
        EXPECT_EQ(sample->bitsPerPoint, c.bits);
    }
}

TEST(XmSamples, DefaultsAsRead) {
    XmSample written = Sample8({1});
    // Above 64, the format's full volume, and still expected back unchanged: the reader passes the
    // defaults on without limiting them. The two negative values check that their bytes are read
    // as signed.
    written.volume = 80;
    written.finetune = -16;
    written.panning = 255;
    written.relativeNote = -12;
    SongPtr song = LoadOneSample(written);
    ASSERT_NE(song, nullptr);
    const Sample* sample = song->instruments[0].samples[0];
    EXPECT_EQ(sample->volume, 80);
    EXPECT_EQ(sample->finetune, -16);
    EXPECT_EQ(sample->panning, 255);
    EXPECT_EQ(sample->relativeNote, -12);
}

// A 16-bit sample with an odd byte count keeps bytes / 2 points, and its odd
// byte is consumed so the next sample's data starts where the file puts it.
TEST(XmSamples, OddSixteenBitByteCountDoesNotShiftTheNextSample) {
    XmModule module = OneChannel({Rows(1, {})});
    XmInstrument instrument;
    std::vector<int16_t> ramp(32);
    for (int k = 0; k < 32; ++k) ramp[size_t(k)] = int16_t(k * 1000 - 9000);
    XmSample odd = Sample16(ramp);
    // 65 bytes give 32 points and one byte left over, which belongs to this sample and must be
    // skipped with it.
    odd.byteLengthOverride = 65;
    // Stored as one difference of 1234 followed by zeros. Reading from one byte off would split
    // that first difference across two points, and the error would then run through the rest of
    // the sample.
    XmSample constant = Sample16(std::vector<int16_t>(40, 1234), 1, 0, 40);
    instrument.samples = {odd, constant};
    XmInstrument after;
    after.samples = {Sample8({-5})};
    module.instruments = {instrument, after};
    SongPtr song = Load(WriteXm(module));
    ASSERT_NE(song, nullptr);
    const Sample* first = song->instruments[0].samples[0];
    EXPECT_EQ(first->length, 32u);
    EXPECT_EQ(first->data[31], 31 * 1000 - 9000);
    const Sample* second = song->instruments[0].samples[1];
    ASSERT_EQ(second->length, 40u);
    for (uint32_t k = 0; k < 40; ++k) EXPECT_EQ(second->data[k], 1234) << "point " << k;
    EXPECT_EQ(second->data[40], 1234);  // the forward loop's guard point
    EXPECT_EQ(song->instruments[1].samples[0]->data[0], -5 * 256);
}

// Damaged and absurd files -----------------------------------------------------------

TEST(XmDamage, AbsurdInstrumentCountLeavesTheMissingOnesEmpty) {
    struct Case {
        uint16_t count;
        int32_t kept;  // entries: the count, at most 128 beyond what the file could begin
    };
    // The file holds two instruments. Counts of 3 and 100 are kept as declared, while 30000 and
    // 32767 are cut to 128, which is also the highest instrument number a loaded cell can carry.
    for (const Case c : {Case{3, 3}, Case{100, 100}, Case{30000, 128}, Case{32767, 128}}) {
        SCOPED_TRACE(c.count);
        std::vector<uint8_t> bytes = WriteXm(SmallModule());
        PutU16(bytes, kInstrumentCountAt, c.count);
        std::string warning;
        SongPtr song = Load(bytes, nullptr, &warning);
        ASSERT_NE(song, nullptr);
        // Names the first instrument that could not be read, counting from 1, although many more
        // may be missing.
        EXPECT_EQ(warning, "instrument 3");
        EXPECT_EQ(song->instrumentCount, c.kept);
        EXPECT_EQ(song->instruments[1].sampleCount, SmallModule().instruments[1].samples.size())
            << "the instruments the file holds are kept";
        for (int32_t i = 2; i < song->instrumentCount; ++i) ASSERT_EQ(song->instruments[i].sampleCount, 0) << i;
    }
}

TEST(XmDamage, SampleDeclaringMoreThanTheFileKeepsWhatTheFileHolds) {
    const std::vector<uint8_t> good = WriteXm(SmallModule());
    XmModule module = SmallModule();
    // Four times the file size is merely wrong, while 0xFFFFFFFF is the largest length the field
    // can hold. int64_t carries it without turning it negative.
    for (int64_t declared : {int64_t(good.size()) * 4, int64_t(0xFFFFFFFFll)}) {
        SCOPED_TRACE(declared);
        // The first override changes only the length the header claims; the second keeps the
        // stored data at its 8 bytes, so the claim and the file disagree.
        module.instruments[1].samples[0].byteLengthOverride = declared;
        module.instruments[1].samples[0].dataBytesOverride = 8;
        const std::vector<uint8_t> bytes = WriteXm(module);
        std::string warning;
        SongPtr song = Load(bytes, nullptr, &warning);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(warning, "instrument 2 sample 1");
        const Instrument& second = song->instruments[1];
        // The first sample takes every byte left after the headers; the second has none.
        const uint32_t rest = second.samples[0]->length;
        EXPECT_GE(rest, 8u);
        EXPECT_LT(rest, bytes.size());
        EXPECT_EQ(second.samples[1]->length, 0u);
        EXPECT_EQ(second.samples[1]->data, nullptr);
    }
}

TEST(XmDamage, SamplesCutShortEndWhereTheFileEnds) {
    XmModule module = OneChannel({Rows(1, {})});
    XmInstrument instrument;
    std::vector<int16_t> points(100);
    for (int k = 0; k < 100; ++k) points[size_t(k)] = int16_t(k - 50);
    // The data is stored one after the other at the end of the file, 100 bytes and then 6, so a
    // cut takes the last sample first.
    instrument.samples = {Sample8(points, 1, 0, 100), Sample16({1000, 2000, 3000})};
    module.instruments = {instrument};
    const std::vector<uint8_t> full = WriteXm(module);
    struct Case {
        const char* name;
        size_t cut;  // bytes removed from the end
        uint32_t firstLength;
        uint32_t lastLength;
        const char* warning;
    };
    // One byte less leaves 5 of the last 6 bytes, which is 2 whole points. Removing 36 takes all
    // of the last sample and 30 points of the first, leaving 70. The warning names the first
    // sample that came up short.
    const Case cases[] = {
        {"nothing", 0, 100, 3, ""},
        {"last point of the last sample", 1, 100, 2, "instrument 1 sample 2"},
        {"the whole last sample", 6, 100, 0, "instrument 1 sample 2"},
        {"into the first sample too", 6 + 30, 70, 0, "instrument 1 sample 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string warning;
        SongPtr song = Load(std::vector<uint8_t>(full.begin(), full.end() - long(c.cut)), nullptr, &warning);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(warning, c.warning);
        const Sample* first = song->instruments[0].samples[0];
        const Sample* last = song->instruments[0].samples[1];
        ASSERT_EQ(first->length, c.firstLength);
        ASSERT_EQ(last->length, c.lastLength);
        for (uint32_t k = 0; k < first->length; ++k) ASSERT_EQ(first->data[k], (int(k) - 50) * 256) << "point " << k;
        for (uint32_t k = 0; k < last->length; ++k) ASSERT_EQ(last->data[k], 1000 * int(k + 1)) << "point " << k;
        // The loop ends with the points: the guard point still follows it.
        EXPECT_EQ(first->loopStart + first->loopLength, c.firstLength);
        // After the longest cut the loop is 70 points long instead of 100, and the guard must have
        // moved to data[70] with it.
        EXPECT_EQ(first->data[first->loopStart + first->loopLength], first->data[0]);
    }
}

TEST(XmDamage, CutShortStructuresPlayAsFarAsTheyGo) {
    XmModule module = SmallModule();
    const std::vector<uint8_t> full = WriteXm(module);
    // The uncut module is the reference for the row counts and cells that the cut ones are
    // expected to keep.
    SongPtr whole = Load(full);
    ASSERT_NE(whole, nullptr);
    // Layout: header 336, pattern 0 (9 + cells), pattern 1, instrument 1 ...
    const size_t pattern1At = kFirstPatternAt + 9 + (full[kFirstPatternAt + 7] | (full[kFirstPatternAt + 8] << 8));
    const size_t instrument1At = pattern1At + 9 + 16 * 5;
    struct Case {
        const char* name;
        size_t size;
        const char* warning;
        int32_t pattern0Rows;  // rows of pattern 0 as loaded
        int32_t instrument1Samples;
        int32_t instrument2Samples;
    };
    // A pattern whose header is incomplete becomes 64 empty rows, like one that was never stored;
    // once the header is read, its own row count stays. The last row ends 5 bytes into the second
    // 40-byte sample header, so one sample counts and the other does not.
    const Case cases[] = {
        {"before the first pattern", kFirstPatternAt, "pattern 0", 64, 0, 0},
        {"inside a pattern header", kFirstPatternAt + 4, "pattern 0", 64, 0, 0},
        {"inside the cells", kFirstPatternAt + 12, "pattern 0", whole->patterns[0].rowCount, 0, 0},
        {"inside the second pattern", pattern1At + 20, "pattern 1", whole->patterns[0].rowCount, 0, 0},
        {"before the instruments", instrument1At, "instrument 1", whole->patterns[0].rowCount, 0, 0},
        {"inside the instrument header", instrument1At + 100, "instrument 1", whole->patterns[0].rowCount, 0, 0},
        {"inside a sample header", instrument1At + 263 + 45, "instrument 1", whole->patterns[0].rowCount, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string warning;
        SongPtr song = Load(std::vector<uint8_t>(full.begin(), full.begin() + long(c.size)), nullptr, &warning);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(warning, c.warning);
        // The counts stay those of the header, so orders and instrument numbers still find an
        // entry, though an empty one.
        EXPECT_EQ(song->patternCount, whole->patternCount);
        EXPECT_EQ(song->patterns[0].rowCount, c.pattern0Rows);
        EXPECT_EQ(song->instrumentCount, whole->instrumentCount);
        EXPECT_EQ(song->instruments[0].sampleCount, c.instrument1Samples);
        EXPECT_EQ(song->instruments[1].sampleCount, c.instrument2Samples);
    }
    // The cells before the cut are kept, the rest of the pattern is empty.
    SongPtr cells = Load(std::vector<uint8_t>(full.begin(), full.begin() + long(pattern1At + 20)));
    ASSERT_NE(cells, nullptr);
    const Pattern& kept = cells->patterns[0];
    ASSERT_EQ(kept.rowCount, whole->patterns[0].rowCount);
    for (int32_t k = 0; k < kept.rowCount * cells->channelCount; ++k)
        ASSERT_EQ(std::memcmp(&kept.cells[k], &whole->patterns[0].cells[k], sizeof(NoteCell)), 0) << "cell " << k;
    const Pattern& cut = cells->patterns[1];
    bool someEmpty = false;
    // Only cells that hold a note in the uncut module can prove anything: 5, 10 and 15 lie behind
    // the cut, while cell 0 lies before it and is kept.
    for (int32_t k = 0; k < cut.rowCount * cells->channelCount; ++k)
        someEmpty = someEmpty || (cut.cells[k].note == 0 && whole->patterns[1].cells[k].note != 0);
    EXPECT_TRUE(someEmpty) << "the cells after the cut are empty";
}

// Every prefix of a small module: refused while the module header is cut,
// loaded (with a warning until the last byte) from there on.
TEST(XmDamage, EveryPrefixLoadsOrRefusesCleanly) {
    const XmModule module = SmallModule();
    const std::vector<uint8_t> full = WriteXm(module);
    // Runs up to and including the full size, so the last round is the whole file, the only one
    // expected to give no warning.
    for (size_t size = 0; size <= full.size(); ++size) {
        SCOPED_TRACE(size);
        std::string failure;
        std::string warning;
        // The prefix gets a vector of its own instead of a shorter length over the full one, so
        // the sanitizer build can notice a read past the cut.
        SongPtr song = Load(std::vector<uint8_t>(full.begin(), full.begin() + long(size)), &failure, &warning);
        EXPECT_EQ(song != nullptr, size >= kFirstPatternAt) << failure;
        if (song) {
            EXPECT_EQ(warning.empty(), size == full.size()) << warning;
        }
    }
}

// Each byte of a small module set to a few telling values: whatever loads keeps
// every promise of song.h (and the sanitizer build sees no bad access or leak).
TEST(XmDamage, EveryByteOverwrittenKeepsThePromises) {
    const std::vector<uint8_t> good = WriteXm(SmallModule());
    int loaded = 0;
    int refused = 0;
    for (size_t at = 0; at < good.size(); ++at) {
        // Zero, one, the largest positive signed byte, the sign bit alone and all bits set: values
        // that turn counts and sizes into empty, negative or huge ones.
        for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::vector<uint8_t> bytes = good;
            bytes[at] = value;
            SongPtr song = Load(bytes);
            // Stops at the first failure, most of which come from the checks in Load, and names
            // the byte to blame. Going on would bury it under thousands of further reports.
            if (HasFailure()) FAIL() << "byte " << at << " = " << int(value);
            (song ? loaded : refused) += 1;
        }
    }
    // Guards the loop itself: if everything were refused, or nothing were, one of the two paths
    // would not have been exercised.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST(XmDamage, ReleaseOfPartlyLoadedSongs) {
    // A null Song must be accepted and ignored.
    ReleaseSong(nullptr);
    // A sample header cut short after two were read: the two Samples are kept
    // and released with the Song, the third is never made (the sanitizer
    // build's leak check fails the test otherwise).
    XmModule module = OneChannel({Rows(1, {})});
    XmInstrument instrument;
    instrument.samples = {Sample8({1, 2}), Sample8({3}), Sample8({4})};
    module.instruments = {instrument};
    const std::vector<uint8_t> bytes = WriteXm(module);
    // The pattern takes 9 bytes, the instrument header 263 and the first two sample headers 80,
    // which puts the third at 688. The file then ends 10 bytes into it.
    const size_t thirdHeaderAt = kFirstPatternAt + 9 + 263 + 80;
    std::string warning;
    SongPtr song =
        Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(thirdHeaderAt) + 10), nullptr, &warning);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(warning, "instrument 1");
    EXPECT_EQ(song->instruments[0].sampleCount, 2);
    // The slot of the unread sample must hold the shared record, which ReleaseSong has to leave
    // alone, since it is not owned by this Song.
    EXPECT_EQ(song->instruments[0].samples[2], EmptySample());
    // A refused file (17 samples) after a loaded instrument releases it too.
    XmModule many = module;
    many.instruments.push_back(instrument);
    // Seventeen samples in the second instrument, so the first and its three samples are already
    // loaded when the file is refused.
    many.instruments[1].samples.assign(17, instrument.samples[0]);
    std::string failure;
    EXPECT_EQ(Load(WriteXm(many), &failure), nullptr);
    EXPECT_EQ(failure, "instrument 2 declares 17 samples; at most 16");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Loads the bytes in a process whose address space ends 8 MiB above what it
// uses now; exits 0 when the load is refused as out of memory. The free
// memory at the top of the heap (what building the module left) is given
// back first: the allocator would hand it out without asking for more.
[[noreturn]] void LoadWithLittleMemoryLeft(const std::vector<uint8_t>& bytes) {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    // The exit codes 3, 4 and 5 tell a broken setup from a wrong result, and only 0 passes. _Exit
    // ends the child at once, without running destructors or exit handlers. The first number in
    // statm is the total size of the address space in pages.
    if (!statm || std::fscanf(statm, "%ld", &pages) != 1) std::_Exit(3);
    std::fclose(statm);
    // Pages times page size is what is mapped already; 8 MiB come on top for the load.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(8) << 20);
    const rlimit cap = {limit, limit};
    if (setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(4);
    std::string failure;
    SongPtr song = Load(bytes, &failure);
    // Both halves matter: a load that succeeds means the limit did not bite, and a refusal for
    // another reason would prove nothing about failed allocations.
    std::_Exit(!song && failure == "out of memory" ? 0 : 5);
}
#endif

// A failed allocation is a refused load, not a crash: a child process with its
// address space limited loads a module whose sample needs more than is left.
TEST(XmDamage, FailedAllocationIsARefusedLoad) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory needs an unlimited address space";
#else
    XmModule module = OneChannel({Rows(1, {})});
    XmInstrument instrument;
    // 8 Mi points of 8 bits make about 8 MiB of file data, but they are decoded to 16 bits and
    // need about 16 MiB, twice what the limit leaves.
    instrument.samples = {Sample8(std::vector<int16_t>(8 << 20, 1))};
    module.instruments = {instrument};
    // Written before the child sets its limit, so the module itself is part of the memory already
    // in use.
    const std::vector<uint8_t> bytes = WriteXm(module);
    // The load runs in a child process, so the lowered limit, which cannot be raised again without
    // privileges, does not reach the tests that follow.
    EXPECT_EXIT(LoadWithLittleMemoryLeft(bytes), ::testing::ExitedWithCode(0), "");
#endif
}

// Unused slots are recognised by comparing pointers, so repeated calls have to return the same
// record. Its fields describe silence: no data, no length and no loop.
TEST(XmEmpty, SharedEmptyRecords) {
    EXPECT_EQ(EmptySample(), EmptySample());
    EXPECT_EQ(EmptySample()->data, nullptr);
    EXPECT_EQ(EmptySample()->loopType, 0);
    EXPECT_EQ(EmptySample()->length, 0u);
    EXPECT_EQ(EmptyInstrument()->sampleCount, 0);
    EXPECT_EQ(EmptyInstrument()->volumeEnvelopeFlags, 0);
}

TEST(XmEmbedded, TheDemoTune) {
    std::ifstream file(WOBIX_SOURCE_DIR "/data/102.xm", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened gives an empty vector, so a wrong path stops here and not in
    // a confusing load failure.
    ASSERT_GE(bytes.size(), 17u);
    SongPtr song = Load(bytes);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->songLength, 24);
    EXPECT_EQ(song->channelCount, 4);
    EXPECT_EQ(song->patternCount, 13);
    EXPECT_EQ(song->defaultSpeed, 4);
    EXPECT_EQ(song->defaultBpm, 125);
    for (int p = 0; p < song->patternCount; ++p) EXPECT_EQ(song->patterns[p].rowCount, 64);
    // Every instrument of the tune has one sample.
    for (int i = 0; i < song->instrumentCount; ++i) EXPECT_EQ(song->instruments[i].sampleCount, 1) << i;
}

}  // namespace
