// The page's data block in both codecs: what C++ writes (greeting_page.h),
// JavaScript (greeting/data_block.js, under Node.js through
// tests/greeting_block_tool.mjs) reads back byte for byte, and the other way
// round; every refusal is made by both with the same sentence.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "greeting/greeting_page.h"
#include "greeting/maker_record.h"
#include "tests/test_files.h"

#ifndef WOBIX_NODE
// Used when the build defines no path of its own. The bare name goes to the shell that popen
// starts, which looks it up in PATH.
#define WOBIX_NODE "node"
#endif

namespace {

namespace fs = std::filesystem;

// The two literals are joined by the compiler, so WOBIX_SOURCE_DIR has to be defined as a quoted
// string, not as a bare path.
const std::string kTool = WOBIX_SOURCE_DIR "/tests/greeting_block_tool.mjs";

// Fixes the name given to the shared helper, so that a test just declares a TempFolder and builds
// its paths from its path member.
struct TempFolder : test_files::TempFolder {
    TempFolder() : test_files::TempFolder("wobix-greeting-block") {}
};

using test_files::WriteFile;

using test_files::ReadFile;

// Runs the JavaScript tool; its standard output.
std::string RunTool(const std::string& arguments) {
    // Standard error is merged into the output. A script that throws, or a shell that finds no
    // Node.js, then shows its message in the failed comparison, where it would otherwise be an
    // unexplained empty string.
    const std::string command = std::string(WOBIX_NODE) + " " + kTool + " " + arguments + " 2>&1";
    std::string output;
    // If no process can be started the output stays empty. That fails the calling test too,
    // because the expected texts all hold at least one line.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
        // The exit status is dropped on purpose of the protocol: the verdict is the printed text,
        // either a last line "ok" or a line beginning with "refused: ".
        pclose(pipe);
    }
    return output;
}

// Bytes that differ from resource to resource and compress a little: a
// counter mixed with a fixed-seed generator.
std::vector<uint8_t> Fixture(int32_t id, size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = uint32_t(id) * 2654435761u;
    for (size_t i = 0; i < size; ++i) {
        // The state advances for each byte, though just one byte in seven uses it. Unsigned
        // arithmetic wraps modulo 2^32, so the same id gives the same bytes on any machine.
        state = state * 1664525u + 1013904223u;
        // Bytes 0, 7, 14 and so on take the top eight bits of the state, the others a slow
        // counter: bytes 1 to 4 are 0, bytes 5 and 6 are 1. The counter wraps as well, so byte
        // 1280 holds 256 cut to 0.
        bytes[i] = uint8_t(i % 7 == 0 ? state >> 24 : i / 5);
    }
    return bytes;
}

std::vector<DataEntry> EveryResource() {
    std::vector<DataEntry> entries;
    // The sizes are spread over 0 to 7000 by the id: resource 102 gets 102 * 997 % 7001 = 3680
    // bytes, resource 140 gets 6561.
    for (int32_t id : KnownResourceIds()) entries.push_back({id, Fixture(id, size_t(id) * 997 % 7001)});
    // The indices rely on KnownResourceIds being ascending with 102 first. Index 0 must stay
    // resource 102, because its new bytes are made from that id again.
    entries[0].bytes = Fixture(102, 200000);  // one large enough to span many gzip blocks
    entries[5].bytes.clear();                 // and an empty one
    return entries;
}

std::vector<uint8_t> Gzip(const std::string& bytes) {
    // The zeroed structure also leaves the allocator pointers null, which makes zlib use its own
    // allocation functions.
    z_stream stream = {};
    // 15 is the largest window, 32 KiB, and the added 16 asks for a gzip header and trailer
    // instead of zlib's.
    deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // With room for deflateBound, one deflate call with Z_FINISH completes the stream, so no loop
    // is needed below.
    std::vector<uint8_t> out(deflateBound(&stream, uLong(bytes.size())) + 64);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // The unused rest of the buffer has to go. Left in place it would be bytes after the gzip
    // stream, which is a refusal of its own in the table below.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Turns three bytes into four characters of six bits each: "ABC" is 0x414243, which splits into
// 16, 20, 9 and 3 and gives "QUJD". A last group of one byte ends in "==", one of two bytes in
// "=", and no bytes give an empty text.
std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return text;
}

