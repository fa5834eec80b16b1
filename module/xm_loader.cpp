// The XM reader: signature, module header, order table, patterns, then the
// instruments with their sample headers and sample data, turned into the Song
// model (16-bit PCM with a guard point, normalised loops).
//
// A file cut short after its module header still loads: the pattern that is
// cut keeps the rows and cells it holds (the rest are empty), a sample keeps
// the points the file holds (it ends there), an instrument whose header is
// cut has no samples, and everything after the cut is empty. LoadXmWarning
// then names where the file ends.
//
// Every field is read at the place the format puts it, and every value that
// would let the engine or the mixer step outside what was loaded is bounded
// here (see the guarantees in song.h). Everything the reader allocates comes
// from calloc or, for the sample points, the Song's point memory, so a failed
// allocation is a refused load, never a throw.
#include <algorithm>
#include <cstdarg>  // va_list for the failure line
#include <cstdio>   // vsnprintf for the failure line
#include <cstdlib>  // calloc, free
#include <cstring>
#include <new>  // std::nothrow: a Song that cannot be made is a refused load

#include "module/point_memory.h"
#include "module/song.h"
#include "module/song_internal.h"  // LoadXmFailure, LoadXmWarning

// Constants --------------------------------------------------------------------

enum : int32_t {
    kModuleNameOffset = 17,
    kModuleNameBytes = 20,
    kHeaderSizeOffset = 60,
    kModuleHeaderBytes = 4 + 2 * 8 + kMaxOrders,  // header size, eight 16-bit fields, order table
    kPatternHeaderBytes = 9,
    kMaxRows = 256,
    kMaxPatterns = 256,          // pattern numbers are one byte in the order table
    kMaxInstrumentNumber = 128,  // the highest instrument a note cell names
    kInstrumentStartBytes = 29,  // header size, name, type, number of samples
    kInstrumentRestBytes = 4 + kNoteCount + 2 * 4 * kEnvelopePointsInFile + 16,  // up to offset 241
    kInstrumentNameBytes = 22,
    kSampleHeaderBytes = 40,
    kSampleNameBytes = 22,
    kTrackerNameOffset = 38,
    kTrackerNameBytes = 20,
    kGuardPoints = 8,
};

// State ------------------------------------------------------------------------

// One load: the reader's stream and the report it writes (each LoadXm has its own).
struct Reader {
    Stream* stream;
    int64_t fileSize;
    bool cut;  // the file ended early: nothing more is read
    LoadReport* report;
};

// The report of the loads that give none of their own (LoadXm without one).
static LoadReport defaultReport;

// Helpers ----------------------------------------------------------------------

// Records why the load is refused; returns false so callers can `return Fail(reader, ...)`.
static bool Fail(Reader& reader, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reader.report->failure, sizeof reader.report->failure, format, arguments);
    va_end(arguments);
    return false;
}

// Records where the file ends early (the first place only); reading stops there.
static void Cut(Reader& reader, const char* format, ...) {
    if (reader.cut) return;
    reader.cut = true;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reader.report->warning, sizeof reader.report->warning, format, arguments);
    va_end(arguments);
}

// Reads exactly count bytes; false when the stream delivers fewer.
static bool ReadExactly(Reader& reader, void* destination, int32_t count) {
    if (count <= 0) return true;
    return StreamRead(destination, count, reader.stream) == count;
}

// Moves to an absolute position; one beyond what an int32 seek can name is
// beyond any stream, so it goes to the end.
static void SeekTo(Reader& reader, int64_t position) {
    if (position > INT32_MAX)
        StreamSeek(reader.stream, 0, kSeekEnd);
    else
        StreamSeek(reader.stream, int32_t(position), kSeekSet);
}

// Skips count bytes by reading them (so a skip past the end is seen as short).
static bool Skip(Reader& reader, int64_t count) {
    uint8_t scratch[256];
    while (count > 0) {
        const int32_t chunk = int32_t(std::min<int64_t>(count, sizeof scratch));
        if (!ReadExactly(reader, scratch, chunk)) return false;
        count -= chunk;
    }
    return true;
}

static uint16_t U16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | (bytes[1] << 8));
}

