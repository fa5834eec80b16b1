// The greeting video's rules (tools/greeting-video): its options, its length,
// the picture clock, the fade, the checks before any work, and the failures
// that must leave nothing behind. The encoded result itself is checked end to
// end by tests/e2e/video.sh.
#include "video/video.h"

#include <dirent.h>  // the leftovers check lists the output folder
#include <gtest/gtest.h>
#include <sys/stat.h>  // mkdir

#include <CLI/CLI.hpp>  // the command line AddVideoOptions fills
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "assets/assets.h"  // the strip pictures' layout
#include "scene/scene.h"    // the strip clock the length rules follow
#include "scene/scene_internal.h"
#include "tests/offscreen_gl.h"  // Mesa's leak suppressions for the sanitizer builds
#include "video/video_internal.h"

namespace {

const int64_t kRate = kVideoSoundRate;

// A fresh folder under the test's temporary directory.
std::string FreshFolder(const char* name) {
    std::string path = std::string(::testing::TempDir()) + "video_test_" + name;
    std::string command = "rm -rf '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
    return path;
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Copies the built-in greeting's data files into folder, leaving out skip.
void CopyData(const std::string& folder, const char* skip) {
    std::string command = "cp " WOBIX_SOURCE_DIR "/data/[0-9]* '" + folder + "/'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    if (skip) {
        ASSERT_EQ(std::remove((folder + "/" + skip).c_str()), 0);
    }
}

TEST(VideoOptions, SecondsAreALengthAboveZeroUpToAnHour) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        double seconds;
    };
    const Case cases[] = {
        {"whole", "4", true, 4.0},
        {"fraction", "0.5", true, 0.5},
        {"an hour exactly", "3600", true, 3600.0},
        {"zero", "0", false, 0},
        {"negative", "-3", false, 0},
        {"not a number", "nan", false, 0},
        {"infinite", "inf", false, 0},
        {"beyond an hour", "3600.5", false, 0},
        {"absurd", "1e12", false, 0},
        {"empty", "", false, 0},
        {"trailing unit", "4s", false, 0},
    };
    for (const Case& c : cases) {
        double seconds = -1.0;
        EXPECT_EQ(ParseVideoSeconds(c.text, &seconds), c.ok) << c.name;
        EXPECT_EQ(seconds, c.ok ? c.seconds : -1.0) << c.name << (c.ok ? "" : ": a refused value changes nothing");
    }
}

TEST(VideoOptions, FpsIsAWholeNumberFromOneTo120) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        int fps;
    };
    const Case cases[] = {
        {"default", "30", true, 30},     {"smooth", "60", true, 60},    {"lowest", "1", true, 1},
        {"highest", "120", true, 120},   {"zero", "0", false, 0},       {"too many", "121", false, 0},
        {"fraction", "29.97", false, 0}, {"negative", "-30", false, 0}, {"word", "x", false, 0},
    };
    for (const Case& c : cases) {
        int fps = -1;
        EXPECT_EQ(ParseVideoFps(c.text, &fps), c.ok) << c.name;
        EXPECT_EQ(fps, c.ok ? c.fps : -1) << c.name;
    }
}

