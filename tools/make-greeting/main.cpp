// make-greeting: writes the demo's data files (tune, pictures, lettering),
// the built-in greeting or one made from the user's own material.
#include <cstdio>
#include <cstring>

#include "tools/make-greeting/greeting.h"
#include "tools/make-greeting/web_page.h"  // --web
#ifdef WOBIX_HAVE_VIDEO
#include "tools/greeting-video/video.h"  // --video
#endif

#ifndef WOBIX_DATA_DIR
#define WOBIX_DATA_DIR "data"
#endif
#ifndef WOBIX_WEB_PAGE
#define WOBIX_WEB_PAGE "build-web/wobix.html"
#endif
#ifndef WOBIX_FONT
#define WOBIX_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
#endif

static const char kUsage[] =
    "usage: make-greeting [--lines FILE] [--photo FILE]... [--background FILE] [--tune FILE.xm] [--out DIR]\n"
    "  --lines FILE       up to ten lines of UTF-8 text for the scrolling strips (fewer repeat)\n"
    "  --photo FILE       a JPEG or PNG photo, up to six times (fewer repeat)\n"
    "  --background FILE  a JPEG or PNG picture for the background (800 x 600, cover-cropped)\n"
    "  --tune FILE.xm     an XM module to play instead of the built-in tune\n"
    "  --out DIR          where to write the data files (default: " WOBIX_DATA_DIR
    ")\n"
#ifdef WOBIX_HAVE_VIDEO
    "  --video OUT.mp4    then a video of the greeting [--seconds S] [--fps N] [--force]\n"
#endif
    "  --web OUT.html     also the greeting as one web page (needs make web once)\n"
    "With no options it writes the built-in greeting.\n";

static int UsageError(const char* message, const char* argument) {
    std::fprintf(stderr, "make-greeting: %s%s\n%s", message, argument, kUsage);
    return 2;
}

int main(int argc, char** argv) {
    GreetingInput input;
    input.fontPath = WOBIX_FONT;
    std::string outDir = WOBIX_DATA_DIR;
    std::string webPath;
    bool linesGiven = false, backgroundGiven = false, tuneGiven = false;
#ifdef WOBIX_HAVE_VIDEO
    VideoRequest video;
#endif
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (!std::strcmp(option, "--help") || !std::strcmp(option, "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
#ifdef WOBIX_HAVE_VIDEO
        std::string videoError;
        if (int taken = TakeVideoOption(argc, argv, &i, true, &video, &videoError); taken != 0) {
            if (taken < 0) return UsageError(videoError.c_str(), "");
            continue;
        }
#endif
        const bool takesValue = !std::strcmp(option, "--lines") || !std::strcmp(option, "--photo") ||
                                !std::strcmp(option, "--background") || !std::strcmp(option, "--tune") ||
                                !std::strcmp(option, "--out") || !std::strcmp(option, "--web");
        if (!takesValue) return UsageError("unknown option ", option);
        if (i + 1 >= argc || argv[i + 1][0] == '\0') return UsageError("a file is missing after ", option);
        const char* value = argv[++i];
        bool repeated = false;
        if (!std::strcmp(option, "--lines")) repeated = linesGiven, linesGiven = true, input.linesPath = value;
        if (!std::strcmp(option, "--background"))
            repeated = backgroundGiven, backgroundGiven = true, input.backgroundPath = value;
        if (!std::strcmp(option, "--tune")) repeated = tuneGiven, tuneGiven = true, input.tunePath = value;
        if (!std::strcmp(option, "--out")) outDir = value;
        if (!std::strcmp(option, "--web")) repeated = !webPath.empty(), webPath = value;
        if (!std::strcmp(option, "--photo")) input.photoPaths.push_back(value);
        if (repeated) return UsageError("given more than once: ", option);
    }
    if (input.photoPaths.size() > size_t(kPhotoCount)) {
        std::fprintf(stderr, "make-greeting: %zu photos given, at most %d fit the slideshow\n", input.photoPaths.size(),
                     int(kPhotoCount));
        return 1;
    }
#ifdef WOBIX_HAVE_VIDEO
    video.dataFolder = outDir;
    if (int code = CheckVideoExitCode(video, "make-greeting")) return code;
#endif
    std::vector<GreetingFile> files;
    std::string error;
    // The page to fill must be there before anything is made.
    if (!webPath.empty() && !CheckWebPageTemplate(WOBIX_WEB_PAGE, &error)) {
        std::fprintf(stderr, "make-greeting: %s\n", error.c_str());
        return 1;
    }
    if (!MakeGreeting(input, &files, &error) || !WriteGreeting(files, outDir, &error)) {
        std::fprintf(stderr, "make-greeting: %s\n", error.c_str());
        return 1;
    }
    if (!webPath.empty() && !WriteWebPage(outDir, WOBIX_WEB_PAGE, webPath, &error)) {
        std::fprintf(stderr, "make-greeting: %s\n", error.c_str());
        return 1;
    }
#ifdef WOBIX_HAVE_VIDEO
    if (!video.output.empty()) return RunVideo(video, "make-greeting");
#endif
    return 0;
}
