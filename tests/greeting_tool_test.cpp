// make-greeting as a program: its command line (--help, --version, usage
// mistakes), --from-page (a greeting page's data back into a data folder, and
// the round trip page -> folder -> --web), and an installed copy in a
// temporary prefix (<prefix>/bin/make-greeting with <prefix>/share/wobix)
// run from an empty folder outside any source tree.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "greeting/greeting_data.h"
#include "greeting/greeting_page.h"
#include "tests/test_files.h"
#include "version.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuilt = WOBIX_BINARY_DIR "/make-greeting";

struct TempFolder : test_files::TempFolder {
    TempFolder() : test_files::TempFolder("wobix-greeting-tool") {}
};

using test_files::WriteFile;

using test_files::ReadFile;

struct RunResult {
    int exitCode;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs a program in a folder with the arguments, each quoted as a shell word.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder) {
    const fs::path out = folder / ".stdout", err = folder / ".stderr";
    std::string command = "cd '" + folder.string() + "' && '" + program + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    fs::remove(out);
    fs::remove(err);
    return result;
}

// Every file of a folder by name with its bytes.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

const char kTemplate[] =
    "<!doctype html><title>Built</title>\n"
    "<script type=\"application/octet-stream\" id=\"wobix-data\">OLD</script>\n<script>program()</script>\n";

// An installed copy: <prefix>/bin/make-greeting and <prefix>/share/wobix with
// the greeting page (a small stand-in holding the data element) and data/.
struct Installed {
    TempFolder temp;
    fs::path prefix, program, work;
    Installed() {
        prefix = temp.path / "usr";
        program = prefix / "bin/make-greeting";
        work = temp.path / "work";
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share/wobix/data");
        fs::create_directories(work);
        fs::copy_file(kBuilt, program);
        WriteFile(prefix / "share/wobix/wobix.html", kTemplate);
    }
};

std::string PageText(const fs::path& page) {
    std::string text;
    EXPECT_TRUE(PageDataText(ReadFile(page), &text)) << page;
    return text;
}

TEST(GreetingTool, HelpVersionAndUsageMistakes) {
    TempFolder temp;
    const RunResult help = RunProgram(kBuilt, {"--help"}, temp.path);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.errors, "");
    for (const char* option : {"--lines FILE", "--photo FILE", "--background FILE", "--tune FILE.xm", "--title TEXT",
                               "--reset", "--out DIR", "--web OUT.html", "--from-page PAGE.html", "--version"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    const RunResult version = RunProgram(kBuilt, {"--version"}, temp.path);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, std::string("make-greeting ") + kWobixVersion + "\n");

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"unknown option", {"--colour", "red"}, "unknown option --colour"},
        {"a stray word", {"hello"}, "unexpected argument hello"},
        {"a file option at the end", {"--photo"}, "a file is missing after --photo"},
        {"an empty file name", {"--tune", ""}, "a file is missing after --tune"},
        {"the title at the end", {"--title"}, "a title is missing after --title"},
        {"out given twice", {"--out", "a", "--out", "b"}, "given more than once: --out"},
        {"from-page with a photo", {"--from-page", "p.html", "--photo", "a.jpg"}, "--from-page takes only --out"},
        {"from-page with reset", {"--reset", "--from-page", "p.html"}, "--from-page takes only --out"},
    };
    for (const Case& item : cases) {
        const RunResult result = RunProgram(kBuilt, item.arguments, temp.path);
        EXPECT_EQ(result.exitCode, 2) << item.name;
        EXPECT_EQ(result.errors, std::string("make-greeting: ") + item.message + " (make-greeting --help)\n")
            << item.name;
        EXPECT_EQ(result.output, "") << item.name;
    }
    EXPECT_EQ(Files(temp.path).size(), 0u) << "a usage mistake writes nothing";
}

TEST(GreetingTool, InstalledCopyWritesDataInTheCurrentFolderAndSaysWhere) {
    Installed installed;
    const RunResult result = RunProgram(installed.program.string(), {"--title", "From anywhere"}, installed.work);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const fs::path data = installed.work / "data";
    EXPECT_EQ(result.output,
              "make-greeting: " + data.string() + ": changed tune, photo mask, background, photos, lines, title\n");
    EXPECT_EQ(ReadFile(data / "140.txt"), "From anywhere");
    EXPECT_EQ(Files(data).size(), size_t(kResourceCount));
    // The built-in parts are exactly the committed ones.
    EXPECT_TRUE(ReadFile(data / "107.tga") == ReadFile(WOBIX_SOURCE_DIR "/data/107.tga"));
    EXPECT_TRUE(ReadFile(data / "102.xm") == ReadFile(WOBIX_SOURCE_DIR "/data/102.xm"));
    // Its help names the default it uses there.
    EXPECT_NE(RunProgram(installed.program.string(), {"--help"}, installed.work).output.find("(default: data)"),
              std::string::npos);
}

TEST(GreetingTool, InstalledCopyFillsTheInstalledPage) {
    Installed installed;
    const RunResult result =
        RunProgram(installed.program.string(), {"--out", "d", "--web", "page.html"}, installed.work);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const std::string page = ReadFile(installed.work / "page.html");
    EXPECT_NE(page.find(std::string("<title>") + kDefaultTitle + "</title>"), std::string::npos);
    EXPECT_NE(page.find("<script>program()</script>"), std::string::npos);
    std::vector<DataEntry> entries;
    std::string error;
    ASSERT_TRUE(DecodePageData(PageText(installed.work / "page.html"), kDataBlockMaxBytes, &entries, &error)) << error;
    EXPECT_EQ(entries.size(), size_t(kResourceCount));
    // Without the installed page, --web says so and writes nothing.
    fs::remove(installed.prefix / "share/wobix/wobix.html");
    const RunResult missing =
        RunProgram(installed.program.string(), {"--out", "e", "--web", "p2.html"}, installed.work);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find((installed.prefix / "bin/../share/wobix/wobix.html").string() + " is missing"),
              std::string::npos)
        << missing.errors;
    EXPECT_FALSE(fs::exists(installed.work / "e"));
    EXPECT_FALSE(fs::exists(installed.work / "p2.html"));
}

