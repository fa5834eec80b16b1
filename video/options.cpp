// The video's options: one form for greeting-video and make-greeting (see video.h).
#include <sys/stat.h>  // the output's kind

#include <CLI/CLI.hpp>  // the command line
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "video/video_steps.h"

// Constants ------------------------------------------------------------------
static const char kSecondsNeeds[] = "needs a length above 0 and at most 3600 seconds";
static const char kFpsNeeds[] = "needs a whole number of frames per second from 1 to 120";

// Helpers --------------------------------------------------------------------

// A CLI11 check with the parser's rule: "needs ..., not \"text\"".
static CLI::Validator VideoCheck(bool (*valid)(const char*), const char* needs) {
    // CLI11 takes an empty string from a validator as acceptance and any other string as the error
    // text to show.
    return CLI::Validator(
        [valid, needs](std::string& text) {
            return valid(text.c_str()) ? std::string() : std::string(needs) + ", not \"" + text + "\"";
        },
        "", "");
}

// The check parses into a throwaway value, so it and the callback that stores the number apply one
// and the same rule.
static bool ValidSeconds(const char* text) {
    double unused = 0.0;
    return ParseVideoSeconds(text, &unused);
}
static bool ValidFps(const char* text) {
    int unused = 0;
    return ParseVideoFps(text, &unused);
}

// Public functions -----------------------------------------------------------
bool ParseVideoSeconds(const char* text, double* seconds) {
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    // end == text catches input without a number, *end catches trailing characters such as "10s",
    // and isfinite refuses "inf" and "nan", which strtod accepts. The limit is compared in
    // milliseconds: 3600 gives 3600000 and passes, 3600.5 gives 3600500 and is refused. *seconds
    // is written only on success.
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(parsed) || parsed <= 0.0 ||
        parsed * 1000.0 > double(kVideoLongestMs))
        return false;
    *seconds = parsed;
    return true;
}

bool ParseVideoFps(const char* text, int* fps) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    // The range is tested on the long, before the cast to int could cut a huge value down to a
    // valid one. "29.97" is refused because strtol stops at the point.
    if (errno != 0 || end == text || *end != '\0' || parsed < kVideoMinFps || parsed > kVideoMaxFps) return false;
    *fps = int(parsed);
    return true;
}

bool CheckVideoRequest(const VideoRequest& request, std::string* error) {
    // Without an output the values themselves don't matter, only whether an option was given: fps
    // has a default, so its value can't tell.
    if (request.output.empty()) {
        if (request.secondsGiven || request.fpsGiven || request.forceGiven) {
            *error = "--seconds, --fps and --force belong to --video OUT.mp4";
            return false;
        }
        return true;
    }
    struct stat info;
    if (stat(request.output.c_str(), &info) == 0) {
        // Tested before force, so --force never lets a folder pass as the file to replace.
        if (S_ISDIR(info.st_mode)) {
            *error = request.output + " is a folder; give a file name";
            return false;
        }
        if (!request.force) {
            *error = request.output + " exists; --force replaces it";
            return false;
        }
    }
    const std::string folder = FolderOf(request.output);
    // Reached for a new output as well as for one that may be replaced, because the temporary
    // files are created in this folder too. A bare file name gives ".", the current folder.
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = "cannot write " + request.output + ": no folder " + folder;
        return false;
    }
    return true;
}

void AddVideoOptions(CLI::App* app, VideoRequest* request) {
    app->add_option_function<std::string>(
           "--seconds",
           [request](const std::string& text) {
               // Runs while the command line is parsed, so request must outlive the parsing, not
               // just this call.
               request->secondsGiven = ParseVideoSeconds(text.c_str(), &request->seconds);
           },
           "the length (default: the tune once through, every photo and line once, at most 180 s)")
        ->type_name("S")
        ->check(VideoCheck(ValidSeconds, kSecondsNeeds));
    app->add_option_function<std::string>(
           "--fps",
           [request](const std::string& text) { request->fpsGiven = ParseVideoFps(text.c_str(), &request->fps); },
           "frames per second (default 30)")
        ->type_name("N")
        ->check(VideoCheck(ValidFps, kFpsNeeds));
    app->add_flag_callback(
        "--force",
        [request]() {
            request->force = true;
            request->forceGiven = true;
        },
        "replace the video when it exists");
}

int CheckVideoExitCode(const VideoRequest& request, const char* tool) {
    std::string error;
    if (CheckVideoRequest(request, &error)) return 0;
    std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
    // With no output, the only way CheckVideoRequest fails is a stray video option, a usage
    // mistake, hence 2.
    return request.output.empty() ? 2 : 1;
}
