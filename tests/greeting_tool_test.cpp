// make-greeting as a program: its command line (--help, --version, usage
// mistakes), --from-page (a greeting page's data back into a data folder, and
// the round trip page -> folder -> --web), and an installed copy in a
// temporary prefix (<prefix>/bin/make-greeting with <prefix>/share/wobix)
// run from an empty folder outside any source tree.
#include <fcntl.h>  // the pause fifo
#include <gtest/gtest.h>
#include <poll.h>       // waiting on the fifo or the run's end
#include <signal.h>     // the signals sent during the moves
#include <sys/mount.h>  // a tmpfs as the data folder (as root)
#include <sys/stat.h>   // mkfifo
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// The compiler joins the two string literals, so WOBIX_BINARY_DIR has to be a macro that expands
// to a quoted path.
const std::string kBuilt = WOBIX_BINARY_DIR "/make-greeting";

struct TempFolder : test_files::TempFolder {
    TempFolder() : test_files::TempFolder("wobix-greeting-tool") {}
};

using test_files::WriteFile;

using test_files::ReadFile;

// An exitCode of -1 stands for a run with no exit status of its own, for example one where the
// shell was ended by a signal.
struct RunResult {
    int exitCode;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs a program in a folder with the arguments, each quoted as a shell word.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder) {
    // The captures lie in the folder the program runs in, so they have to be removed again before
    // a test counts what the program left there. The folder should be an absolute path: the
    // redirections are opened after the cd, and a relative one would then be looked up below
    // itself.
    const fs::path out = folder / ".stdout", err = folder / ".stderr";
    std::string command = "cd '" + folder.string() + "' && '" + program + "'";
    // Single quotes keep spaces, &, <, > and double quotes literal, and they keep an empty
    // argument as a word of its own, which the empty file name case needs. An argument must not
    // hold a single quote itself, since that would end the quoting.
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    // Braced initializers are evaluated from left to right, and both files are read into the
    // result before they are removed below.
    RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    fs::remove(out);
    fs::remove(err);
    return result;
}

// Every file of a folder by name with its bytes.
std::map<std::string, std::string> Files(const fs::path& folder) {
    // The map is sorted by name, so two folders compare equal with == whatever order the file
    // system lists them in. A folder that does not exist gives an empty map, just as an empty
    // folder does.
    std::map<std::string, std::string> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

// The title and the OLD data are there to be replaced. The second script stands for the page's
// program and has to come through unchanged.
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
        // The work folder lies beside the prefix, not inside it, so share/wobix cannot be reached
        // as a path below the current folder.
        work = temp.path / "work";
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share/wobix/data");
        fs::create_directories(work);
        // copy_file needs the bin folder to exist already. It takes over the permissions too, so
        // the copy stays executable.
        fs::copy_file(kBuilt, program);
        WriteFile(prefix / "share/wobix/wobix.html", kTemplate);
    }
};

// Uses EXPECT because ASSERT can only return from a void function. After a failure the caller goes
// on with whatever text was filled in, so its own comparison may fail as well.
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
    // Looks for the option together with its operand, so a help text that names the option but not
    // what it takes fails too.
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
    // The loop adds the fixed start and end to the message. For {"--photo"} the whole of standard
    // error must be "make-greeting: a file is missing after --photo (make-greeting --help)" and a
    // line break. The two --from-page cases put the conflicting option once after it and once
    // before it, so the refusal may not depend on the order.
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
        // Status 2 is for a wrong command line. A well-formed command whose work fails gives 1 in
        // the tests below.
        EXPECT_EQ(result.exitCode, 2) << item.name;
        EXPECT_EQ(result.errors, std::string("make-greeting: ") + item.message + " (make-greeting --help)\n")
            << item.name;
        EXPECT_EQ(result.output, "") << item.name;
    }
    // RunProgram has removed its two capture files by now, so anything counted here came from the
    // tool, such as a folder a or b from the repeated --out.
    EXPECT_EQ(Files(temp.path).size(), 0u) << "a usage mistake writes nothing";
}