static uint32_t U32(const uint8_t* bytes) {
    return uint32_t(U16(bytes)) | (uint32_t(U16(bytes + 2)) << 16);
}

static void* Allocate(size_t count, size_t size) {
    return std::calloc(count, size);
}

// Decodes one packed cell; false when the stream ends inside it. Bit 7 of the
// first byte makes it a mask of the fields that follow; otherwise it is the
// note and four fields follow.
static bool ReadCell(Reader& reader, NoteCell* cell) {
    uint8_t first = 0;
    if (!ReadExactly(reader, &first, 1)) return false;
    uint8_t fields[5] = {};
    if (first & 0x80) {
        for (int32_t f = 0; f < 5; ++f)
            if ((first & (1 << f)) && !ReadExactly(reader, &fields[f], 1)) return false;
    } else {
        fields[0] = first;
        if (!ReadExactly(reader, fields + 1, 4)) return false;
    }
    cell->note = fields[0] == 97 ? uint8_t(kKeyOffNote) : fields[0];
    cell->instrument = fields[1] > 128 ? 0 : fields[1];
    cell->volumeColumn = fields[2];
    cell->effect = fields[3];
    cell->effectParam = fields[4];
    return true;
}

// A pattern of rowCount rows of empty cells; at least one cell, so the cells
// are never null.
static bool MakeEmptyPattern(Pattern* pattern, int32_t rowCount, int32_t channelCount) {
    pattern->rowCount = rowCount;
    const size_t cellCount = std::max<size_t>(1, size_t(rowCount) * size_t(channelCount));
    pattern->cells = static_cast<NoteCell*>(Allocate(cellCount, sizeof(NoteCell)));
    return pattern->cells != nullptr;
}

// Reads file pattern number p. Rows beyond 256, channels beyond 32 and the
// patterns numbered 256 and up are decoded (the next pattern starts after
// their last cell) but not stored. A pattern whose header the file cuts short
// becomes 64 empty rows; one cut inside its cells keeps the cells it holds.
// False only when memory runs out.
static bool ReadPattern(Reader& reader, Song* song, int32_t p, int32_t fileChannelCount) {
    Pattern* stored = p < kMaxPatterns ? &song->patterns[p] : nullptr;
    uint8_t header[kPatternHeaderBytes];
    if (reader.cut || !ReadExactly(reader, header, kPatternHeaderBytes)) {
        Cut(reader, "pattern %d", p);
        if (stored && !MakeEmptyPattern(stored, 64, song->channelCount)) return Fail(reader, "out of memory");
        return true;
    }
    const int32_t fileRowCount = U16(header + 5);
    const uint16_t packedSize = U16(header + 7);
    Pattern* pattern = stored;
    // A pattern of 0 rows becomes one empty row: the engine always has a row to stand on.
    if (pattern && !MakeEmptyPattern(pattern, std::clamp(fileRowCount, 1, int32_t(kMaxRows)), song->channelCount))
        return Fail(reader, "out of memory");
    if (packedSize == 0) return true;
    for (int32_t row = 0; row < fileRowCount; ++row) {
        for (int32_t channel = 0; channel < fileChannelCount; ++channel) {
            NoteCell cell{};
            if (!ReadCell(reader, &cell)) {
                Cut(reader, "pattern %d", p);
                return true;
            }
            if (pattern && row < pattern->rowCount && channel < song->channelCount)
                pattern->cells[row * song->channelCount + channel] = cell;
        }
    }
    return true;
}

// Envelope indices at or beyond the point count switch their feature off: the
// engine would never reach such a point, and a loop start there would make it
// read points that the file does not hold.
static void BoundEnvelope(uint8_t* pointCount, uint8_t* sustainPoint, uint8_t* loopStart, uint8_t* loopEnd,
                          uint8_t* flags) {
    if (*pointCount > kEnvelopePointsInFile) *pointCount = kEnvelopePointsInFile;
    if (*sustainPoint >= *pointCount) {
        *sustainPoint = 0;
        *flags &= uint8_t(~kEnvelopeSustain);
    }
    if (*loopStart >= *pointCount || *loopEnd >= *pointCount) {
        *loopStart = 0;
        *loopEnd = 0;
        *flags &= uint8_t(~kEnvelopeLoop);
    }
    if (*pointCount < 2) *flags = 0;
}

