// greeting-video: the greeting in a data folder as an MP4 video (see video.h).
//
//   greeting-video [--data DIR] [--seconds S] [--fps N] [--force] OUT.mp4
//
// Exit code 0 with a summary line on stdout; 1 with one line on stderr when
// the video cannot be made (nothing is left behind); 2 for a usage mistake.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/greeting-video/video.h"

#ifndef WOBIX_DATA_DIR
#define WOBIX_DATA_DIR "data"
#endif

// Constants ------------------------------------------------------------------
static const char kUsage[] =
    "usage: greeting-video [--data DIR] [--seconds S] [--fps N] [--force] OUT.mp4\n"
    "  --data DIR   the greeting's data files (default: " WOBIX_DATA_DIR
    ")\n"
    "  --seconds S  the length (default: the tune once through, at least 33 s)\n"
    "  --fps N      frames per second (default 30)\n"
    "  --force      replace OUT.mp4 when it exists\n";

// Helpers --------------------------------------------------------------------
static int UsageError(const std::string& message) {
    std::fprintf(stderr, "greeting-video: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Public functions -----------------------------------------------------------
int main(int argc, char** argv) {
    VideoRequest request;
    request.dataFolder = WOBIX_DATA_DIR;
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        if (!std::strcmp(argument, "--help") || !std::strcmp(argument, "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::string error;
        const int taken = TakeVideoOption(argc, argv, &i, false, &request, &error);
        if (taken < 0) return UsageError(error);
        if (taken > 0) continue;
        if (!std::strcmp(argument, "--data")) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return UsageError("--data needs a folder");
            request.dataFolder = argv[++i];
        } else if (argument[0] == '-' && argument[1] != '\0') {
            return UsageError(std::string("unknown option ") + argument);
        } else if (request.output.empty() && argument[0] != '\0') {
            request.output = argument;
        } else {
            return UsageError("one output file only");
        }
    }
    if (request.output.empty()) return UsageError("no output file (OUT.mp4)");
    return RunVideo(request, "greeting-video");
}