TEST(GreetingTool, InstalledCopyWritesDataInTheCurrentFolderAndSaysWhere) {
    Installed installed;
    // Without --out the data goes to the folder data below the current one, and the message names
    // it by its full path. A folder given with --out is reported as it was typed, as the round
    // trip test shows.
    const RunResult result = RunProgram(installed.program.string(), {"--title", "From anywhere"}, installed.work);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const fs::path data = installed.work / "data";
    // Only the title was given, yet the other parts are listed as changed too, because the folder
    // did not exist before and they had to be written for the first time.
    EXPECT_EQ(result.output,
              "make-greeting: " + data.string() + ": changed tune, photo mask, background, photos, lines, title\n");
    EXPECT_EQ(ReadFile(data / "140.txt"), "From anywhere");
    // Guards against both a resource left out and a stray extra file, such as a temporary one.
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
    // No title was given, so the default one must have taken the place of the template's "Built".
    EXPECT_NE(page.find(std::string("<title>") + kDefaultTitle + "</title>"), std::string::npos);
    EXPECT_NE(page.find("<script>program()</script>"), std::string::npos);
    std::vector<DataEntry> entries;
    std::string error;
    // Unpacks the written page with the library's own decoder, which shows that the element holds
    // a whole data block and not just some changed text. ASSERT is used because the entries mean
    // nothing after a failure.
    ASSERT_TRUE(DecodePageData(PageText(installed.work / "page.html"), kDataBlockMaxBytes, &entries, &error)) << error;
    EXPECT_EQ(entries.size(), size_t(kResourceCount));
    // Without the installed page, --web says so and writes nothing.
    fs::remove(installed.prefix / "share/wobix/wobix.html");
    // The names e and p2.html are new here. The first run already made d and page.html, so
    // checking those would not show whether this run wrote something.
    const RunResult missing =
        RunProgram(installed.program.string(), {"--out", "e", "--web", "p2.html"}, installed.work);
    EXPECT_EQ(missing.exitCode, 1);
    // The expected path keeps its "bin/.." because the message is compared as text and the tool
    // reports the path unnormalised.
    EXPECT_NE(missing.errors.find((installed.prefix / "bin/../share/wobix/wobix.html").string() + " is missing"),
              std::string::npos)
        << missing.errors;
    // The missing page has to be noticed before the data folder is made, not only when the page is
    // about to be written.
    EXPECT_FALSE(fs::exists(installed.work / "e"));
    EXPECT_FALSE(fs::exists(installed.work / "p2.html"));
}

TEST(GreetingTool, FromPageRoundTripGivesTheSameDataBlock) {
    Installed installed;
    const fs::path& work = installed.work;
    // The line holds characters that HTML treats specially, followed by a line of two-byte UTF-8
    // characters. The title below adds double quotes and a four-byte character, so a slip in
    // escaping or encoding on the way shows up as a difference.
    WriteFile(work / "lines.txt", "One line & <more>\n\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7\n");
    RunResult result = RunProgram(installed.program.string(),
                                  {"--out", "first", "--lines", "lines.txt", "--title",
                                   "Round \"trip\" & back \xF0\x9F\x8E\x88", "--web", "first.html"},
                                  work);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    result = RunProgram(installed.program.string(), {"--from-page", "first.html", "--out", "second"}, work);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, "make-greeting: second: changed tune, photo mask, background, photos, lines, title\n");
    // Compares names and bytes together, so a missing, extra or altered file fails. EXPECT_TRUE
    // keeps binary content out of the failure message.
    EXPECT_TRUE(Files(work / "second") == Files(work / "first"))
        << "the folder from the page is the folder it came from";
    // No part is given this time, so the second page is built purely from what --from-page put
    // into the folder.
    result = RunProgram(installed.program.string(), {"--out", "second", "--web", "second.html"}, work);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output,
              "make-greeting: second: nothing changed (kept tune, photo mask, background, photos, lines, title)\n");
    EXPECT_TRUE(PageText(work / "second.html") == PageText(work / "first.html"));
    // Stronger than comparing the data text: the title in the page's head has to be the same as
    // well, though it was typed for the first page and read from the folder for the second.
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
        // The greeting's rule, as the page and the maker apply it.
        {"a title with a bell", page(text({{140, {'M', 'i', 'a', 7}}})),
         "p.html: the title holds the control character U+0007"},
        {"a title of 5000 bytes", page(text({{140, std::vector<uint8_t>(5000, 'a')}})),
         "p.html: the title is 5000 bytes long, at most 200 fit"},
        {"a title not UTF-8", page(text({{140, {'M', 0xC3, '('}}})), "p.html: the title is not valid UTF-8"},
        {"an 18 MiB tune", page(text({{102, std::vector<uint8_t>(size_t(18) << 20, 1)}, {140, {'H', 'i'}}})),
         "p.html: resource 102 (the tune) is 18874368 bytes, more than 16777216"},
        {"an oversized photo", page(text({{121, std::vector<uint8_t>(196653)}})),
         "p.html: resource 121 (a photo) is 196653 bytes, more than 196652"},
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