// Appends the number with its lowest byte first, whatever the machine's own order: 140 becomes 8C
// 00 00 00. The conversion to char keeps just the low eight bits of each shifted value.
void Put32(std::string* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) *out += char(value >> shift);
}

// A raw block written by hand: "WBXD", the count, (id, size) pairs, the bytes.
std::string RawBlock(const std::vector<std::pair<uint32_t, std::string>>& entries) {
    // Nothing is sorted or checked here, so the cases can hold duplicate, unknown and oversized
    // ids that EncodePageData would refuse to write.
    std::string block = "WBXD";
    Put32(&block, uint32_t(entries.size()));
    for (const auto& [id, bytes] : entries) {
        Put32(&block, id);
        Put32(&block, uint32_t(bytes.size()));
    }
    // A second pass is needed because the whole table comes before the first resource's bytes,
    // which follow in the table's order.
    for (const auto& entry : entries) block += entry.second;
    return block;
}

TEST(GreetingBlockBothWays, CppWritesJavaScriptReadsBackByteForByte) {
    TempFolder temp;
    const std::vector<DataEntry> entries = EveryResource();
    std::string text, error;
    ASSERT_TRUE(EncodePageData(entries, &text, &error)) << error;
    WriteFile(temp.path / "text", text);
    // The exact "ok" also rules out warnings, as standard error is part of the output. The number
    // is the limit for the unpacked block, far above what the fixtures add up to.
    ASSERT_EQ(RunTool("decode " + (temp.path / "text").string() + " 30000000 " + (temp.path / "out").string()), "ok\n");
    for (size_t i = 0; i < entries.size(); ++i) {
        // The tool puts the position and the id into each file name, so finding the file proves
        // both the order and the id.
        const fs::path file = temp.path / "out" / (std::to_string(i) + "-" + std::to_string(entries[i].id) + ".bin");
        ASSERT_TRUE(fs::exists(file)) << file;
        const std::string bytes = ReadFile(file);
        // Comparing inside EXPECT_TRUE keeps a failure down to the id, instead of printing up to
        // 200000 binary bytes.
        EXPECT_TRUE(bytes == std::string(entries[i].bytes.begin(), entries[i].bytes.end())) << entries[i].id;
    }
    // Position 20 would be one past the last resource. This catches a reader that hands out the
    // last one, 140, a second time.
    EXPECT_FALSE(fs::exists(temp.path / "out" / (std::to_string(entries.size()) + "-140.bin")));
}

TEST(GreetingBlockBothWays, JavaScriptWritesCppReadsBackByteForByte) {
    TempFolder temp;
    const std::vector<DataEntry> entries = EveryResource();
    fs::create_directory(temp.path / "in");
    std::string ids;
    // The index is tested before it is lowered, so the loop handles 0 and then ends without the
    // unsigned counter running below it.
    for (size_t i = entries.size(); i-- > 0;) {  // given in descending order: the writer sorts
        WriteFile(temp.path / "in" / (std::to_string(entries[i].id) + ".bin"),
                  std::string(entries[i].bytes.begin(), entries[i].bytes.end()));
        ids += (ids.empty() ? "" : ",") + std::to_string(entries[i].id);
    }
    ASSERT_EQ(RunTool("encode " + (temp.path / "in").string() + " " + ids + " " + (temp.path / "text").string()),
              "ok\n");
    std::vector<DataEntry> read;
    std::string error;
    ASSERT_TRUE(DecodePageData(ReadFile(temp.path / "text"), kDataBlockMaxBytes, &read, &error)) << error;
    ASSERT_EQ(read.size(), entries.size());
    // The ids went in from 140 down to 102, so matching them position by position against the
    // ascending list also proves the sorting.
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(read[i].id, entries[i].id);
        EXPECT_TRUE(read[i].bytes == entries[i].bytes) << entries[i].id;
    }
}

