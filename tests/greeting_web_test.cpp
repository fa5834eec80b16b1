// make-greeting --web: the data block put into the page make web built
// (tools/make-greeting/web_page.cpp). Small folders and a small page built
// here: the block byte for byte, the same block as the JavaScript packer, the title escaped, the rest of the page
// untouched, and every refusal with its message and nothing left behind.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/make-greeting/web_page.h"

namespace {

namespace fs = std::filesystem;

// The test page is cut in two exactly where the data text goes, so head + text + tail is a whole
// page and a test can find the text again from the two lengths alone.
const char kPageHead[] =
    "<!doctype html><title>Old title</title><p>before</p>\n"
    "<script type=\"application/octet-stream\" id=\"wobix-data\">";
const char kPageTail[] = "</script>\n<script>program();</script></html>\n";

// Gives each test a fresh folder of its own holding an empty data/ subfolder; the tests put
// resource files into data/ and keep the pages beside it.
class GreetingWeb : public testing::Test {
public:
    fs::path folder;
    // mkdtemp fills in the X's in place, so the name has to be a writable array and not a pointer
    // to a literal.
    void SetUp() override {
        char name[] = "/tmp/wobix-greeting-web-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::create_directory(folder / "data");
    }
    void TearDown() override { fs::remove_all(folder); }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the next call reads it. An existing file is replaced, not appended to.
    void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // A file that cannot be opened reads as an empty string, so a missing page shows up as a
    // failed comparison or search in the test.
    std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Writes built.html anew on each call and returns its path, which lets a test create the
    // template right inside the argument list of the call under test.
    fs::path Page(const std::string& oldData = "OLDDATA") {
        fs::path page = folder / "built.html";
        Write(page, kPageHead + oldData + kPageTail);
        return page;
    }
};

// Collects six bits per character and gives out a byte as soon as eight are there. "TWFu" goes 6
// bits, 12 (byte out, 4 left), 10 (byte out, 2 left), 8 (byte out, 0 left) and yields the three
// bytes "Man".
std::vector<uint8_t> DecodeBase64(const std::string& text) {
    std::vector<uint8_t> bytes;
    uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // strchr also finds the terminating zero of the alphabet, so a zero character would count
        // as value 64 without this test.
        const char* at = c ? std::strchr(alphabet, c) : nullptr;
        if (!at) continue;  // '=' padding
        // Bits already given out are not cleared: they move up and fall off the top of the
        // unsigned 32-bit value, and the cast to uint8_t below drops the ones still above the
        // byte.
        group = group << 6 | uint32_t(at - alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(uint8_t(group >> bits));
        }
    }
    return bytes;
}

// Unpacks in a single call into a fixed 1 MiB buffer. Z_STREAM_END is reached only if the whole
// result fits and the gzip trailer's checksum and length agree, so a test with a larger block
// needs a larger buffer here.
std::vector<uint8_t> Gunzip(const std::vector<uint8_t>& packed) {
    z_stream stream = {};
    // 15 is the largest window and the added 16 makes zlib accept a gzip wrapper only; a bare zlib
    // stream would fail.
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    std::vector<uint8_t> out(1 << 20);
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = uInt(packed.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// Appends the value lowest byte first: 102 becomes the bytes 66 00 00 00 in hexadecimal.
void Put32(std::string* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) *out += char(value >> shift);
}

TEST_F(GreetingWeb, PutsTheFolderIntoThePage) {
    Write(folder / "data/102.xm", "tune");
    // The length is given because the first byte is zero, which would otherwise end the string at
    // once.
    Write(folder / "data/106.raw", std::string("\0\1\2", 3));
    // Holds the four characters <, >, & and ", each of which must come out as an entity in the
    // title element.
    const std::string title = "<b>Zelmor & \"Gulve\"</b>";
    Write(folder / "data/140.txt", title);
    Write(folder / "data/CMakeLists.txt", "not a resource");
    Write(folder / "data/notes.txt", "not a resource");
    std::string error;
    ASSERT_TRUE(
        WriteWebPage((folder / "data").string(), Page().string(), (folder / "out.html").string(), false, &error))
        << error;
    std::string page = Read(folder / "out.html");
    std::string head = std::string(kPageHead);
    // The 9 is the length of "Old title". replace changes head itself, and escapedHead is a copy
    // of the result.
    std::string escapedHead =
        head.replace(head.find("Old title"), 9, "&lt;b&gt;Zelmor &amp; &quot;Gulve&quot;&lt;/b&gt;");
    // These two checks must stop the test when they fail: the cut below subtracts both lengths
    // from the page size, and an unsigned result below zero would wrap around.
    ASSERT_EQ(page.compare(0, escapedHead.size(), escapedHead), 0) << page.substr(0, 200);
    ASSERT_GE(page.size(), escapedHead.size() + std::strlen(kPageTail));
    EXPECT_EQ(page.substr(page.size() - std::strlen(kPageTail)), kPageTail);
    std::string text = page.substr(escapedHead.size(), page.size() - escapedHead.size() - std::strlen(kPageTail));
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);

    // The block is the mark, the number of resources, an id and size pair for each, then all
    // contents in the same order without gaps. Here that is 4 + 4 + 3 * 8 = 32 bytes of header and
    // 4 + 3 + 23 bytes of content, 62 in all. The title stands in it unescaped, and the two files
    // without a number for a name do not count.
    std::string expected = "WBXD";
    Put32(&expected, 3);
    for (auto [id, size] : {std::pair<uint32_t, uint32_t>{102, 4}, {106, 3}, {140, uint32_t(title.size())}}) {
        Put32(&expected, id);
        Put32(&expected, size);
    }
    expected += "tune" + std::string("\0\1\2", 3) + title;
    std::vector<uint8_t> block = Gunzip(DecodeBase64(text));
    // Compared after unpacking, so the test does not depend on how well the packer compresses.
    EXPECT_EQ(std::string(block.begin(), block.end()), expected);
    EXPECT_FALSE(fs::exists(folder / "out.html.part"));
}

