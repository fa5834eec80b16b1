// The maker's record: its writer and reader.
#include "greeting/maker_record.h"

// Constants -------------------------------------------------------------------------
static const char kMagic[4] = {'W', 'B', 'X', 'M'};

// Helpers ---------------------------------------------------------------------------
static void PutLittle32(std::vector<uint8_t>* out, uint32_t value) {
    // Shifting the value gives the same bytes on any host: 0x00010203 goes out as 03 02 01 00.
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

static uint32_t ReadLittle32(const uint8_t* bytes) {
    // Each byte is widened before its shift, since a plain uint8_t would become a signed int and
    // 0x80 or more shifted by 24 would reach the sign bit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

static bool Refuse(const std::string& sentence, std::string* error) {
    *error = sentence;
    return false;
}

// '' when the text may be the record's text, else why not.
static std::string TextProblem(std::string_view text) {
    // The code points are thrown away; only whether decoding succeeds matters here.
    std::vector<uint32_t> codePoints;
    if (text.size() > kMakerRecordTextMaxBytes)
        return "the maker's record's text is larger than " + std::to_string(size_t(kMakerRecordTextMaxBytes)) +
               " bytes";
    if (!DecodeUtf8(text, &codePoints)) return "the maker's record's text is not UTF-8";
    return "";
}

static std::string TooLarge() {
    return "the maker's record is larger than " + std::to_string(size_t(kMakerRecordMaxBytes)) + " bytes";
}

static std::string TooManyParts(uint64_t count) {
    return "the maker's record holds " + std::to_string(count) + " parts, at most " +
           std::to_string(size_t(kMakerRecordMaxParts));
}

// Public functions ------------------------------------------------------------------

bool EncodeMakerRecord(const MakerRecord& record, std::vector<uint8_t>* bytes, std::string* error) {
    bytes->clear();
    // The text counts as a part even when empty, so the count is at least 1 and at most seven
    // pictures fit.
    const size_t count = 1 + record.pictures.size();
    if (count > kMakerRecordMaxParts) return Refuse(TooManyParts(count), error);
    const std::string problem = TextProblem(record.text);
    if (!problem.empty()) return Refuse(problem, error);
    // Magic and count take 8 bytes and each size 4: a 5-byte text with one 10-byte picture gives 8
    // + 8 + 5 + 10 = 31.
    size_t total = 8 + 4 * count + record.text.size();
    for (const std::vector<uint8_t>& picture : record.pictures) total += picture.size();
    if (total > kMakerRecordMaxBytes) return Refuse(TooLarge(), error);
    bytes->reserve(total);
    bytes->insert(bytes->end(), kMagic, kMagic + 4);
    PutLittle32(bytes, uint32_t(count));
    PutLittle32(bytes, uint32_t(record.text.size()));
    for (const std::vector<uint8_t>& picture : record.pictures) PutLittle32(bytes, uint32_t(picture.size()));
    bytes->insert(bytes->end(), record.text.begin(), record.text.end());
    for (const std::vector<uint8_t>& picture : record.pictures)
        bytes->insert(bytes->end(), picture.begin(), picture.end());
    return true;
}

bool DecodeMakerRecord(const uint8_t* bytes, size_t size, MakerRecord* record, std::string* error) {
    *record = MakerRecord{};
    if (size > kMakerRecordMaxBytes) return Refuse(TooLarge(), error);
    const std::string cut = "the maker's record is cut short";
    // Compared byte by byte so that a short input gets the fitting sentence: "WB" is cut short,
    // while "WX" has a wrong start.
    for (size_t i = 0; i < 4; ++i) {
        if (i >= size) return Refuse(cut, error);
        if (bytes[i] != uint8_t(kMagic[i])) return Refuse("the maker's record does not start with WBXM", error);
    }
    if (size < 8) return Refuse(cut, error);
    const uint64_t count = ReadLittle32(bytes + 4);
    if (count == 0 || count > kMakerRecordMaxParts) return Refuse(TooManyParts(count), error);
    // The whole size table must lie within the input before the loop reads from it.
    if (8 + 4 * count > size) return Refuse(cut, error);
    uint64_t offset = 8 + 4 * count;
    // Parts gather in a local, so a refusal halfway leaves the caller's record empty rather than
    // half filled.
    MakerRecord read;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t length = ReadLittle32(bytes + 8 + 4 * i);
        // The sum is 64-bit, so a length of 0xFFFFFFFF cannot wrap round and pass, even where
        // size_t has 32 bits. A length of 0 is accepted and gives an empty part.
        if (offset + length > size) return Refuse(cut, error);
        if (i == 0)
            read.text.assign(reinterpret_cast<const char*>(bytes + offset), length);
        else
            read.pictures.emplace_back(bytes + offset, bytes + offset + length);
        offset += length;
    }
    if (offset != size) return Refuse("the maker's record has bytes after its last part", error);
    // The text is checked last, so a record that is also cut short or has trailing bytes is
    // refused for that first.
    const std::string problem = TextProblem(read.text);
    if (!problem.empty()) return Refuse(problem, error);
    *record = std::move(read);
    return true;
}
