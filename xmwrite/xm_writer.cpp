/*
 * Builds the bytes of an XM module from an XmModule description in one pass, front to back.
 * WriteXm writes the song header, then the patterns, then the instruments; the Put helpers append
 * to the vector they are given, so the order of the calls is the file's layout. Counts and sizes
 * in the description replace the derived ones where they are set, but patterns, instruments and
 * samples are written from the lists themselves, so a stored count may differ from what follows
 * it. Nothing is validated or reported.
 */
#include "xmwrite/xm_writer.h"

#include <algorithm>
#include <cstring>

static void PutU8(std::vector<uint8_t>& out, uint32_t value) { out.push_back(uint8_t(value)); }

// Low byte first whatever the host's byte order, so 0x0104 is stored as 04 01; bits above 16 are
// dropped.
static void PutU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

static void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// A fixed-width text field, padded with zeros.
static void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width, char pad = 0) {
    // Longer text is cut at width, and text that fills the field gets no closing zero.
    for (size_t i = 0; i < width; ++i) out.push_back(uint8_t(i < text.size() ? text[i] : pad));
}

// The cells go into a buffer of their own first, because the pattern header stores their byte
// count ahead of them.
static void PutPattern(std::vector<uint8_t>& out, const XmPattern& pattern, int channelCount) {
    std::vector<uint8_t> packed;
    const size_t cellCount = size_t(pattern.rowCount) * size_t(channelCount);
    for (size_t i = 0; i < cellCount; ++i) {
        const XmCell cell = i < pattern.cells.size() ? pattern.cells[i] : XmCell{};
        const uint8_t fields[5] = {cell.note, cell.instrument, cell.volumeColumn, cell.effect, cell.effectParam};
        if (!pattern.pack) {
            packed.insert(packed.end(), fields, fields + 5);
            continue;
        }
        // Bit 7 marks a mask byte, and bits 0 to 4 tell which fields follow, in order. Note 49
        // with instrument 1 and nothing else becomes 0x83, 49, 1.
        uint8_t mask = 0x80;
        for (int f = 0; f < 5; ++f)
            if (fields[f]) mask |= uint8_t(1 << f);
        if (mask == 0x9F) {  // every field present: the plain form is one byte shorter
            packed.insert(packed.end(), fields, fields + 5);
            continue;
        }
        packed.push_back(mask);
        for (int f = 0; f < 5; ++f)
            if (fields[f]) packed.push_back(fields[f]);
    }
    // Also true for a pattern without cells, since all_of accepts an empty range.
    const bool empty = std::all_of(packed.begin(), packed.end(), [](uint8_t b) { return b == 0x80; });
    // Only the stored number changes with headerLength; the fields written here take 4 + 1 + 2 + 2
    // = 9 bytes regardless.
    PutU32(out, uint32_t(pattern.headerLength));
    PutU8(out, 0);
    PutU16(out, uint32_t(pattern.rowCount));
    if (pattern.pack && empty) {
        PutU16(out, 0);  // an empty pattern stores no cells
        return;
    }
    PutU16(out, uint32_t(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
}

static void PutEnvelopePoints(std::vector<uint8_t>& out, const XmEnvelope& envelope) {
    // All 12 slots are written, 48 bytes per envelope, so the fields after them keep their
    // offsets.
    for (size_t i = 0; i < 12; ++i) {
        const auto point = i < envelope.points.size() ? envelope.points[i] : std::pair<uint16_t, uint16_t>{0, 0};
        PutU16(out, point.first);
        PutU16(out, point.second);
    }
}

static uint32_t SampleByteLength(const XmSample& sample) {
    if (sample.byteLengthOverride >= 0) return uint32_t(sample.byteLengthOverride);
    return uint32_t(sample.points.size()) * (sample.sixteenBit ? 2 : 1);
}

// Each point is stored as its difference from the one before, the first from 0. Differences wrap
// at the sample's width: 127 to -128 in 8 bits is -255, stored as 1, and a reader adding in 8 bits
// arrives at -128 again.
static void PutSampleData(std::vector<uint8_t>& out, const XmSample& sample) {
    std::vector<uint8_t> bytes;
    int32_t previous = 0;
    for (int16_t point : sample.points) {
        const int32_t delta = int32_t(point) - previous;
        previous = point;
        if (sample.sixteenBit)
            PutU16(bytes, uint32_t(delta) & 0xFFFF);
        else
            PutU8(bytes, uint32_t(delta) & 0xFF);
    }
    size_t count = SampleByteLength(sample);
    // Changes the data alone; the sample header keeps SampleByteLength. Padding zeros are zero
    // differences, so they repeat the last point.
    if (sample.dataBytesOverride >= 0) count = size_t(sample.dataBytesOverride);
    bytes.resize(count, 0);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

static void PutInstrument(std::vector<uint8_t>& out, const XmInstrument& instrument) {
    const size_t start = out.size();
    const int sampleCount =
        instrument.declaredSampleCount >= 0 ? instrument.declaredSampleCount : int(instrument.samples.size());
    // The common part takes 4 + 22 + 1 + 2 = 29 bytes. With samples, the fields below bring it to
    // 241, and the resize adds 22 more to reach 263.
    const uint32_t headerSize = instrument.headerSize ? instrument.headerSize : (sampleCount ? 263 : 29);
    PutU32(out, headerSize);
    PutText(out, instrument.name, 22);
    PutU8(out, 0);
    PutU16(out, uint32_t(sampleCount));
    if (sampleCount > 0) {
        PutU32(out, instrument.sampleHeaderSize);
        out.insert(out.end(), instrument.noteSampleMap, instrument.noteSampleMap + 96);
        PutEnvelopePoints(out, instrument.volumeEnvelope);
        PutEnvelopePoints(out, instrument.panningEnvelope);
        const auto count = [](const XmEnvelope& e) {
            return uint32_t(e.pointCount >= 0 ? e.pointCount : int(e.points.size()));
        };
        PutU8(out, count(instrument.volumeEnvelope));
        PutU8(out, count(instrument.panningEnvelope));
        PutU8(out, instrument.volumeEnvelope.sustainPoint);
        PutU8(out, instrument.volumeEnvelope.loopStart);
        PutU8(out, instrument.volumeEnvelope.loopEnd);
        PutU8(out, instrument.panningEnvelope.sustainPoint);
        PutU8(out, instrument.panningEnvelope.loopStart);
        PutU8(out, instrument.panningEnvelope.loopEnd);
        PutU8(out, instrument.volumeEnvelope.flags);
        PutU8(out, instrument.panningEnvelope.flags);
        PutU8(out, instrument.vibratoType);
        PutU8(out, instrument.vibratoSweep);
        PutU8(out, instrument.vibratoDepth);
        PutU8(out, instrument.vibratoRate);
        PutU16(out, instrument.fadeout);
    }
    // Pad (or cut) the header to its declared size; the reserved bytes are zero.
    out.resize(start + headerSize, 0);
    // A declared count of 0 leaves out the sample headers and data even when the list holds
    // samples.
    if (sampleCount == 0) return;
    // Each header comes to 40 bytes whatever sampleHeaderSize says.
    for (const XmSample& sample : instrument.samples) {
        const uint32_t unit = sample.sixteenBit ? 2 : 1;
        PutU32(out, SampleByteLength(sample));
        // Loops are given in points but stored in bytes: a start of 100 in a 16-bit sample is
        // written as 200.
        PutU32(out, sample.loopStart * unit);
        PutU32(out, sample.loopLength * unit);
        PutU8(out, sample.volume);
        PutU8(out, uint8_t(sample.finetune));
        PutU8(out, uint32_t(sample.loopBits) | (sample.sixteenBit ? 0x10 : 0));
        PutU8(out, sample.panning);
        PutU8(out, uint8_t(sample.relativeNote));
        PutU8(out, 0);
        PutText(out, sample.name, 22);
    }
    // A second loop, because the data of all samples follows the last sample header.
    for (const XmSample& sample : instrument.samples) PutSampleData(out, sample);
}

std::vector<uint8_t> WriteXm(const XmModule& module) {
    std::vector<uint8_t> out;
    PutText(out, "Extended Module: ", 17);
    PutText(out, module.name, 20);
    PutU8(out, 0x1A);
    PutText(out, module.tracker, 20);
    PutU16(out, 0x0104);
    // The header size counts from its own field, at byte 60: 4 + 8 * 2 + 256 orders = 276, the
    // default. A smaller size cuts into the order table.
    const size_t headerStart = out.size();
    PutU32(out, module.headerSize);
    PutU16(out, uint32_t(module.songLength >= 0 ? module.songLength : int(module.orders.size())));
    PutU16(out, module.restartPosition);
    PutU16(out, module.channelCount);
    PutU16(out, uint32_t(module.patternCount >= 0 ? module.patternCount : int(module.patterns.size())));
    PutU16(out, uint32_t(module.instrumentCount >= 0 ? module.instrumentCount : int(module.instruments.size())));
    PutU16(out, module.flags);
    PutU16(out, module.speed);
    PutU16(out, module.bpm);
    for (size_t i = 0; i < 256; ++i) PutU8(out, i < module.orders.size() ? module.orders[i] : 0);
    // The patterns start at 60 + header size, whatever was written so far.
    out.resize(headerStart + module.headerSize, 0);
    for (const XmPattern& pattern : module.patterns) PutPattern(out, pattern, module.channelCount);
    for (const XmInstrument& instrument : module.instruments) PutInstrument(out, instrument);
    return out;
}

// "C-4" gives 1 + 4 * 12 + 0 = 49 and "B-7" gives 96, the highest note. Unknown names give 0, the
// empty cell's note; name must not be null.
uint8_t XmNote(const char* name) {
    if (std::strcmp(name, "===") == 0) return 97;
    static const char* const kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    for (int semitone = 0; semitone < 12; ++semitone)
        if (std::strncmp(name, kNames[semitone], 2) == 0 && name[2] >= '0' && name[2] <= '7')
            return uint8_t(1 + (name[2] - '0') * 12 + semitone);
    return 0;
}