// Names in the folder that only a run of make-greeting makes for itself.
std::vector<std::string> TemporaryNames(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find("make-greeting-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// make-greeting started in a folder with one more environment variable; its
// process id, or -1.
pid_t StartProgram(const std::vector<std::string>& arguments, const fs::path& folder, const std::string& variable,
                   const std::string& value) {
    const pid_t child = fork();
    if (child != 0) return child;
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv(variable.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(kBuilt.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(kBuilt.c_str(), argv.data());
    _exit(127);
}

// --web is refused before the data folder changes: a page already there
// without --force, or a folder whose kept files the page would refuse.
TEST(GreetingTool, WebIsRefusedBeforeTheFolderChanges) {
    Installed installed;
    const fs::path& work = installed.work;
    const std::string program = installed.program.string();
    ASSERT_EQ(RunProgram(program, {"--out", "d"}, work).exitCode, 0);
    WriteFile(work / "old.html", "an old page");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string message;  // empty: written
    };
    const Case cases[] = {
        {"a page there", {"--out", "d", "--title", "New", "--web", "old.html"},
         "make-greeting: old.html exists; --force replaces it\n"},
        {"a kept background the page refuses", {"--out", "d", "--title", "New", "--web", "new.html"},
         "make-greeting: d: resource 107 (the background) is 1440045 bytes, more than 1440044\n"},
        {"the background made again", {"--out", "d", "--reset", "--title", "New", "--web", "new.html"}, ""},
        {"a page there and --force", {"--out", "d", "--title", "Newer", "--web", "old.html", "--force"}, ""},
    };
    WriteFile(work / "d/107.tga", std::string(1440045, '\0'));
    for (const Case& item : cases) {
        const std::map<std::string, std::string> before = Files(work / "d");
        const RunResult result = RunProgram(program, item.arguments, work);
        if (item.message.empty()) {
            EXPECT_EQ(result.exitCode, 0) << item.name << ": " << result.errors;
            continue;
        }
        EXPECT_EQ(result.exitCode, 1) << item.name;
        EXPECT_EQ(result.errors, item.message) << item.name;
        EXPECT_TRUE(Files(work / "d") == before) << item.name << ": the folder changed";
    }
    EXPECT_EQ(ReadFile(work / "d/140.txt"), "Newer");
    std::string text;
    EXPECT_TRUE(PageDataText(ReadFile(work / "old.html"), &text));
    EXPECT_TRUE(fs::exists(work / "new.html"));
}

// What the run says into the pause fifo, waiting for that or for its end
// (then false, with its status: it never paused).
bool ReadPause(const fs::path& fifo, pid_t child, std::string* said, int* status) {
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    said->clear();
    for (;;) {
        pollfd wait = {fd, POLLIN, 0};
        poll(&wait, 1, 20);  // a short turn to look at the child, not a time limit
        char buffer[64];
        ssize_t count;
        while ((count = read(fd, buffer, sizeof buffer)) > 0) said->append(buffer, size_t(count));
        if (said->find('\n') != std::string::npos && count == 0) break;  // said and closed
        if (said->empty() && waitpid(child, status, WNOHANG) == child) {
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

// The data folder is written all or nothing: a name that cannot take its file
// refuses the run before anything changes, and so does an input refused late.
TEST(GreetingTool, RefusedRunsChangeNothingAndLeaveNothing) {
    TempFolder temp;
    const fs::path& t = temp.path;
    ASSERT_EQ(RunProgram(kBuilt, {"--out", "d"}, t).exitCode, 0);
    WriteFile(t / "big.xm", std::string(size_t(18) << 20, 'x'));
    struct Case {
        const char* name;
        const char* folderAt;  // a folder put at this file's place first (nullptr: none)
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {"a folder at 140.txt",
         "140.txt",
         {"--out", "d", "--reset", "--title", "New"},
         "make-greeting: d/140.txt: cannot replace it: a folder is in its place\n"},
        {"a folder at 135.tga, the last file",
         "135.tga",
         {"--out", "d", "--reset", "--title", "New"},
         "make-greeting: d/135.tga: cannot replace it: a folder is in its place\n"},
        {"a title and an 18 MiB tune",
         nullptr,
         {"--out", "d", "--title", "hi", "--tune", "big.xm"},
         "make-greeting: big.xm: larger than 16 MiB\n"},
    };
    for (const Case& item : cases) {
        if (item.folderAt) {
            fs::remove(t / "d" / item.folderAt);
            fs::create_directory(t / "d" / item.folderAt);
        }
        const std::map<std::string, std::string> before = Files(t / "d");
        const RunResult result = RunProgram(kBuilt, item.arguments, t);
        EXPECT_EQ(result.exitCode, 1) << item.name;
        EXPECT_EQ(result.errors, item.message) << item.name;
        EXPECT_TRUE(Files(t / "d") == before) << item.name << ": the folder changed";
        EXPECT_TRUE(TemporaryNames(t).empty() && TemporaryNames(t / "d").empty()) << item.name;
        if (item.folderAt) {
            fs::remove(t / "d" / item.folderAt);
            ASSERT_EQ(RunProgram(kBuilt, {"--out", "d"}, t).exitCode, 0) << item.name;
        }
    }
}

// A signal while the files move in waits until the folder is whole: the run
// then ends by the signal with the new folder and nothing of its own behind.
TEST(GreetingTool, SignalDuringTheMovesLeavesTheNewFolderAndNothingElse) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        TempFolder temp;
        const fs::path& t = temp.path;
        WriteFile(t / "lines.txt", "First line\nSecond line\n");
        const std::vector<std::string> change = {"--lines", "lines.txt", "--title", "After the signal"};
        ASSERT_EQ(RunProgram(kBuilt, {"--out", "old"}, t).exitCode, 0);
        fs::copy(t / "old", t / "d");
        std::vector<std::string> arguments = {"--out", "new"};
        arguments.insert(arguments.end(), change.begin(), change.end());
        ASSERT_EQ(RunProgram(kBuilt, arguments, t).exitCode, 0);
        arguments[1] = "d";
        const fs::path fifo = t / "pause";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
        const pid_t child = StartProgram(arguments, t, "MAKE_GREETING_TEST_PAUSE", fifo.string());
        ASSERT_GT(child, 0);
        // The run says "moving" after its first move, then waits for the fifo's other end.
        std::string said;
        int status = 0;
        ASSERT_TRUE(ReadPause(fifo, child, &said, &status)) << strsignal(signal) << ": it never paused";
        EXPECT_EQ(said, "moving\n");
        const std::map<std::string, std::string> during = Files(t / "d");
        EXPECT_TRUE(during != Files(t / "old") && during != Files(t / "new"))
            << strsignal(signal) << ": the pause is not between the moves";
        kill(child, signal);
        WriteFile(fifo, "go");
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal) << ": status " << status;
        EXPECT_TRUE(Files(t / "d") == Files(t / "new")) << strsignal(signal) << ": not the new folder";
        EXPECT_TRUE(TemporaryNames(t).empty() && TemporaryNames(t / "d").empty()) << strsignal(signal);
    }
}

// A tmpfs mounted for the test, unmounted again whatever happens.
struct Mounted {
    fs::path path;
    bool mounted = false;
    explicit Mounted(const fs::path& where) : path(where) {
        fs::create_directories(path);
        mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=16m") == 0;
    }
    ~Mounted() {
        if (mounted) umount2(path.c_str(), MNT_DETACH);
    }
};

// --out on a mount point, and on a link to a folder on another file system:
// the temporary folder is made on the real folder's file system.
TEST(GreetingTool, OutOnAMountPointOrALinkToAnotherFileSystem) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    TempFolder temp;
    const fs::path& t = temp.path;
    Mounted tmpfs(t / "mnt");
    if (!tmpfs.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    ASSERT_EQ(RunProgram(kBuilt, {"--out", "reference", "--title", "On tmpfs"}, t).exitCode, 0);
    struct Case {
        const char* name;
        std::string out;
    };
    fs::create_directory(t / "mnt/data");
    fs::create_directory_symlink(t / "mnt/data", t / "link");
    const Case cases[] = {
        {"the mount point itself", "mnt"},
        {"a link to a folder on the mount", "link"},
    };
    for (const Case& item : cases) {
        for (const char* title : {"First", "On tmpfs"}) {  // made, then changed
            const RunResult result = RunProgram(kBuilt, {"--out", item.out, "--title", title}, t);
            EXPECT_EQ(result.exitCode, 0) << item.name << ": " << result.errors;
        }
        std::map<std::string, std::string> written = Files(t / item.out);
        written.erase("data");
        EXPECT_TRUE(written == Files(t / "reference")) << item.name;
        EXPECT_TRUE(TemporaryNames(t).empty() && TemporaryNames(t / "mnt").empty() &&
                    TemporaryNames(t / "mnt/data").empty())
            << item.name;
    }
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