static void ReadEnvelopePoints(EnvelopePoint* points, const uint8_t* bytes) {
    for (int32_t i = 0; i < kEnvelopePointsInFile; ++i) {
        points[i].position = U16(bytes + 4 * i);
        points[i].value = U16(bytes + 4 * i + 2);
    }
}

// Fills a Sample from its 40-byte header: loop kind, bits, lengths in points,
// then the bounds that keep the loop and its guard point inside the data.
static void DecodeSampleHeader(Sample* sample, const uint8_t* header) {
    sample->length = U32(header + 0);
    sample->loopStart = U32(header + 4);
    sample->loopLength = U32(header + 8);
    sample->volume = header[12];
    sample->finetune = int8_t(header[13]);
    sample->loopType = kLoopNone;
    sample->bitsPerPoint = 8;
    const uint8_t type = header[14];
    if (type & 0x01) sample->loopType = kLoopForward;
    if (type & 0x02) sample->loopType = kLoopPingPong;  // wins when both bits are set
    if (type & 0x10) sample->bitsPerPoint = 16;
    if (sample->loopType == kLoopNone) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
    }
    if (sample->bitsPerPoint == 16) {
        sample->length /= 2;
        sample->loopStart /= 2;
        sample->loopLength /= 2;
    }
    if (sample->loopLength == 0) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
        sample->loopType = kLoopNone;
    }
    // A loop that starts at or beyond the end plays nothing of the loop: no loop.
    // One that runs past the end is cut at the end. (Also a zero-length sample
    // that declared a loop ends here with no loop and loopLength 0.)
    if (sample->loopStart >= sample->length) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
        sample->loopType = kLoopNone;
    } else if (sample->loopLength > sample->length - sample->loopStart) {
        sample->loopLength = sample->length - sample->loopStart;
    }
    sample->panning = header[15];
    sample->relativeNote = int8_t(header[16]);
}

// Reads one Sample's data: storedBytes is the byte length the file gave, which
// the reader consumes whole (a 16-bit sample with an odd byte count has one
// byte more than its points). The reader has made sure the file holds them;
// bytes a stream still fails to deliver leave silent points.
static bool ReadSampleData(Reader& reader, Sample* sample, uint32_t storedBytes, PointBlock** pointBlocks) {
    if (sample->length == 0) {
        Skip(reader, storedBytes);  // nothing, or the lone byte of a 16-bit sample of 1 byte
        return true;
    }
    const uint32_t length = sample->length;
    const uint32_t byteCount = sample->bitsPerPoint == 16 ? 2 * length : length;
    // Not cleared: every point is written below, the guard points here. The
    // rest of the file holds at most one point per byte, and a sample header
    // of 40 bytes or more for each further sample's guard points.
    const int64_t rest = std::max<int64_t>(0, reader.fileSize - StreamTell(reader.stream) - int64_t(byteCount));
    const size_t count = size_t(length) + kGuardPoints;
    int16_t* data = TakePoints(pointBlocks, count, count + size_t(rest) + size_t(rest) / 4);
    if (!data) return Fail(reader, "out of memory");
    std::memset(data + length, 0, kGuardPoints * sizeof(int16_t));
    sample->data = data;
    // The bytes land in the data itself: 8-bit points in its upper half, where
    // point k is read before the decoded point k overwrites bytes 2k and 2k + 1
    // (both below the undecoded points from length + k + 1 on); 16-bit pairs
    // where their decoded points go.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(data) + (sample->bitsPerPoint == 8 ? length : 0);
    const int32_t got = std::max(StreamRead(bytes, int32_t(byteCount), reader.stream), 0);
    // Points the stream delivered whole; the rest are silent.
    const uint32_t present = std::min(sample->bitsPerPoint == 8 ? uint32_t(got) : uint32_t(got) / 2, length);
    // Delta decoding with 16-bit wrap-around (8-bit deltas are the upper byte).
    uint16_t sum = 0;
    if (sample->bitsPerPoint == 8) {
        for (uint32_t k = 0; k < present; ++k) {
            sum = uint16_t(sum + uint16_t(int8_t(bytes[k]) * 256));
            data[k] = int16_t(sum);
        }
    } else {
        for (uint32_t k = 0; k < present; ++k) {
            sum = uint16_t(sum + U16(bytes + 2 * k));
            data[k] = int16_t(sum);
        }
    }
    if (present < length) std::memset(data + present, 0, (length - present) * sizeof(int16_t));
    sample->bitsPerPoint = 16;
    Skip(reader, storedBytes - byteCount);  // the odd byte of a 16-bit sample, if any
    const uint32_t end = sample->loopStart + sample->loopLength;
    if (sample->loopType == kLoopForward) data[end] = data[sample->loopStart];
    if (sample->loopType == kLoopPingPong) data[end] = data[end - 1];
    return true;
}