TEST(GreetingBlockBothWays, BothKnowTheSameNamesAndLimit) {
    std::string expected;
    // The expectation is built from the C++ list, so a resource added or renamed on one side alone
    // fails here.
    for (int32_t id : KnownResourceIds()) expected += std::to_string(id) + " " + ResourceFileName(id) + "\n";
    expected += "limit 25165824\nok\n";
    EXPECT_EQ(RunTool("names"), expected);
    // 25165824 is 24 * 1024 * 1024. The number is written out for both sides, so changing the
    // limit means changing C++, JavaScript and this test together.
    EXPECT_EQ(size_t(kDataBlockMaxBytes), 25165824u);
}

TEST(GreetingBlockBothWays, EachRefusalIsMadeByBothWithItsSentence) {
    // 33 bytes: 8 for magic and count, 16 for two table entries, 4 and 5 for the contents. Cutting
    // two bytes leaves "Tit" of the title, and cutting at 13 ends inside the first entry's size.
    const std::string valid = RawBlock({{102, "tune"}, {140, "Title"}});
    const std::vector<uint8_t> validPacked = Gzip(valid);
    struct Case {
        const char* name;
        std::string text;
        size_t limit;
        const char* sentence;
    };
    // Each text is built to get past the checks before the one it names. 0x80000066 is 2147483648
    // + 102, so a reader that lost the top bit would take it for the tune. Cutting six bytes of
    // gzip leaves the packed data whole and damages just the eight-byte trailer. The 5000-byte
    // resource unpacks to 5016 bytes with its header, over the limit of 4096.
    const Case cases[] = {
        {"duplicate id", Base64(Gzip(RawBlock({{102, "a"}, {120, "b"}, {102, "c"}}))), kDataBlockMaxBytes,
         "the data block holds resource 102 twice"},
        {"unknown id", Base64(Gzip(RawBlock({{102, "a"}, {7, "b"}}))), kDataBlockMaxBytes,
         "the data block holds resource 7, which no greeting has"},
        {"id beyond 32 bits signed", Base64(Gzip(RawBlock({{0x80000066u, "a"}}))), kDataBlockMaxBytes,
         "the data block holds resource 2147483750, which no greeting has"},
        {"block cut in the last resource", Base64(Gzip(valid.substr(0, valid.size() - 2))), kDataBlockMaxBytes,
         "the data block is cut short"},
        {"block cut in its table", Base64(Gzip(valid.substr(0, 13))), kDataBlockMaxBytes,
         "the data block is cut short"},
        {"block cut in its magic", Base64(Gzip("WB")), kDataBlockMaxBytes, "the data block is cut short"},
        {"count larger than the block", Base64(Gzip(std::string("WBXD\xff\0\0\0", 8))), kDataBlockMaxBytes,
         "the data block is cut short"},
        {"gzip stream cut short", Base64(std::vector<uint8_t>(validPacked.begin(), validPacked.end() - 6)),
         kDataBlockMaxBytes, "the data block's gzip stream is cut short or damaged"},
        {"gzip followed by other bytes", Base64([&] {
             std::vector<uint8_t> bytes = validPacked;
             // The stream before these bytes is complete, so a reader that stops at the gzip
             // trailer without looking further would accept the text.
             bytes.insert(bytes.end(), {'x', 'y', 'z'});
             return bytes;
         }()),
         kDataBlockMaxBytes, "the data block's gzip stream is cut short or damaged"},
        {"not gzip at all", Base64(std::vector<uint8_t>(valid.begin(), valid.end())), kDataBlockMaxBytes,
         "the data block's gzip stream is cut short or damaged"},
        {"more than the limit", Base64(Gzip(RawBlock({{102, std::string(5000, 'x')}}))), 4096,
         "the data block unpacks to more than 4096 bytes"},
        {"a gzip bomb over the real limit", Base64(Gzip(RawBlock({{102, std::string(size_t(25) << 20, '\0')}}))),
         kDataBlockMaxBytes, "the data block unpacks to more than 25165824 bytes"},
        {"not base64", "QUJD$EFG", kDataBlockMaxBytes, "the data block is not base64 text"},
        {"base64 cut short", Base64(validPacked).substr(0, 13), kDataBlockMaxBytes,
         "the data block is not base64 text"},
        {"no WBXD", Base64(Gzip("HELLO, WORLD")), kDataBlockMaxBytes, "the data block does not start with WBXD"},
        {"bytes after the last resource", Base64(Gzip(valid + "xyz")), kDataBlockMaxBytes,
         "the data block has bytes after its last resource"},
        {"empty text", "", kDataBlockMaxBytes, "the data block's gzip stream is cut short or damaged"},
    };
    TempFolder temp;
    for (const Case& item : cases) {
        std::vector<DataEntry> entries;
        std::string error;
        EXPECT_FALSE(DecodePageData(item.text, item.limit, &entries, &error)) << item.name;
        EXPECT_EQ(error, item.sentence) << item.name;
        // A refusal may come after some resources were already read, as with the duplicate in
        // third place. None of them may be left in the list.
        EXPECT_TRUE(entries.empty()) << item.name;
        WriteFile(temp.path / "text", item.text);
        EXPECT_EQ(RunTool("decode " + (temp.path / "text").string() + " " + std::to_string(item.limit) + " " +
                          (temp.path / "out").string()),
                  std::string("refused: ") + item.sentence + "\n")
            << item.name;
        // The folder is shared by the cases, so an output folder made by one wrongly accepted text
        // also fails the cases after it.
        EXPECT_FALSE(fs::exists(temp.path / "out")) << item.name;
    }
    // The valid block itself is taken by both (the table's refusals are not
    // a reader that refuses everything).
    std::vector<DataEntry> entries;
    std::string error;
    EXPECT_TRUE(DecodePageData(Base64(validPacked), kDataBlockMaxBytes, &entries, &error)) << error;
    WriteFile(temp.path / "text", Base64(validPacked));
    // The limit of 100 counts unpacked bytes, and the 33 of the valid block fit.
    EXPECT_EQ(RunTool("decode " + (temp.path / "text").string() + " 100 " + (temp.path / "out").string()), "ok\n");
}

