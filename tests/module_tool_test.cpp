// wobix-xm info, run as a user runs it: modules written by xmwrite into a
// temporary folder, the built binary started on them, its JSON read back with
// a small parser, its error lines and exit codes compared.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "xmwrite/xm_writer.h"

namespace {

// A minimal JSON reader: enough to check the tool's output is valid JSON and
// to look values up.
struct Json {
    // The kind tells which one of the fields below carries the value; the others keep their
    // defaults, so a default-made Json reads as null, 0, empty text and no children.
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    // A key that appears twice in the input keeps its last value, since the parser assigns through
    // the map.
    std::map<std::string, Json> members;

    // An absent key gives a shared null value instead of an exception or a new entry, so a chain
    // such as json["a"][0]["b"] can be written without checks. The price is that absent and 0 look
    // alike through Int(); tests that must tell them apart compare kind.
    const Json& operator[](const std::string& key) const {
        static const Json missing;
        auto found = members.find(key);
        return found == members.end() ? missing : found->second;
    }
    const Json& operator[](size_t index) const {
        static const Json missing;
        return index < items.size() ? items[index] : missing;
    }
    // Drops any fraction towards zero and gives 0 for a value that is no number.
    int Int() const { return int(number); }
};

// A recursive-descent reader with one position shared by its methods. A syntax error clears ok and
// nothing sets it again, so the caller can let the recursion unwind and look at ok once at the
// end.
struct JsonParser {
    // Held by reference, not copied: the text must outlive the parser.
    const std::string& in;
    size_t at = 0;
    bool ok = true;