// The video's options on a CLI11 command line: what they fill in, and the
// mistakes CLI11 then reports as usage errors, naming the option.
TEST(VideoOptions, AddVideoOptionsFillTheRequestOrNameTheMistake) {
    struct Case {
        const char* name;
        std::vector<const char*> argv;  // after the program name
        const char* mistake;            // "" when the command line is right, else words of CLI11's message
        double seconds;
        int fps;
        bool force;
    };
    const Case cases[] = {
        {"nothing given", {}, "", 0.0, kVideoDefaultFps, false},
        {"every option", {"--seconds", "2.5", "--fps", "60", "--force"}, "", 2.5, 60, true},
        {"--seconds=value", {"--seconds=12"}, "", 12.0, kVideoDefaultFps, false},
        {"--video is make-greeting's", {"--video", "a.mp4"}, "--video", 0.0, kVideoDefaultFps, false},
        {"--seconds zero", {"--seconds", "0"}, "--seconds: needs a length", 0.0, kVideoDefaultFps, false},
        {"--seconds without a value", {"--seconds"}, "--seconds", 0.0, kVideoDefaultFps, false},
        {"another tool's option", {"--photo", "me.jpg"}, "--photo", 0.0, kVideoDefaultFps, false},
        {"--seconds negative", {"--seconds", "-5"}, "--seconds", 0.0, kVideoDefaultFps, false},
        {"--seconds not a number", {"--seconds", "nan"}, "--seconds: needs a length", 0.0, kVideoDefaultFps, false},
        {"--seconds over an hour", {"--seconds", "3601"}, "--seconds: needs a length", 0.0, kVideoDefaultFps, false},
        {"--fps not whole", {"--fps", "29.97"}, "--fps: needs a whole number", 0.0, kVideoDefaultFps, false},
        {"--fps out of range", {"--fps", "500"}, "--fps: needs a whole number", 0.0, kVideoDefaultFps, false},
    };
    for (const Case& c : cases) {
        CLI::App app;
        VideoRequest request;
        AddVideoOptions(&app, &request);
        std::vector<const char*> argv = {"tool"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        std::string mistake;
        try {
            app.parse(int(argv.size()), argv.data());
        } catch (const CLI::ParseError& error) {
            mistake = error.what();
        }
        if (c.mistake[0]) {
            EXPECT_NE(mistake.find(c.mistake), std::string::npos) << c.name << ": " << mistake;
            continue;
        }
        EXPECT_EQ(mistake, "") << c.name;
        EXPECT_EQ(request.seconds, c.seconds) << c.name;
        EXPECT_EQ(request.fps, c.fps) << c.name;
        EXPECT_EQ(request.force, c.force) << c.name;
        EXPECT_EQ(request.secondsGiven, c.seconds > 0.0) << c.name;
        EXPECT_EQ(request.fpsGiven, c.fps != kVideoDefaultFps) << c.name;
        EXPECT_EQ(request.forceGiven, c.force) << c.name;
    }
}

TEST(VideoLength, NaturalLengthAtLeastOnePhotoCycleOrExactlyTheSecondsGiven) {
    struct Case {
        const char* name;
        double seconds;
        int64_t songEndFrame;
        int64_t frames;
    };
    const Case cases[] = {
        {"the song's end", 0.0, 60 * kRate, 60 * kRate},
        {"an end between frames of a second", 0.0, 45 * kRate + 17, 45 * kRate + 17},
        {"a short song plays on to one photo cycle", 0.0, 20 * kRate, 33 * kRate},
        {"no end found: the longest natural length", 0.0, -1, 180 * kRate},
        {"an end beyond the longest natural length", 0.0, 900 * kRate, 180 * kRate},
        {"seconds given override the end", 4.0, 60 * kRate, 4 * kRate},
        {"seconds given may be shorter than a cycle", 2.5, -1, 2 * kRate + kRate / 2},
        {"a tiny length is one frame", 0.00001, -1, 1},
        {"an hour", 3600.0, -1, 3600 * kRate},
    };
    for (const Case& c : cases) EXPECT_EQ(VideoSoundFrames(c.seconds, c.songEndFrame), c.frames) << c.name;
}

TEST(VideoLength, NaturalLengthShowsEveryLineOnceAtMostThreeMinutes) {
    struct Case {
        const char* name;
        double seconds;
        int64_t songEndFrame;
        int64_t linesShownMs;
        int64_t frames;
    };
    const Case cases[] = {
        {"the lines end after the song", 0.0, 60 * kRate, 77000, 77 * kRate},
        {"the song ends after the lines", 0.0, 90 * kRate, 77000, 90 * kRate},
        {"lines shown early: at least one photo cycle", 0.0, 20 * kRate, 10000, 33 * kRate},
        {"lines beyond three minutes: three minutes", 0.0, 60 * kRate, 200000, 180 * kRate},
        {"seconds given: the lines do not count", 5.0, 60 * kRate, 77000, 5 * kRate},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoSoundFrames(c.seconds, c.songEndFrame, c.linesShownMs), c.frames) << c.name;
}

// A strip picture (kStripWidth x kStripHeight RGBA) with coverage in columns
// from..to of rows 20..40 (a "line"); shape changes the coverage's pattern.
static std::vector<uint8_t> StripWithLettering(int from, int to, int shape) {
    std::vector<uint8_t> pixels(size_t(kStripWidth) * kStripHeight * 4, 0);
    for (int row = 20; row <= 40; row++)
        for (int column = from; column <= to; column++)
            pixels[(size_t(row) * kStripWidth + size_t(column)) * 4 + 3] = uint8_t(1 + (column - from + row * shape) % 255);
    return pixels;
}

TEST(VideoLength, EveryLineIsShownOnceByItsEndAtTheMiddleOfTheScreen) {
    // The strip clock these rules assume is the scene's: 3 ms a pixel, 3000 ms
    // of lead, the strips starting again past position 43650.
    EXPECT_EQ(StripPosition(3), 1.0);
    EXPECT_EQ(StripOriginFor(0), 3000u);
    EXPECT_FALSE(StripCycleEnds(43650.0));
    EXPECT_TRUE(StripCycleEnds(43650.5));
    EXPECT_EQ(StripBaseOffset(6), 21250);
    const std::vector<uint8_t> shortLine = StripWithLettering(60, 999, 1);   // ends at column 999
    const std::vector<uint8_t> otherLine = StripWithLettering(60, 999, 2);   // as long, other letters
    const std::vector<uint8_t> moved = StripWithLettering(160, 1099, 1);     // shortLine further right
    const std::vector<uint8_t> sixthLine = StripWithLettering(60, 999, 4);
    const std::vector<uint8_t> longLine = StripWithLettering(60, 4938, 3);  // the last strip's room
    struct Case {
        const char* name;
        std::vector<const uint8_t*> strips;  // slots 1..10, null: no lettering
        int64_t shownMs;
    };
    // Slot s's end at column c reaches the middle at position base(s) + c - 400,
    // which is 3000 + 3 * position ms into the video, and then the 2 s fade.
    const Case cases[] = {
        {"no lettering at all", {}, 0},
        {"one line in slot 1", {shortLine.data()}, 3000 + 3 * (0 + 999 - 400) + 2000},
        {"line 6 is the last one to come",
         {shortLine.data(), otherLine.data(), nullptr, nullptr, nullptr, sixthLine.data()},
         3000 + 3 * (21250 + 999 - 400) + 2000},
        {"a line repeated in a later slot needs no showing there",
         {shortLine.data(), otherLine.data(), moved.data()},
         3000 + 3 * (4750 + 999 - 400) + 2000},
        {"the last strip's end comes only when the strips start again",
         {shortLine.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, longLine.data()},
         3000 + 3 * 43650 + 2000},
    };
    for (const Case& c : cases) {
        const uint8_t* strips[10] = {};
        for (size_t i = 0; i < c.strips.size(); i++) strips[i] = c.strips[i];
        EXPECT_EQ(VideoLinesShownMs(strips), c.shownMs) << c.name;
    }
}

TEST(VideoLength, PicturesCoverTheSoundAtEachRate) {
    struct Case {
        const char* name;
        int64_t soundFrames;
        int fps;
        int64_t pictures;
    };
    const Case cases[] = {
        {"4 s at 30", 4 * kRate, 30, 120},
        {"one sample more needs one more picture", 4 * kRate + 1, 30, 121},
        {"one photo cycle at 60", 33 * kRate, 60, 1980},
        {"a single sample", 1, 30, 1},
        {"a minute at 1 fps", 60 * kRate, 1, 60},
    };
    for (const Case& c : cases) EXPECT_EQ(VideoFrameCount(c.soundFrames, c.fps), c.pictures) << c.name;
}

TEST(VideoClock, PictureNIsDrawnAtNTimes1000OverFpsMilliseconds) {
    struct Case {
        const char* name;
        int64_t frame;
        int fps;
        uint32_t milliseconds;
    };
    const Case cases[] = {
        {"the first picture starts the scene", 0, 30, 0},
        {"truncated, not rounded", 1, 30, 33},
        {"the third lands on a whole 100", 3, 30, 100},
        {"60 fps", 1, 60, 16},
        {"a minute in", 1800, 30, 60000},
        {"past the photo cycle", 999, 30, 33300},
    };
    for (const Case& c : cases) EXPECT_EQ(VideoFrameMilliseconds(c.frame, c.fps), c.milliseconds) << c.name;
}

TEST(VideoFade, PictureAndSoundFallToZeroOverTheLastTwoSeconds) {
    struct Case {
        const char* name;
        double t, total, gain;
    };
    const Case cases[] = {
        {"start", 0.0, 60.0, 1.0},
        {"just before the fade", 58.0, 60.0, 1.0},
        {"halfway through the fade", 59.0, 60.0, 0.5},
        {"a quarter left", 59.5, 60.0, 0.25},
        {"the end", 60.0, 60.0, 0.0},
        {"past the end", 61.0, 60.0, 0.0},
        {"a one-second video fades over all of it", 0.5, 1.0, 0.5},
        {"a one-second video starts at full", 0.0, 1.0, 1.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(VideoFadeGain(c.t, c.total), c.gain, 1e-12) << c.name;
}

TEST(VideoChecks, RefusedBeforeAnyWork) {
    const std::string folder = FreshFolder("checks");
    WriteFile(folder + "/old.mp4", "old");
    mkdir((folder + "/sub").c_str(), 0755);
    struct Case {
        const char* name;
        std::string output;
        bool force;
        bool secondsWithoutVideo;
        bool ok;
        const char* says;
    };
    const Case cases[] = {
        {"a new file", folder + "/new.mp4", false, false, true, ""},
        {"an existing file without --force", folder + "/old.mp4", false, false, false, "exists; --force replaces it"},
        {"an existing file with --force", folder + "/old.mp4", true, false, true, ""},
        {"a folder", folder + "/sub", true, false, false, "is a folder"},
        {"a folder that does not exist", folder + "/none/new.mp4", false, false, false, "no folder"},
        {"a file where the folder should be", folder + "/old.mp4/new.mp4", false, false, false, "no folder"},
        {"--seconds without --video", "", false, true, false, "belong to --video"},
        {"no video at all", "", false, false, true, ""},
    };
    for (const Case& c : cases) {
        VideoRequest request;
        request.output = c.output;
        request.force = c.force;
        request.forceGiven = c.force;
        request.secondsGiven = c.secondsWithoutVideo;
        std::string error;
        EXPECT_EQ(CheckVideoRequest(request, &error), c.ok) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"old.mp4", "sub"})) << "checks write nothing";
}

// Each failure names its cause in one line and leaves the output folder as it was.
TEST(VideoFailures, NothingLeftBehind) {
    struct Case {
        const char* name;
        const char* missing;  // the data file left out
        std::string tune;     // replaces 102.xm when not empty
        const char* says;
    };
    const Case cases[] = {
        {"no tune", "102.xm", "", "102.xm: cannot open"},
        {"a tune that is not a module", nullptr, "not a module at all", "cannot load"},
        {"a photo missing (found after the sound is made and ffmpeg runs)", "122.tga", "",
         "resource 122 (photo 3) is missing"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string data = FreshFolder(("data" + std::to_string(index)).c_str());
        const std::string out = FreshFolder(("out" + std::to_string(index)).c_str());
        index++;
        CopyData(data, c.missing);
        if (!c.tune.empty()) WriteFile(data + "/102.xm", c.tune);
        WriteFile(out + "/keep.txt", "x");
        VideoRequest request;
        request.output = out + "/v.mp4";
        request.dataFolder = data;
        request.seconds = 1.0;
        VideoSummary summary;
        std::string error;
        EXPECT_FALSE(MakeVideo(request, &summary, &error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name << ": one line";
        EXPECT_EQ(Listing(out), std::vector<std::string>{"keep.txt"}) << c.name;
    }
}

}  // namespace