TEST(GreetingBlockBothWays, BothWritersRefuseDuplicateAndUnknownIds) {
    struct Case {
        const char* name;
        std::vector<int32_t> ids;
        const char* sentence;
    };
    const Case cases[] = {
        {"duplicate id", {102, 140, 102}, "the data block holds resource 102 twice"},
        {"unknown id", {102, 103}, "the data block holds resource 103, which no greeting has"},
        {"negative id", {-1}, "the data block holds resource -1, which no greeting has"},
    };
    TempFolder temp;
    fs::create_directory(temp.path / "in");
    for (const Case& item : cases) {
        std::vector<DataEntry> entries;
        std::string ids;
        for (int32_t id : item.ids) {
            entries.push_back({id, {1, 2, 3}});
            // A file is written for each id, so the tool's refusal comes from the id list and not
            // from a file it fails to find. The contents differ from the C++ entries, which does
            // not matter because just the refusals are compared.
            WriteFile(temp.path / "in" / (std::to_string(id) + ".bin"), "abc");
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
        }
        std::string text, error;
        EXPECT_FALSE(EncodePageData(entries, &text, &error)) << item.name;
        EXPECT_EQ(error, item.sentence) << item.name;
        EXPECT_EQ(RunTool("encode " + (temp.path / "in").string() + " " + ids + " " + (temp.path / "text").string()),
                  std::string("refused: ") + item.sentence + "\n")
            << item.name;
        EXPECT_FALSE(fs::exists(temp.path / "text")) << item.name;
    }
}