TEST_F(GreetingWeb, TitleAbsentKeepsThePagesTitle) {
    Write(folder / "data/102.xm", "tune");
    std::string error;
    ASSERT_TRUE(WriteWebPage((folder / "data").string(), Page().string(), (folder / "a.html").string(), false, &error));
    EXPECT_NE(Read(folder / "a.html").find("<title>Old title</title>"), std::string::npos);
}

// A name planted where the old tool put its temporary page (a link to a file
// of someone else's, or to a file that does not exist yet) is neither
// followed nor replaced, and the page is still written.
TEST_F(GreetingWeb, PlantedLinksAtTemporaryNamesAreNotFollowed) {
    Write(folder / "data/102.xm", "tune");
    Write(folder / "victim.txt", "keep me");
    // Each name gets two links: one to victim.txt, where a write through it would change the text,
    // and one to a "new-" name that does not exist, where a write through it would create that
    // file. The checks below look for both traces.
    for (const char* name : {"out.html.part", ".out.html.part", ".out.html.partial"}) {
        fs::create_symlink(folder / "victim.txt", folder / name);
        fs::create_symlink(folder / (std::string("new-") + name), folder / (std::string(name) + "-dangling"));
    }
    std::string error;
    ASSERT_TRUE(
        WriteWebPage((folder / "data").string(), Page().string(), (folder / "out.html").string(), false, &error))
        << error;
    EXPECT_EQ(Read(folder / "victim.txt"), "keep me");
    EXPECT_FALSE(fs::is_symlink(folder / "out.html"));
    EXPECT_NE(Read(folder / "out.html").find("<script>program();</script>"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("new-", 0) != 0) << name << ": a planted link was followed";
        // The planted dot names are still links and are let through; a dot name that is a regular
        // file, or a name with the X's of an unfilled pattern, can only come from the run.
        if (name.find("XXXX") != std::string::npos || (name[0] == '.' && !fs::is_symlink(entry.path())))
            ADD_FAILURE() << name << ": a temporary file left behind";
    }
    // A link planted at the page's own name without --force: refused, the target kept.
    fs::create_symlink(folder / "victim.txt", folder / "linked.html");
    EXPECT_FALSE(CheckWebPageOutput((folder / "linked.html").string(), false, &error));
    EXPECT_EQ(error, (folder / "linked.html").string() + " exists; --force replaces it");
    // WriteWebPage refuses an existing name by itself, even when CheckWebPageOutput was not asked
    // first or the name came up after it; the different wording tells which of the two refused.
    EXPECT_FALSE(
        WriteWebPage((folder / "data").string(), Page().string(), (folder / "linked.html").string(), false, &error));
    EXPECT_EQ(error, (folder / "linked.html").string() + " appeared meanwhile; --force replaces it");
    EXPECT_EQ(Read(folder / "victim.txt"), "keep me");
    // With --force the link itself is replaced by the page; what it pointed to stays.
    ASSERT_TRUE(
        WriteWebPage((folder / "data").string(), Page().string(), (folder / "linked.html").string(), true, &error))
        << error;
    EXPECT_FALSE(fs::is_symlink(folder / "linked.html"));
    EXPECT_EQ(Read(folder / "victim.txt"), "keep me");
}

