// make-greeting: writes the demo's data files (tune, pictures, lettering,
// title) from the user's own material, on top of the greeting already in the
// data folder, or back to the built-in greeting with --reset.
#include <unistd.h>  // isatty: progress only on a terminal

#include <cstdio>
#include <cstring>

#include "tools/make-greeting/greeting.h"

#ifndef WOBIX_DATA_DIR
#define WOBIX_DATA_DIR "data"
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
    bool linesGiven = false, backgroundGiven = false, tuneGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (!std::strcmp(option, "--help") || !std::strcmp(option, "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!std::strcmp(option, "--reset")) {
            input.reset = true;
            continue;
        }
        const bool takesValue = !std::strcmp(option, "--lines") || !std::strcmp(option, "--photo") ||
                                !std::strcmp(option, "--background") || !std::strcmp(option, "--tune") ||
                                !std::strcmp(option, "--title") || !std::strcmp(option, "--out");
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
    const bool terminal = isatty(2);
    if (terminal) input.progress = ShowProgress;
    std::vector<GreetingFile> files;
    std::vector<std::string> changed;
    std::string error;
    const bool made = MakeGreeting(input, &files, &error);
    if (made && terminal) ShowProgress("writing " + outDir);
    const bool written = made && WriteGreeting(files, outDir, &error, &changed);
    if (terminal) ClearProgress();
    if (!written) {
        std::fprintf(stderr, "make-greeting: %s\n", error.c_str());
        return 1;
    }
    std::printf("make-greeting: %s\n", GreetingSummary(outDir, changed).c_str());
    return 0;
}