TEST(GreetingTool, FromPageRoundTripGivesTheSameDataBlock) {
    Installed installed;
    const fs::path& work = installed.work;
    WriteFile(work / "lines.txt", "One line & <more>\n\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7\n");
    RunResult result = RunProgram(installed.program.string(),
                                  {"--out", "first", "--lines", "lines.txt", "--title",
                                   "Round \"trip\" & back \xF0\x9F\x8E\x88", "--web", "first.html"},
                                  work);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    result = RunProgram(installed.program.string(), {"--from-page", "first.html", "--out", "second"}, work);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, "make-greeting: second: changed tune, photo mask, background, photos, lines, title\n");
    EXPECT_TRUE(Files(work / "second") == Files(work / "first"))
        << "the folder from the page is the folder it came from";
    result = RunProgram(installed.program.string(), {"--out", "second", "--web", "second.html"}, work);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output,
              "make-greeting: second: nothing changed (kept tune, photo mask, background, photos, lines, title)\n");
    EXPECT_TRUE(PageText(work / "second.html") == PageText(work / "first.html"));
    EXPECT_TRUE(ReadFile(work / "second.html") == ReadFile(work / "first.html"));
    // Taken again into the same folder: nothing changes.
    result = RunProgram(installed.program.string(), {"--from-page", "second.html", "--out", "second"}, work);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.output.find("nothing changed"), std::string::npos) << result.output;
}

TEST(GreetingTool, FromPageRefusesWhatIsNoGreetingPageAndWritesNothing) {
    TempFolder temp;
    const fs::path& t = temp.path;
    auto page = [](const std::string& text) {
        std::string html = kTemplate;
        ReplacePageDataText(&html, text);
        return html;
    };
    auto text = [](const std::vector<DataEntry>& entries) {
        std::string out, error;
        EXPECT_TRUE(EncodePageData(entries, &out, &error)) << error;
        return out;
    };
    const std::string good = text({{102, {1, 2, 3}}, {140, {'H', 'i'}}});
    struct Case {
        const char* name;
        std::string bytes;  // the page's content; "" with a folder named like the page: see below
        std::string message;
    };
    const Case cases[] = {
        {"a text file", "just some words\n", "p.html: not a greeting page (it holds no greeting data)"},
        {"another web page", "<html><script>alert(1)</script></html>",
         "p.html: not a greeting page (it holds no greeting data)"},
        {"a cut data block", page(good.substr(0, good.size() - 8)),
         "p.html: the data block's gzip stream is cut short or damaged"},
        {"not base64", page("Zm9v!"), "p.html: the data block is not base64 text"},
        {"a title with a line break", page(text({{140, {'a', '\n', 'b'}}})),
         "p.html: the title holds the control character U+000A"},
        {"an empty title", page(text({{102, {1}}, {140, {}}})), "p.html: the title is empty"},
    };
    for (const Case& item : cases) {
        WriteFile(t / "p.html", item.bytes);
        const RunResult result = RunProgram(kBuilt, {"--from-page", "p.html", "--out", "out"}, t);
        EXPECT_EQ(result.exitCode, 1) << item.name;
        EXPECT_EQ(result.errors, "make-greeting: " + item.message + "\n") << item.name;
        EXPECT_FALSE(fs::exists(t / "out")) << item.name << ": something was written";
    }
    const RunResult missing = RunProgram(kBuilt, {"--from-page", "gone.html", "--out", "out"}, t);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errors, "make-greeting: gone.html: cannot open: No such file or directory\n");
    // And the good page is taken (the refusals above are not a refusal of everything).
    WriteFile(t / "p.html", page(good));
    const RunResult taken = RunProgram(kBuilt, {"--from-page", "p.html", "--out", "out"}, t);
    EXPECT_EQ(taken.exitCode, 0) << taken.errors;
    EXPECT_EQ(ReadFile(t / "out/140.txt"), "Hi");
    EXPECT_EQ(ReadFile(t / "out/102.xm"), std::string("\1\2\3", 3));
}

// A page the maker saved carries its record (resource 150) besides the
// greeting's resources: --from-page writes the resources and leaves the
// record out (a data folder has no file for it).
TEST(GreetingTool, FromPageLeavesTheMakersRecordOut) {
    TempFolder temp;
    const fs::path& t = temp.path;
    std::string html = kTemplate, text, error;
    ASSERT_TRUE(EncodePageData({{102, {1, 2, 3}},
                                {140, {'H', 'i'}},
                                {kResourceMakerRecord, {'W', 'B', 'X', 'M', 1, 0, 0, 0, 2, 0, 0, 0, '{', '}'}}},
                               &text, &error))
        << error;
    ReplacePageDataText(&html, text);
    WriteFile(t / "p.html", html);
    const RunResult result = RunProgram(kBuilt, {"--from-page", "p.html", "--out", "out"}, t);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    const std::map<std::string, std::string> files = Files(t / "out");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"102.xm", "140.txt"}));
}

}  // namespace