// An instrument with no samples (what a cut file leaves for a missing one).
static void EmptyInstrumentInto(Instrument* instrument) {
    *instrument = *EmptyInstrument();
    for (Sample*& slot : instrument->samples) slot = EmptySample();
}

// Reads instrument number index + 1 with its sample headers and data. Where
// the file ends inside it, it keeps the samples whose headers are complete
// (each with the points the file holds); an instrument header cut short leaves
// no samples. False only for a wrong file or when memory runs out.
static bool ReadInstrument(Reader& reader, Instrument* instrument, int32_t index, PointBlock** pointBlocks) {
    const int32_t number = index + 1;
    EmptyInstrumentInto(instrument);
    if (reader.cut) return true;
    const int64_t start = StreamTell(reader.stream);
    uint8_t head[kInstrumentStartBytes];
    if (!ReadExactly(reader, head, kInstrumentStartBytes)) {
        Cut(reader, "instrument %d", number);
        return true;
    }
    const uint32_t headerSize = U32(head);
    std::memcpy(instrument->name, head + 4, kInstrumentNameBytes);
    const int32_t sampleCount = U16(head + 27);
    if (sampleCount > kMaxSamplesPerInstrument)
        return Fail(reader, "instrument %d declares %d samples; at most %d", number, sampleCount,
                    int32_t(kMaxSamplesPerInstrument));
    if (sampleCount == 0) {
        // A header size smaller than what was read never moves the reader back.
        SeekTo(reader, start + std::max<int64_t>(headerSize, kInstrumentStartBytes));
        return true;
    }
    uint8_t rest[kInstrumentRestBytes];
    if (!ReadExactly(reader, rest, kInstrumentRestBytes)) {
        Cut(reader, "instrument %d", number);
        return true;
    }
    // rest[0..3] is the sample header size: sample headers are always 40 bytes apart.
    std::memcpy(instrument->noteSampleMap, rest + 4, kNoteCount);
    ReadEnvelopePoints(instrument->volumeEnvelope, rest + 4 + kNoteCount);
    ReadEnvelopePoints(instrument->panningEnvelope, rest + 4 + kNoteCount + 4 * kEnvelopePointsInFile);
    const uint8_t* tail = rest + 4 + kNoteCount + 8 * kEnvelopePointsInFile;
    instrument->volumePointCount = tail[0];
    instrument->panningPointCount = tail[1];
    instrument->volumeSustainPoint = tail[2];
    instrument->volumeLoopStart = tail[3];
    instrument->volumeLoopEnd = tail[4];
    instrument->panningSustainPoint = tail[5];
    instrument->panningLoopStart = tail[6];
    instrument->panningLoopEnd = tail[7];
    instrument->volumeEnvelopeFlags = tail[8];
    instrument->panningEnvelopeFlags = tail[9];
    instrument->vibratoType = tail[10];
    instrument->vibratoSweep = tail[11];
    instrument->vibratoDepth = tail[12];
    instrument->vibratoRate = tail[13];
    instrument->fadeout = uint16_t(U16(tail + 14) * 2);  // the top bit is lost
    BoundEnvelope(&instrument->volumePointCount, &instrument->volumeSustainPoint, &instrument->volumeLoopStart,
                  &instrument->volumeLoopEnd, &instrument->volumeEnvelopeFlags);
    BoundEnvelope(&instrument->panningPointCount, &instrument->panningSustainPoint, &instrument->panningLoopStart,
                  &instrument->panningLoopEnd, &instrument->panningEnvelopeFlags);
    SeekTo(reader, start + std::max<int64_t>(headerSize, kInstrumentStartBytes + kInstrumentRestBytes));

    uint8_t headers[kMaxSamplesPerInstrument][kSampleHeaderBytes];
    int32_t complete = 0;
    while (complete < sampleCount && ReadExactly(reader, headers[complete], kSampleHeaderBytes)) complete++;
    if (complete < sampleCount) Cut(reader, "instrument %d", number);
    // Each sample keeps the bytes the file still holds: its length (and loop)
    // ends where the file ends, so what is allocated never exceeds the file.
    int64_t available = std::max<int64_t>(0, reader.fileSize - StreamTell(reader.stream));
    uint32_t storedBytes[kMaxSamplesPerInstrument] = {};
    for (int32_t j = 0; j < complete; ++j) {
        Sample* sample = static_cast<Sample*>(Allocate(1, sizeof(Sample)));
        if (!sample) return Fail(reader, "out of memory");
        instrument->samples[j] = sample;
        instrument->sampleCount = j + 1;
        storedBytes[j] = U32(headers[j]);
        if (int64_t(storedBytes[j]) > available) {
            if (!reader.cut) Cut(reader, "instrument %d sample %d", number, j + 1);
            storedBytes[j] = uint32_t(available);
            headers[j][0] = uint8_t(available);
            headers[j][1] = uint8_t(available >> 8);
            headers[j][2] = uint8_t(available >> 16);
            headers[j][3] = uint8_t(available >> 24);
        }
        available -= storedBytes[j];
        DecodeSampleHeader(sample, headers[j]);
        std::memcpy(sample->name, headers[j] + 18, kSampleNameBytes);
    }
    for (int32_t j = 0; j < complete; ++j)
        if (!ReadSampleData(reader, instrument->samples[j], storedBytes[j], pointBlocks)) return false;
    return true;
}

