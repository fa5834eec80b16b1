// greeting/maker_record.h: the maker's record (resource 150) written and read
// back, carried in a data block beside the greeting's resources, and every
// refusal of its reader, as a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "greeting/greeting_data.h"
#include "greeting/maker_record.h"

namespace {

// Appends the value least significant byte first whatever the machine's own byte order, so 9
// becomes 09 00 00 00. The refusal cases also call it to put a bare count behind a magic.
void Put32(std::string* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) *out += char(value >> shift);
}

// A record's bytes by hand: magic, count, sizes, parts.
std::string Record(const std::vector<std::string>& parts, const char* magic = "WBXM") {
    // Exactly four characters are copied, so a magic passed in must have at least four; the NUL
    // that ends the literal stays out of the record.
    std::string out(magic, 4);
    // The count covers the text as well as the pictures: a record with a text and two pictures
    // holds 3 parts.
    Put32(&out, uint32_t(parts.size()));
    // All the sizes come before the first part's bytes, so with two parts the first part starts at
    // 4 + 4 + 2 * 4 = 16.
    for (const std::string& part : parts) Put32(&out, uint32_t(part.size()));
    for (const std::string& part : parts) out += part;
    return out;
}

// Holds the writer against bytes built by hand before reading them back; a round trip alone would
// miss a mistake that writer and reader share.
TEST(GreetingRecord, WrittenAndReadBack) {
    // The empty picture in the middle must keep its place: its size is written as 0 and it comes
    // back as an empty entry between the other two.
    MakerRecord record{"{\"lines\":[\"Happy birthday \xF0\x9F\x8E\x82\"]}",
                       {{0xFF, 0xD8, 0xFF, 1}, {}, {0xFF, 0xD8, 2}}};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(EncodeMakerRecord(record, &bytes, &error)) << error;
    const std::string expected = Record({record.text, std::string("\xFF\xD8\xFF\1", 4), "", "\xFF\xD8\2"});
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    MakerRecord read;
    ASSERT_TRUE(DecodeMakerRecord(bytes.data(), bytes.size(), &read, &error)) << error;
    EXPECT_EQ(read.text, record.text);
    EXPECT_EQ(read.pictures, record.pictures);
}

TEST(GreetingRecord, ADataBlockCarriesItBesideTheResources) {
    std::vector<uint8_t> record, block;
    std::string error;
    ASSERT_TRUE(EncodeMakerRecord({"{}", {}}, &record, &error)) << error;
    // The record is handed over before the title but is expected back after it, so the order of
    // the entries read does not follow the order given.
    ASSERT_TRUE(EncodeDataBlock({{kResourceMakerRecord, record}, {kResourceTitle, {'M', 'i', 'a'}}}, &block, &error))
        << error;
    std::vector<DataEntry> entries;
    ASSERT_TRUE(DecodeDataBlock(block.data(), block.size(), &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, kResourceTitle);
    EXPECT_EQ(entries[1].id, kResourceMakerRecord);
    EXPECT_EQ(entries[1].bytes, record);
    // A record is no file of a data folder.
    EXPECT_TRUE(IsBlockResource(kResourceMakerRecord));
    EXPECT_FALSE(IsKnownResource(kResourceMakerRecord));
    EXPECT_EQ(ResourceFileName(kResourceMakerRecord), "");
    EXPECT_FALSE(IsBlockResource(151));
}

TEST(GreetingRecord, ReaderRefusals) {
    // 22 bytes: 16 of magic, count and sizes, then 2 of text and 4 of picture. Its first 12 bytes
    // end after the first size, and 21 bytes leave the picture one byte short.
    const std::string good = Record({"{}", "jpeg"});
    // No sizes follow the count, yet the sentence expected is the one about nine parts, so the
    // reader has to judge the count before it looks for the sizes.
    std::string badCount = "WBXM";
    Put32(&badCount, 9);
    std::string noParts = "WBXM";
    Put32(&noParts, 0);
    struct Case {
        const char* name;
        std::string bytes;
        std::string sentence;
    };
    // Each input should trip one check and get that check's own sentence. In the last case the
    // picture alone is as long as the limit, so the 18 bytes of header and text carry the record
    // over it.
    const Case cases[] = {
        {"empty", "", "the maker's record is cut short"},
        {"three bytes of magic", "WBX", "the maker's record is cut short"},
        {"another magic", Record({"{}"}, "WBXD"), "the maker's record does not start with WBXM"},
        {"no count", "WBXM\1\0", "the maker's record is cut short"},
        {"no parts", noParts, "the maker's record holds 0 parts, at most 8"},
        {"nine parts", badCount, "the maker's record holds 9 parts, at most 8"},
        {"its sizes cut", good.substr(0, 12), "the maker's record is cut short"},
        {"a picture cut", good.substr(0, good.size() - 1), "the maker's record is cut short"},
        {"bytes after the last part", good + "x", "the maker's record has bytes after its last part"},
        {"a text that is not UTF-8", Record({"{\"a\":\"\xC0\xAF\"}"}), "the maker's record's text is not UTF-8"},
        {"a text of 64 KiB and one byte", Record({std::string(65537, ' ')}),
         "the maker's record's text is larger than 65536 bytes"},
        {"larger than the limit", Record({"{}", std::string(kMakerRecordMaxBytes, 'j')}),
         "the maker's record is larger than 4194304 bytes"},
    };
    for (const Case& item : cases) {
        // The output starts out filled, so the check at the end shows that a refusal empties it
        // and does not merely leave it alone.
        MakerRecord record{"left over", {{1}}};
        std::string error;
        EXPECT_FALSE(
            DecodeMakerRecord(reinterpret_cast<const uint8_t*>(item.bytes.data()), item.bytes.size(), &record, &error))
            << item.name;
        EXPECT_EQ(error, item.sentence) << item.name;
        EXPECT_TRUE(record.text.empty() && record.pictures.empty()) << item.name << ": something was kept";
    }
}

TEST(GreetingRecord, WriterRefusals) {
    struct Case {
        const char* name;
        MakerRecord record;
        std::string sentence;
    };
    // Eight empty pictures and the text make nine parts, so a record has room for seven pictures.
    // 0xFF occurs nowhere in valid UTF-8, which makes one byte enough for the second case.
    const Case cases[] = {
        {"eight pictures", {"{}", std::vector<std::vector<uint8_t>>(8)}, "the maker's record holds 9 parts, at most 8"},
        {"a text that is not UTF-8", {"\xFF", {}}, "the maker's record's text is not UTF-8"},
        {"pictures over the limit",
         {"{}", {std::vector<uint8_t>(kMakerRecordMaxBytes)}},
         "the maker's record is larger than 4194304 bytes"},
    };
    for (const Case& item : cases) {
        // Filled beforehand for the same reason as in the reader's test: a failed write must hand
        // back no bytes at all.
        std::vector<uint8_t> bytes{1, 2};
        std::string error;
        EXPECT_FALSE(EncodeMakerRecord(item.record, &bytes, &error)) << item.name;
        EXPECT_EQ(error, item.sentence) << item.name;
        EXPECT_TRUE(bytes.empty()) << item.name;
    }
}

}  // namespace
