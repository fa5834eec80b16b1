// make-greeting: writes the demo's data files (tune, pictures, lettering,
// title) from the user's own material, on top of the greeting already in the
// data folder, or back to the built-in greeting with --reset.
#include <unistd.h>  // isatty: progress only on a terminal

#include <cstdio>
#include <cstring>

#include "tools/make-greeting/greeting.h"
#include "tools/make-greeting/web_page.h"  // --web
#ifdef WOBIX_HAVE_VIDEO
#include "video/video.h"  // --video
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
    "usage: make-greeting [--lines FILE] [--photo FILE]... [--background FILE] [--tune FILE.xm] [--title TEXT]\n"
    "                     [--reset] [--out DIR]\n"
    "  --lines FILE       up to ten lines of UTF-8 text for the scrolling strips (fewer repeat)\n"
    "  --photo FILE       a photo (JPEG, PNG, HEIC, WebP, TIFF, GIF), up to six times (fewer repeat)\n"
    "  --background FILE  a picture for the background (800 x 600, cover-cropped)\n"
    "  --tune FILE.xm     an XM module to play instead of the built-in tune\n"
    "  --title TEXT       the window title (UTF-8, at most 200 bytes)\n"
    "  --reset            back to the built-in greeting first (exactly the committed files)\n"
    "  --out DIR          where to write the data files (default: " WOBIX_DATA_DIR
    ")\n"
#ifdef WOBIX_HAVE_VIDEO
    "  --video OUT.mp4    then a video of the greeting [--seconds S] [--fps N] [--force]\n"
#endif
    "  --web OUT.html     also the greeting as one web page (needs make web once)\n"
    "Each run changes only what its options name; the rest of the greeting in the\n"
    "data folder stays as earlier runs left it (missing files get the built-in ones).\n";

static int UsageError(const char* message, const char* argument) {
    std::fprintf(stderr, "make-greeting: %s%s\n%s", message, argument, kUsage);
    return 2;
}

// Progress on a terminal: one line rewritten in place, cleared at the end.
static void ShowProgress(const std::string& step) {
    std::fprintf(stderr, "\rmake-greeting: %-60.60s", step.c_str());
    std::fflush(stderr);
}

static void ClearProgress() {
    std::fprintf(stderr, "\r%75s\r", "");
    std::fflush(stderr);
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
        if (!std::strcmp(option, "--reset")) {
            input.reset = true;
            continue;
        }
        const bool takesValue = !std::strcmp(option, "--lines") || !std::strcmp(option, "--photo") ||
                                !std::strcmp(option, "--background") || !std::strcmp(option, "--tune") ||
                                !std::strcmp(option, "--title") || !std::strcmp(option, "--out") ||
                                !std::strcmp(option, "--web");
        if (!takesValue) return UsageError("unknown option ", option);
        if (!std::strcmp(option, "--title") && i + 1 >= argc) return UsageError("a title is missing after ", option);
        if (std::strcmp(option, "--title") && (i + 1 >= argc || argv[i + 1][0] == '\0'))
            return UsageError("a file is missing after ", option);
        const char* value = argv[++i];
        bool repeated = false;
        if (!std::strcmp(option, "--lines")) repeated = linesGiven, linesGiven = true, input.linesPath = value;
        if (!std::strcmp(option, "--background"))
            repeated = backgroundGiven, backgroundGiven = true, input.backgroundPath = value;
        if (!std::strcmp(option, "--tune")) repeated = tuneGiven, tuneGiven = true, input.tunePath = value;
        if (!std::strcmp(option, "--title")) repeated = input.titleGiven, input.titleGiven = true, input.title = value;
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
    while (outDir.size() > 1 && outDir.back() == '/') outDir.pop_back();
    input.keepFrom = outDir;
#ifdef WOBIX_HAVE_VIDEO
    video.dataFolder = outDir;
    if (int code = CheckVideoExitCode(video, "make-greeting")) return code;
#endif
    const bool terminal = isatty(2);
    if (terminal) input.progress = ShowProgress;
    std::vector<GreetingFile> files;
    std::vector<std::string> changed;
    std::string error;
    // The new page's place must be writable, and the page to fill there,
    // before anything is made.
    if (!webPath.empty() && (!CheckWebPageOutput(webPath, &error) || !CheckWebPageTemplate(WOBIX_WEB_PAGE, &error))) {
        std::fprintf(stderr, "make-greeting: %s\n", error.c_str());
        return 1;
    }
    const bool made = MakeGreeting(input, &files, &error);
    if (made && terminal) ShowProgress("writing " + outDir);
    const bool written = made && WriteGreeting(files, outDir, &error, &changed);
    if (terminal) ClearProgress();
    if (!written) {
        std::fprintf(stderr, "make-greeting: %s\n", error.c_str());
        return 1;
    }
    std::printf("make-greeting: %s\n", GreetingSummary(outDir, changed).c_str());
    if (!webPath.empty() && !WriteWebPage(outDir, WOBIX_WEB_PAGE, webPath, &error)) {
        std::fprintf(stderr, "make-greeting: %s\n", error.c_str());
        return 1;
    }
#ifdef WOBIX_HAVE_VIDEO
    if (!video.output.empty()) {
        std::fflush(stdout);
        return RunVideo(video, "make-greeting");
    }
#endif
    return 0;
}