    void Space() {
        while (at < in.size() && (in[at] == ' ' || in[at] == '\n' || in[at] == '\t' || in[at] == '\r')) ++at;
    }
    // Takes c if it is the next character after white space. On a mismatch the white space is gone
    // but the character stays, so callers can try one delimiter after another.
    bool Eat(char c) {
        Space();
        if (at < in.size() && in[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    std::string String() {
        std::string out;
        // The comma expression clears ok and still returns what was read so far; the other early
        // exits of this parser work the same way.
        if (!Eat('"')) return ok = false, out;
        // Only an unescaped quote stops the loop: for \" the backslash and the quote are both
        // consumed in one pass, so the quote is never seen here.
        while (at < in.size() && in[at] != '"') {
            const unsigned char c = static_cast<unsigned char>(in[at++]);
            // Stricter than JSON itself, which allows raw UTF-8: the output is required to be pure
            // printable ASCII.
            if (c < 0x20 || c >= 0x80) return ok = false, out;  // must be escaped
            if (c != '\\') {
                out += char(c);
                continue;
            }
            if (at >= in.size()) return ok = false, out;
            const char e = in[at++];
            if (e == 'u') {
                if (at + 4 > in.size()) return ok = false, out;
                const unsigned value = unsigned(std::stoul(in.substr(at, 4), nullptr, 16));
                at += 4;
                if (value > 0xFF) return ok = false, out;  // the tool writes bytes only
                out += char(value);
            } else if (e == 'n') {
                out += '\n';
            } else if (e == 't') {
                out += '\t';
            } else if (e == '"' || e == '\\' || e == '/') {
                out += e;
            } else {
                return ok = false, out;
            }
        }
        // The loop also ends when the input does, in which case no closing quote is left and the
        // string counts as broken.
        if (!Eat('"')) ok = false;
        return out;
    }
    Json Value() {
        Json value;
        Space();
        if (at >= in.size()) return ok = false, value;
        const char c = in[at];
        if (c == '{') {
            ++at;
            value.kind = Json::kObject;
            // The empty object must be taken here because the loop below demands at least one
            // member. It also demands one after each comma, so {"a":1,} fails when String() meets
            // the brace.
            if (Eat('}')) return value;
            do {
                Space();
                const std::string key = String();
                if (!Eat(':')) return ok = false, value;
                value.members[key] = Value();
            } while (ok && Eat(','));
            if (!Eat('}')) ok = false;
        } else if (c == '[') {
            ++at;
            value.kind = Json::kArray;
            if (Eat(']')) return value;
            // Testing ok before the comma stops the loop at the first broken item. A trailing
            // comma fails here too: Value() meets the bracket and can make no number of it.
            do value.items.push_back(Value());
            while (ok && Eat(','));
            if (!Eat(']')) ok = false;
        } else if (c == '"') {
            value.kind = Json::kString;
            value.text = String();
        } else if (in.compare(at, 4, "true") == 0 || in.compare(at, 5, "false") == 0) {
            value.kind = Json::kBool;
            // The first letter is enough to tell the two words apart, as the condition has matched
            // one of them in full. Letters stuck to the word are left over and trip the next
            // delimiter check.
            value.boolean = in[at] == 't';
            at += value.boolean ? 4 : 5;
        } else {
            // Whatever reaches this branch must be a number, so null is refused as well. used
            // stays 0 when stod throws, and otherwise tells how far to move on.
            size_t used = 0;
            try {
                // The 32-character window keeps each number from copying the whole rest of the
                // text.
                value.number = std::stod(in.substr(at, 32), &used);
            } catch (...) {
                ok = false;
            }
            value.kind = Json::kNumber;
            at += used;
            if (used == 0) ok = false;
        }
        return value;
    }
};

// True only if one value fills the whole text: a second object or stray output after the first
// leaves the position short of the end. On failure *out holds whatever was read up to then.
bool ParseJson(const std::string& text, Json* out) {
    JsonParser parser{text};
    *out = parser.Value();
    parser.Space();
    return parser.ok && parser.at == text.size();
}

// exitCode is -1 when the shell did not end normally. A tool killed by a signal is usually
// reported by the shell as 128 plus the signal number, so it matches none of the expected codes
// either.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Binary mode keeps each byte as written. A file that cannot be opened reads as an empty string,
// the same as an empty file.
std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ToolTest : public ::testing::Test {
protected:
    // Made anew for each test, so tests running side by side do not overwrite each other's modules
    // or captured output.
    std::string folder;

    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "wobix-xm-XXXXXX";
        // mkdtemp replaces the X characters in place, which is why it gets the string's own
        // buffer; pattern holds the real path only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // Puts the bytes under the test's folder and returns the full path. The stream is closed on
    // return, so the tool started next sees the complete file. Reusing a name replaces the earlier
    // file.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder + "/" + name;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // Runs wobix-xm with the arguments (each one quoted for the shell).
    ToolRun Tool(const std::vector<std::string>& arguments) {
        // WOBIX_BINARY_DIR has to be a string literal, as it is joined with its neighbours at
        // compile time. Paths and arguments must not contain a single quote, which would end the
        // quoting.
        std::string command = "'" WOBIX_BINARY_DIR "/wobix-xm'";
        for (const std::string& argument : arguments) command += " '" + argument + "'";
        // Each run overwrites the same two files; their contents are copied into the ToolRun
        // before returning, so results of earlier runs stay valid.
        const std::string out = folder + "/stdout", err = folder + "/stderr";
        const int status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
        return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
    }

    // Runs wobix-xm after a shell prefix (a ulimit) with the arguments.
    ToolRun ToolAfter(const std::string& prefix, const std::vector<std::string>& arguments) {
        std::string command = "'" WOBIX_BINARY_DIR "/wobix-xm'";
        for (const std::string& argument : arguments) command += " '" + argument + "'";
        const std::string out = folder + "/stdout", err = folder + "/stderr";
        // The inner sh sets the limit and exec then turns it into the tool, which keeps that
        // limit. The line passes through two shells: the outer one strips the double quotes, the
        // inner one the single quotes. The prefix and arguments therefore must not contain double
        // quotes, dollar signs, backquotes or backslashes.
        const std::string line = "sh -c \"" + prefix + "exec " + command + " >'" + out + "' 2>'" + err + "'\"";
        const int status = std::system(line.c_str());
        return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
    }

    // info on a module; the output must be one valid JSON object.
    Json Info(const XmModule& module) {
        const ToolRun run = Tool({"info", Write("module.xm", WriteXm(module))});
        // EXPECT rather than ASSERT, because googletest's fatal assertions need a function that
        // returns void. After a failure the caller goes on with a null or partial value, and its
        // lookups fail in turn.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        Json json;
        EXPECT_TRUE(ParseJson(run.out, &json)) << run.out;
        EXPECT_EQ(json.kind, Json::kObject);
        return json;
    }
};

// The common starting point that the tests copy and alter. Changing a value here moves the
// expected numbers in several of them, including the song's duration and the cut positions counted
// from the end of the file.
XmModule SmallModule() {
    XmModule module;
    module.name = "tool test";
    module.channelCount = 2;
    module.speed = 4;
    module.bpm = 140;
    module.flags = 1;
    module.restartPosition = 1;
    // Pattern 3 is played although only patterns 0 and 1 exist, so the loader has to make up 2 and
    // 3.
    module.orders = {0, 3, 0};
    XmPattern pattern;
    pattern.rowCount = 8;
    pattern.cells = {XmCell{1, 1, 0, 0, 0}};
    module.patterns = {pattern, pattern};
    XmInstrument lead;
    lead.name = "lead";
    XmSample looped;
    looped.sixteenBit = true;
    // 500 points of 16 bits take 1000 bytes in the file; length and loop are expected back in
    // points.
    looped.points.assign(500, 100);
    looped.loopBits = 2;
    looped.loopStart = 100;
    looped.loopLength = 50;
    looped.volume = 48;
    looped.finetune = -8;
    looped.relativeNote = 12;
    XmSample plain;
    plain.points = {1, 2, 3};
    lead.samples = {looped, plain};
    XmInstrument silent;  // no samples
    module.instruments = {lead, silent};
    return module;
}

TEST_F(ToolTest, InfoPrintsTheLoadedSong) {
    const Json json = Info(SmallModule());
    EXPECT_EQ(json["name"].text, "tool test");
    EXPECT_EQ(json["channels"].Int(), 2);
    EXPECT_EQ(json["fileChannels"].Int(), 2);
    EXPECT_EQ(json["songLength"].Int(), 3);
    EXPECT_EQ(json["restartPosition"].Int(), 1);
    EXPECT_EQ(json["patternCount"].Int(), 4);  // pattern 3 is played but missing: padded
    EXPECT_EQ(json["instrumentCount"].Int(), 2);
    EXPECT_EQ(json["linear"].kind, Json::kBool);
    EXPECT_TRUE(json["linear"].boolean);
    EXPECT_EQ(json["speed"].Int(), 4);
    EXPECT_EQ(json["bpm"].Int(), 140);
    ASSERT_EQ(json["orders"].items.size(), 3u);
    EXPECT_EQ(json["orders"][1].Int(), 3);
    // One entry per pattern, padding included: the stored ones have 8 rows, the made-up pattern 3
    // has 64.
    ASSERT_EQ(json["rows"].items.size(), 4u);
    EXPECT_EQ(json["rows"][0].Int(), 8);
    EXPECT_EQ(json["rows"][3].Int(), 64);
    const Json& instruments = json["instruments"];
    ASSERT_EQ(instruments.items.size(), 2u);
    EXPECT_EQ(instruments[0]["name"].text, "lead");
    const Json& samples = instruments[0]["samples"];
    ASSERT_EQ(samples.items.size(), 2u);
    EXPECT_EQ(samples[0]["length"].Int(), 500);
    EXPECT_EQ(samples[0]["loopStart"].Int(), 100);
    EXPECT_EQ(samples[0]["loopLength"].Int(), 50);
    // The tool prints its own loop numbering, not the file's bits: 2 comes out as 4 here, and the
    // sample without a loop as 1.
    EXPECT_EQ(samples[0]["loopType"].Int(), 4);
    EXPECT_EQ(samples[0]["volume"].Int(), 48);
    EXPECT_EQ(samples[0]["finetune"].Int(), -8);
    EXPECT_EQ(samples[0]["relativeNote"].Int(), 12);
    EXPECT_EQ(samples[1]["length"].Int(), 3);
    // With no loop set, the loop range covers the whole sample: 0 to 3.
    EXPECT_EQ(samples[1]["loopStart"].Int(), 0);
    EXPECT_EQ(samples[1]["loopLength"].Int(), 3);
    EXPECT_EQ(samples[1]["loopType"].Int(), 1);
    // The kind is checked because a missing key would also have no items.
    EXPECT_EQ(instruments[1]["samples"].kind, Json::kArray);
    EXPECT_TRUE(instruments[1]["samples"].items.empty());
}

TEST_F(ToolTest, InfoOnEdgeShapes) {
    XmModule wide = SmallModule();
    wide.channelCount = 40;
    wide.flags = 0;
    wide.instruments.clear();
    Json json = Info(wide);
    // Playback channels stop at 32, while fileChannels keeps the 40 the file declares.
    EXPECT_EQ(json["channels"].Int(), 32);
    EXPECT_EQ(json["fileChannels"].Int(), 40);
    EXPECT_FALSE(json["linear"].boolean);
    EXPECT_EQ(json["instrumentCount"].Int(), 0);
    EXPECT_TRUE(json["instruments"].items.empty());
    EXPECT_EQ(json["instruments"].kind, Json::kArray);
}

TEST_F(ToolTest, NamesAreEscaped) {
    struct Case {
        const char* label;
        std::string name;
        const char* written;  // as it must appear in the output
    };
    const Case cases[] = {
        {"plain", "Song", "\"Song\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"control bytes", "x\x01y\ttab\x1f", "\"x\\u0001y\\ttab\\u001f\""},
        {"bytes from 0x80", "caf\xe9 \xff", "\"caf\\u00e9 \\u00ff\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        XmModule module = SmallModule();
        module.name = c.name;
        // The same name goes in at two levels. The text search below is met by either one, so the
        // parsed values afterwards check each on its own.
        module.instruments[0].name = c.name;
        const ToolRun run = Tool({"info", Write("names.xm", WriteXm(module))});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find(std::string("\"name\":") + c.written), std::string::npos) << run.out;
        Json json;
        ASSERT_TRUE(ParseJson(run.out, &json)) << run.out;
        EXPECT_EQ(json["name"].text, c.name);
        EXPECT_EQ(json["instruments"][0]["name"].text, c.name);
    }
}

TEST_F(ToolTest, FilesThatCannotBeLoaded) {
    XmModule tooMany = SmallModule();
    tooMany.instruments.push_back(tooMany.instruments[0]);
    tooMany.instruments.push_back(tooMany.instruments[0]);
    // The list is now lead, silent, lead, lead; index 2 is the one the message counts from 1 as
    // instrument 3.
    tooMany.instruments[2].samples.assign(17, tooMany.instruments[0].samples[1]);
    std::vector<uint8_t> cutHeader = WriteXm(SmallModule());
    // An XM module header ends at byte 336, so 300 bytes keep the signature but not the whole
    // header.
    cutHeader.resize(300);
    // Longer than a module header, so it is refused for its content and not for its length.
    std::vector<uint8_t> notXm(400, 'x');
    mkdir((folder + "/folder.xm").c_str(), 0700);
    struct Case {
        const char* label;
        std::string path;
        std::string line;  // the whole of stderr
    };
    const std::string missing = folder + "/missing.xm";
    const std::string stripped = Write("cut.xm", cutHeader);
    const Case cases[] = {
        {"missing file", missing, "wobix-xm: cannot read " + missing + ": No such file or directory\n"},
        {"a folder", folder + "/folder.xm", "wobix-xm: cannot read " + folder + "/folder.xm: Is a directory\n"},
        {"not a module", Write("text.xm", notXm), "wobix-xm: cannot load " + folder + "/text.xm: not an XM module\n"},
        {"empty file", Write("empty.xm", {}), "wobix-xm: cannot load " + folder + "/empty.xm: not an XM module\n"},
        {"17 samples", Write("many.xm", WriteXm(tooMany)),
         "wobix-xm: cannot load " + folder + "/many.xm: instrument 3 declares 17 samples; at most 16\n"},
        {"module header cut short", stripped,
         "wobix-xm: cannot load " + stripped + ": the module header is cut short\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolRun run = Tool({"info", c.path});
        EXPECT_EQ(run.exitCode, 1);
        // Comparing all of stderr also proves that nothing else is printed. The reasons for the
        // first two cases are the system's own error texts in English.
        EXPECT_EQ(run.err, c.line);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(ToolTest, UsageErrors) {
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        const char* firstLine;
    };
    const Case cases[] = {
        {"no command", {}, "usage: wobix-xm COMMAND FILE... [options]"},
        {"unknown command",
         {"frobnicate"},
         "wobix-xm: unknown command \"frobnicate\"; the commands are info, render, play (wobix-xm --help)"},
        {"info without a file", {"info"}, "wobix-xm info: FILE is required (wobix-xm info --help)"},
        {"unknown option",
         {"info", "--loud", "a.xm"},
         "wobix-xm info: The following argument was not expected: --loud (wobix-xm info --help)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolRun run = Tool(c.arguments);
        // Wrong usage exits with 2, unlike the 1 for a file that cannot be loaded.
        EXPECT_EQ(run.exitCode, 2);
        // Only the first line is fixed; more text may follow it. Without a newline, find gives
        // npos and the whole text is compared.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
        EXPECT_EQ(run.out, "");
    }
    const ToolRun help = Tool({"help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("info FILE..."), std::string::npos);
    // Each command's --help: its own options on stdout, exit 0, no file opened.
    for (const char* command : {"info", "render", "play"}) {
        SCOPED_TRACE(command);
        const ToolRun run = Tool({command, "--help"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(std::string("wobix-xm ") + command), std::string::npos) << run.out;
    }
    EXPECT_NE(Tool({"render", "--help"}).out.find("--solo"), std::string::npos);
    EXPECT_NE(Tool({"play", "--help"}).out.find("--loop"), std::string::npos);
    // The counterpart of the render check: an option of one command must not show up in another's
    // help.
    EXPECT_EQ(Tool({"info", "--help"}).out.find("--solo"), std::string::npos);
    const ToolRun version = Tool({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(version.out.rfind("wobix-xm ", 0), 0u) << version.out;
}

// Lines of text, without their newlines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    // The newline at the end of the text adds no empty line: "a\nb\n" gives two lines. Blank lines
    // in between are kept.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(ToolTest, InfoOfSeveralFilesIsOneObjectPerLine) {
    XmModule named = SmallModule();
    named.tracker = "Tracker X 2.0";
    named.instruments[0].samples[0].name = "loop \xe9";
    named.instruments[0].samples[1].name = "plain";
    const std::string first = Write("first.xm", WriteXm(named));
    const std::string bad = Write("bad.xm", std::vector<uint8_t>(100, 'x'));
    const std::string second = Write("second.xm", WriteXm(SmallModule()));
    // The bad file stands between two good ones, to show that the tool carries on after it and
    // still reports the failure in its exit code.
    const ToolRun run = Tool({"info", first, bad, second});
    EXPECT_EQ(run.exitCode, 1) << "one file could not be loaded";
    EXPECT_EQ(run.err, "wobix-xm: cannot load " + bad + ": not an XM module\n");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    Json json;
    ASSERT_TRUE(ParseJson(lines[0], &json)) << lines[0];
    EXPECT_EQ(json["tracker"].text, "Tracker X 2.0");
    EXPECT_EQ(json["instruments"][0]["samples"][0]["name"].text, "loop \xe9");
    EXPECT_EQ(json["instruments"][0]["samples"][1]["name"].text, "plain");
    EXPECT_EQ(json["warnings"].kind, Json::kNull) << "a whole file has no warnings";
    // Orders 0 3 0, restart at 1: 8 rows, 64 rows, then order 2 (pattern 0, 8
    // rows) and back to order 1: 80 rows of 4 ticks at 140 BPM (44100 Hz:
    // 787 frames a tick, 2.5 * 44100 / 140 truncated).
    EXPECT_NEAR(json["durationSeconds"].number, 80.0 * 4 * 787 / 44100, 0.0006);
    // ParseJson assigns the whole value, so nothing of the first file's object remains in json.
    ASSERT_TRUE(ParseJson(lines[1], &json)) << lines[1];
    EXPECT_EQ(json["name"].text, "tool test");
}

TEST_F(ToolTest, ACutModuleLoadsWithOneWarning) {
    const std::vector<uint8_t> whole = WriteXm(SmallModule());
    struct Case {
        const char* label;
        size_t size;
        const char* where;
    };
    // Sizes count the bytes kept. The first is 336 of module header, 9 of pattern header and 3 of
    // cell data. The silent instrument at the end takes 29 bytes: dropping 20 leaves 9 of its
    // header, while dropping all 29 and 3 more removes the data of the plain sample before it.
    // Patterns are numbered from 0 in the message, instruments and samples from 1.
    const Case cases[] = {
        {"in the first pattern", 336 + 9 + 3, "pattern 0"},
        {"in the last instrument", whole.size() - 20, "instrument 2"},
        {"in the sample data", whole.size() - 29 - 3, "instrument 1 sample 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = Write("cut.xm", std::vector<uint8_t>(whole.begin(), whole.begin() + long(c.size)));
        const ToolRun run = Tool({"info", path});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // One text serves both places: stderr adds a prefix and newline, the JSON carries it bare.
        const std::string warning = path + " is cut short in " + c.where + "; the rest plays silent";
        EXPECT_EQ(run.err, "wobix-xm: warning: " + warning + "\n");
        Json json;
        ASSERT_TRUE(ParseJson(run.out, &json)) << run.out;
        ASSERT_EQ(json["warnings"].items.size(), 1u);
        EXPECT_EQ(json["warnings"][0].text, warning);
    }
}

// Files that are no modules are refused from their first bytes: an endless
// device and a large file of zeros take no time and little memory (the tool
// runs with its address space limited to 256 MiB, where reading them whole
// would fail).
TEST_F(ToolTest, NonModulesAreRefusedFromTheirFirstBytes) {
    const std::string large = folder + "/large.xm";
    // truncate makes a sparse file of 300 MiB, more than the whole address space allowed below.
    ASSERT_EQ(std::system(("truncate -s 300M '" + large + "'").c_str()), 0);
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/urandom"), large}) {
        SCOPED_TRACE(path);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        const ToolRun run = Tool({"info", path});  // the sanitizers' shadow memory needs an unlimited address space
#else
        const ToolRun run = ToolAfter("ulimit -v 262144; ", {"info", path});
#endif
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "wobix-xm: cannot load " + path + ": not an XM module\n");
        EXPECT_EQ(run.out, "");
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A module whose one sample needs more memory than the process may have: one
// line and exit 1, no crash (the file is sparse, so it costs no disk).
TEST_F(ToolTest, OutOfMemoryIsOneLine) {
    XmModule module = SmallModule();
    // The sample claims 400 MiB, above the 256 MiB limit, but only a few data bytes are written.
    module.instruments[0].samples[0].byteLengthOverride = int64_t(400) << 20;
    module.instruments[0].samples[0].dataBytesOverride = 16;
    const std::string path = Write("huge.xm", WriteXm(module));
    // Stretching the file to 420 MiB puts enough bytes behind the claimed 400 MiB; otherwise the
    // sample would count as cut short instead of too large.
    ASSERT_EQ(std::system(("truncate -s 420M '" + path + "'").c_str()), 0);
    const ToolRun run = ToolAfter("ulimit -v 262144; ", {"info", path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "wobix-xm: cannot load " + path + ": out of memory\n");
    EXPECT_EQ(run.out, "");
}
#endif

}  // namespace
