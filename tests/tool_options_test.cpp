// Every tool's command line has the same form (CLI11): --help on stdout with
// exit 0, --version as "<tool> <version>", and a usage mistake as one line on
// stderr naming itself ("<tool>: ... (<tool> --help)") with exit 2. The
// tools run as a user runs them; each row names the tool and the case.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "version.h"  // kWobixVersion

namespace {

struct Tool {
    const char* name;  // as the tool calls itself
    const char* path;  // "" when this build has no such tool
};

// The tools this build has (their paths come from CMake).
const Tool kTools[] = {
    {"wobix-xm", WOBIX_XM_PATH},
    {"greeting-video", GREETING_VIDEO_PATH},
    {"wobix-frame-renderer", FRAME_RENDERER_PATH},
};

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the tool with arguments (already quoted for the shell) in a fresh folder.
ToolRun RunTool(const Tool& tool, const std::string& arguments) {
    char folder[] = "/tmp/tool-options-XXXXXX";
    if (!mkdtemp(folder)) return ToolRun{-1, "", "no temporary folder"};
    const std::string out = std::string(folder) + "/out";
    const std::string err = std::string(folder) + "/err";
    const std::string command = "cd '" + std::string(folder) + "' && '" + tool.path + "' " + arguments + " >'" + out +
                                "' 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    ToolRun run = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    return run;
}

size_t Lines(const std::string& text) {
    size_t count = 0;
    for (char c : text) count += c == '\n';
    return count;
}

// The same cases for every tool.
TEST(ToolOptions, HelpIsOnStdoutWithExitZero) {
    for (const Tool& tool : kTools) {
        if (!tool.path[0]) continue;
        for (const char* flag : {"--help", "-h"}) {
            const ToolRun run = RunTool(tool, flag);
            EXPECT_EQ(run.code, 0) << tool.name << " " << flag;
            EXPECT_NE(run.out.find("--version"), std::string::npos) << tool.name << " " << flag << ": " << run.out;
            EXPECT_EQ(run.err, "") << tool.name << " " << flag;
        }
    }
}

TEST(ToolOptions, VersionIsTheToolsNameAndTheOneVersion) {
    for (const Tool& tool : kTools) {
        if (!tool.path[0]) continue;
        const ToolRun run = RunTool(tool, "--version");
        const std::string expected = std::string(tool.name) + " " + kWobixVersion;
        EXPECT_EQ(run.code, 0) << tool.name;
        // wobix-xm adds what it writes after the version: "(writes wav)".
        EXPECT_EQ(run.out.substr(0, expected.size()), expected) << tool.name << ": " << run.out;
        EXPECT_TRUE(run.out.size() == expected.size() + 1 || run.out[expected.size()] == ' ')
            << tool.name << ": " << run.out;
        EXPECT_EQ(Lines(run.out), 1u) << tool.name << ": " << run.out;
        EXPECT_EQ(run.err, "") << tool.name;
    }
}

// A usage mistake: exit 2, nothing on stdout, one line on stderr that starts
// with the tool's name, names the mistake and points at --help.
TEST(ToolOptions, UsageMistakesNameThemselvesWithExitTwo) {
    struct Case {
        const char* name;
        const char* tool;
        const char* arguments;
        const char* named;  // words the line must hold
    };
    const Case cases[] = {
        {"unknown option", "wobix-xm", "render a.xm --no-such-option", "--no-such-option"},
        {"unknown option", "greeting-video", "--no-such-option a.mp4", "--no-such-option"},
        {"unknown option", "wobix-frame-renderer", "--no-such-option a.png", "--no-such-option"},
        {"value missing", "wobix-xm", "render a.xm --rate", "--rate"},
        {"value missing", "greeting-video", "a.mp4 --fps", "--fps"},
        {"value missing", "wobix-frame-renderer", "--contact-sheet", "--contact-sheet"},
        {"bad number", "wobix-xm", "render a.xm --rate fast", "--rate"},
        {"bad number", "greeting-video", "--seconds soon a.mp4", "--seconds"},
        {"bad number", "wobix-frame-renderer", "--particle 1.5 --photo 0 --strip 0 a.png", "--particle"},
        {"number out of range", "greeting-video", "--fps 121 a.mp4", "--fps"},
        {"number out of range", "wobix-frame-renderer", "--photo 2147483648 --particle 0 --strip 0 a.png", "--photo"},
        {"bad choice", "wobix-frame-renderer", "--only clouds --particle 0 --photo 0 --strip 0 a.png", "--only"},
        {"empty folder name", "greeting-video", "--data '' a.mp4", "--data"},
        {"two outputs", "greeting-video", "a.mp4 b.mp4", "b.mp4"},
        {"two outputs", "wobix-frame-renderer", "--particle 0 --photo 0 --strip 0 a.png b.png", "b.png"},
        {"no output", "greeting-video", "--seconds 4", "OUT.mp4"},
        {"no output", "wobix-frame-renderer", "--particle 0 --photo 0 --strip 0", "OUT.png"},
        {"a time missing", "wobix-frame-renderer", "--particle 0 --photo 0 a.png", "--strip"},
        {"output and contact sheet", "wobix-frame-renderer", "--contact-sheet s.png a.png", "--contact-sheet"},
        {"unknown command", "wobix-xm", "paint a.xm", "paint"},
    };
    for (const Case& c : cases) {
        const Tool* tool = nullptr;
        for (const Tool& candidate : kTools)
            if (std::string(candidate.name) == c.tool) tool = &candidate;
        ASSERT_NE(tool, nullptr) << c.tool;
        if (!tool->path[0]) continue;
        const ToolRun run = RunTool(*tool, c.arguments);
        const std::string row = std::string(c.tool) + ", " + c.name + ": " + run.err;
        EXPECT_EQ(run.code, 2) << row;
        EXPECT_EQ(run.out, "") << row;
        EXPECT_EQ(Lines(run.err), 1u) << row;
        EXPECT_EQ(run.err.rfind(std::string(c.tool) + ": ", 0) == 0 || run.err.rfind(std::string(c.tool) + " ", 0) == 0,
                  true)
            << row;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << row;
        EXPECT_NE(run.err.find("--help)"), std::string::npos) << row;
    }
}

}  // namespace