// The module header at its fixed offsets, with songLength, restartPosition and
// channelCount bounded as song.h promises.
static bool ReadModuleHeader(Reader& reader, Song* song, uint32_t* headerSize, int32_t* filePatternCount) {
    SeekTo(reader, kModuleNameOffset);
    ReadExactly(reader, song->name, kModuleNameBytes);  // a short name is caught by the header read below
    SeekTo(reader, kTrackerNameOffset);
    ReadExactly(reader, song->trackerName, kTrackerNameBytes);
    SeekTo(reader, kHeaderSizeOffset);
    uint8_t bytes[kModuleHeaderBytes];
    if (!ReadExactly(reader, bytes, kModuleHeaderBytes)) return Fail(reader, "the module header is cut short");
    *headerSize = U32(bytes);
    const int32_t songLength = int16_t(U16(bytes + 4));
    const int32_t restartPosition = int16_t(U16(bytes + 6));
    song->fileChannelCount = U16(bytes + 8);
    *filePatternCount = U16(bytes + 10);
    song->instrumentCount = std::max<int16_t>(0, int16_t(U16(bytes + 12)));
    song->flags = U16(bytes + 14);
    song->defaultSpeed = int16_t(U16(bytes + 16));
    song->defaultBpm = int16_t(U16(bytes + 18));
    std::memcpy(song->orderTable, bytes + 20, kMaxOrders);
    song->songLength = int16_t(std::clamp(songLength, 1, int32_t(kMaxOrders)));
    song->restartPosition = int16_t(restartPosition >= 0 && restartPosition < song->songLength ? restartPosition : 0);
    song->channelCount = int16_t(std::min(song->fileChannelCount, int32_t(kMaxChannels)));
    return true;
}

// Public functions -------------------------------------------------------------