TEST_F(GreetingWeb, RefusesWithOneClearReason) {
    struct Case {
        const char* name;
        std::function<void(GreetingWeb*)> prepare;
        std::string templateName;
        std::string out;
        const char* reason;
    };
    // The size cases lie one byte over their limits: 201 against 200 for the title, 1440045
    // against 1440044 for the background.
    const Case cases[] = {
        {"noBuiltPage", [](GreetingWeb* t) { t->Write(t->folder / "data/102.xm", "tune"); }, "missing.html", "out.html",
         "is missing: run make web first"},
        {"notThePage",
         [](GreetingWeb* t) {
             t->Write(t->folder / "data/102.xm", "tune");
             t->Write(t->folder / "other.html", "<html><script>x</script></html>");
         },
         "other.html", "out.html", "not the greeting's web page"},
        {"emptyFolder", [](GreetingWeb*) {}, "built.html", "out.html", "no resource files"},
        {"twoFilesOneId",
         [](GreetingWeb* t) {
             // The .xm file is written first but the expected message names 102.raw first, so the
             // order of the names must not follow the order of creation.
             t->Write(t->folder / "data/102.xm", "tune");
             t->Write(t->folder / "data/102.raw", "other");
         },
         "built.html", "out.html", "two files for resource 102 (102.raw, 102.xm)"},
        {"outFolderMissing", [](GreetingWeb* t) { t->Write(t->folder / "data/102.xm", "tune"); }, "built.html",
         "no/such/folder/out.html", "No such file or directory"},
        // The greeting's rule, as the page and the maker apply it.
        {"titleTooLong", [](GreetingWeb* t) { t->Write(t->folder / "data/140.txt", std::string(201, 'T')); },
         "built.html", "out.html", "data: the title is 201 bytes long, at most 200 fit"},
        {"titleWithControl", [](GreetingWeb* t) { t->Write(t->folder / "data/140.txt", "a\tb"); }, "built.html",
         "out.html", "data: the title holds the control character U+0009"},
        {"backgroundTooLarge", [](GreetingWeb* t) { t->Write(t->folder / "data/107.tga", std::string(1440045, '\0')); },
         "built.html", "out.html", "data: resource 107 (the background) is 1440045 bytes, more than 1440044"},
    };
    // The data folder and built.html are made anew for each case, so files prepared for one case
    // cannot bring about the refusal of the next.
    for (const Case& item : cases) {
        fs::remove_all(folder / "data");
        fs::create_directory(folder / "data");
        Page();
        item.prepare(this);
        std::string error;
        EXPECT_FALSE(WriteWebPage((folder / "data").string(), (folder / item.templateName).string(),
                                  (folder / item.out).string(), false, &error))
            << item.name;
        // Only a part of the message is compared, since the rest may hold the temporary folder's
        // path, which differs from run to run.
        EXPECT_NE(error.find(item.reason), std::string::npos) << item.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << item.name;
        EXPECT_FALSE(fs::exists(folder / item.out)) << item.name;
        EXPECT_FALSE(fs::exists(folder / (item.out + ".part"))) << item.name;
    }
    std::string error;
    EXPECT_FALSE(CheckWebPageTemplate((folder / "missing.html").string(), &error));
    EXPECT_NE(error.find("run make web first"), std::string::npos);
    EXPECT_TRUE(CheckWebPageTemplate(Page().string(), &error));
}

// Checked before make-greeting makes anything: a page that could not be
// written must not cost the user a rewritten data folder.
TEST_F(GreetingWeb, OutputPlaceIsCheckedUpFront) {
    fs::create_directory(folder / "page.html");  // a folder by the page's name
    fs::create_directory(folder / "locked");
    // Without the write bit the folder can be listed and entered, but no file can be created in
    // it.
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // A process such as root's may write despite the missing bit. The last case then expects the
    // place to be accepted instead of refused.
    const bool rootWritesAnywhere = access((folder / "locked").c_str(), W_OK) == 0;
    struct Case {
        const char* name;
        fs::path out;
        bool force;
        const char* reason;  // nullptr: accepted
    };
    // The Page() calls in this table also create the built.html that folderIsAFile uses as if it
    // were a folder. outIsAFolder sets force to show that force replaces files, not folders.
    const Case cases[] = {
        {"fileInAFolder", folder / "out.html", false, nullptr},
        {"existingFileWithForce", Page(), true, nullptr},
        {"existingFileWithoutForce", Page(), false, "exists; --force replaces it"},
        {"folderMissing", folder / "no/such/out.html", false, "no folder "},
        {"folderIsAFile", folder / "built.html/out.html", false, "no folder "},
        {"outIsAFolder", folder / "page.html", true, "is a folder; give a file name"},
        {"folderNotWritable", folder / "locked/out.html", false, rootWritesAnywhere ? nullptr : "Permission denied"},
    };
    for (const Case& item : cases) {
        std::string error;
        EXPECT_EQ(CheckWebPageOutput(item.out.string(), item.force, &error), item.reason == nullptr)
            << item.name << ": " << error;
        if (item.reason) {
            EXPECT_NE(error.find(item.reason), std::string::npos) << item.name << ": " << error;
            // Each refusal must also name the output path as it was given, not just the reason.
            EXPECT_NE(error.find(item.out.string()), std::string::npos) << item.name << ": " << error;
        }
    }
    fs::permissions(folder / "locked", fs::perms::owner_all);
}

}  // namespace