TEST(GreetingBlockBothWays, BothFindTheSameTextInAPage) {
    struct Case {
        const char* name;
        std::string html;
        const char* text;  // nullptr: no data element
    };
    const Case cases[] = {
        {"plain", "<p><script type=\"application/octet-stream\" id=\"wobix-data\">QUJD</script><script>x</script>",
         "QUJD"},
        {"white space around", "<script type=\"application/octet-stream\" id=\"wobix-data\">\n  QUJD\n</script>",
         "QUJD"},
        {"no element", "<html><script>QUJD</script></html>", nullptr},
        {"element never closed", "<script type=\"application/octet-stream\" id=\"wobix-data\">QUJD", nullptr},
    };
    TempFolder temp;
    for (const Case& item : cases) {
        std::string text;
        EXPECT_EQ(PageDataText(item.html, &text), item.text != nullptr) << item.name;
        // Without a data element just the false return counts; what the function leaves in the
        // text is not part of the check.
        if (item.text) {
            EXPECT_EQ(text, item.text) << item.name;
        }
        WriteFile(temp.path / "page.html", item.html);
        // A page without the element is no refusal for the tool: it prints its own line and still
        // ends with "ok".
        EXPECT_EQ(RunTool("page " + (temp.path / "page.html").string()),
                  std::string(item.text ? item.text : "no data element") + "\nok\n")
            << item.name;
    }
}

// The maker's record (resource 150): what C++ writes JavaScript reads, and
// both refuse a damaged one with the same sentence.
TEST(GreetingBlockBothWays, BothReadAndRefuseTheMakersRecordAlike) {
    TempFolder temp;
    std::vector<uint8_t> bytes;
    std::string error;
    // The text holds a four-byte UTF-8 character, and the pictures have four and three bytes, so
    // swapped parts or a size counted in characters would show in the files read back.
    const MakerRecord record{"{\"lines\":[\"Mia \xF0\x9F\x8E\x82\"],\"title\":\"\"}",
                             {{0xFF, 0xD8, 1, 2}, {0xFF, 0xD8, 3}}};
    ASSERT_TRUE(EncodeMakerRecord(record, &bytes, &error)) << error;
    WriteFile(temp.path / "record.bin", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(RunTool("record " + (temp.path / "record.bin").string() + " " + (temp.path / "out").string()), "ok\n");
    EXPECT_EQ(ReadFile(temp.path / "out/0.txt"), record.text);
    EXPECT_EQ(ReadFile(temp.path / "out/1.bin"), std::string("\xFF\xD8\1\2", 4));
    EXPECT_EQ(ReadFile(temp.path / "out/2.bin"), std::string("\xFF\xD8\3", 3));

    const std::string good(bytes.begin(), bytes.end());
    std::string noParts = "WBXM";
    // The length has to be given, as the literal alone would be read as an empty C string. It
    // stands for a part count of zero.
    noParts += std::string("\0\0\0\0", 4);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A record is the magic, a count, one size for each part, then the bytes. The good one has
    // three parts, so its sizes end at byte 20 and a cut at 14 falls inside the second. C0 AF is
    // an overlong form of "/", which UTF-8 forbids.
    const Case cases[] = {
        {"empty", ""},
        {"another magic", "WBXD" + good.substr(4)},
        {"no parts", noParts},
        {"its sizes cut", good.substr(0, 14)},
        {"a picture cut", good.substr(0, good.size() - 1)},
        {"bytes after the last part", good + "x"},
        {"a text that is not UTF-8", "WBXM" + std::string("\1\0\0\0\2\0\0\0", 8) + "\xC0\xAF"},
    };
    for (const Case& item : cases) {
        MakerRecord read;
        EXPECT_FALSE(
            DecodeMakerRecord(reinterpret_cast<const uint8_t*>(item.bytes.data()), item.bytes.size(), &read, &error))
            << item.name;
        WriteFile(temp.path / "bad.bin", item.bytes);
        // The sentence C++ just gave is the expectation for JavaScript. The table therefore proves
        // that both agree, without fixing the wording.
        EXPECT_EQ(RunTool("record " + (temp.path / "bad.bin").string() + " " + (temp.path / "bad").string()),
                  "refused: " + error + "\n")
            << item.name;
    }
}

}  // namespace