bool LoadXm(Song* song, Stream* stream, LoadReport* report) {
    LoadReport ignored;
    Reader reader = {};
    reader.stream = stream;
    reader.report = report ? report : &ignored;
    *reader.report = LoadReport{};
    if (!song || !stream) return Fail(reader, "nothing to read");

    StreamSeek(stream, 0, kSeekEnd);
    reader.fileSize = StreamTell(stream);
    SeekTo(reader, 0);
    char signature[kXmSignatureBytes] = {};
    StreamRead(signature, kXmSignatureBytes, stream);
    if (std::memcmp(signature, kXmSignature, kXmSignatureBytes) != 0) return Fail(reader, "not an XM module");
    song->initialGlobalVolume = 64;

    uint32_t headerSize = 0;
    int32_t filePatternCount = 0;
    if (!ReadModuleHeader(reader, song, &headerSize, &filePatternCount)) return false;
    const int64_t patternStart = int64_t(kHeaderSizeOffset) + headerSize;
    SeekTo(reader, patternStart);
    if (patternStart > reader.fileSize || StreamTell(stream) != patternStart)
        return Fail(reader, "the header size %u puts the patterns outside the file", headerSize);

    song->usedPatternCount = 0;
    for (int32_t k = 0; k < song->songLength; ++k)
        if (song->orderTable[k] >= song->usedPatternCount) song->usedPatternCount = song->orderTable[k] + 1;
    const int32_t storedFilePatterns = std::min(filePatternCount, int32_t(kMaxPatterns));
    song->patternCount = std::max(storedFilePatterns, song->usedPatternCount);
    song->patterns = static_cast<Pattern*>(Allocate(std::max(1, song->patternCount), sizeof(Pattern)));
    if (!song->patterns) return Fail(reader, "out of memory");
    for (int32_t p = 0; p < filePatternCount; ++p)
        if (!ReadPattern(reader, song, p, song->fileChannelCount)) return false;
    // Patterns that the played orders name but the file does not hold.
    for (int32_t p = storedFilePatterns; p < song->usedPatternCount; ++p)
        if (!MakeEmptyPattern(&song->patterns[p], 64, song->channelCount)) return Fail(reader, "out of memory");

    if (song->instrumentCount == 0) return true;
    // Every instrument takes at least its first 29 bytes from the file, so a
    // count beyond what the rest of the file can hold is cut short anyway: the
    // array needs no more entries than that, or than the 128 a note can name
    // (a 32767 claimed by a small file costs little); the missing ones are empty.
    const int32_t declared = song->instrumentCount;
    const int64_t room = (reader.fileSize - StreamTell(stream)) / kInstrumentStartBytes + 1;
    song->instrumentCount = int16_t(std::min<int64_t>(declared, std::max<int64_t>(room, kMaxInstrumentNumber)));
    song->instruments = static_cast<Instrument*>(Allocate(size_t(song->instrumentCount), sizeof(Instrument)));
    if (!song->instruments) return Fail(reader, "out of memory");
    for (int32_t i = 0; i < song->instrumentCount; ++i)
        if (!ReadInstrument(reader, &song->instruments[i], i, &song->pointBlocks)) return false;
    if (song->instrumentCount < declared) Cut(reader, "instrument %d", song->instrumentCount + 1);
    return true;
}

bool LoadXm(Song* song, Stream* stream) {
    return LoadXm(song, stream, &defaultReport);
}

Song* LoadXmFromMemory(const uint8_t* bytes, int64_t size, LoadReport* report) {
    LoadReport ignored;
    if (!report) report = &ignored;
    *report = LoadReport{};
    if (size < 0 || (!bytes && size > 0)) {
        std::snprintf(report->failure, sizeof report->failure, "nothing to read");
        return nullptr;
    }
    if (size > int64_t(INT32_MAX)) {
        std::snprintf(report->failure, sizeof report->failure, "larger than 2 GiB");
        return nullptr;
    }
    MemoryStream memory = {};
    return LoadXmFromStream(MemoryStreamOpen(&memory, bytes, int32_t(size)), report);
}

Song* LoadXmFromStream(Stream* stream, LoadReport* report) {
    LoadReport ignored;
    if (!report) report = &ignored;
    *report = LoadReport{};
    Song* song = stream ? new (std::nothrow) Song{} : nullptr;
    if (!song) {
        StreamClose(stream);
        std::snprintf(report->failure, sizeof report->failure, "out of memory");
        return nullptr;
    }
    const bool loaded = LoadXm(song, stream, report);
    StreamClose(stream);
    if (!loaded) {
        ReleaseSong(song);
        return nullptr;
    }
    return song;
}

const char* LoadXmFailure() {
    return defaultReport.failure;
}

const char* LoadXmWarning() {
    return defaultReport.warning;
}
