// make-greeting: writes the demo's data files (tune, pictures, lettering,
// title) from the user's own material, on top of the greeting already in the
// data folder, or back to the built-in greeting with --reset; or takes a
// greeting page's data back into a data folder (--from-page). Parses the
// command line with CLI11 and turns anything thrown on the way into one line.
#include <unistd.h>  // isatty: progress only on a terminal; getcwd: where ./data is

#include <CLI/CLI.hpp>  // the command line
#include <cstdio>
#include <cstdlib>  // getenv: the language of the locale
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "greeting/greeting_data.h"   // ReadFileLimited, CheckTitle, the resource names
#include "greeting/greeting_page.h"   // --from-page: the page's data
#include "greeting/greeting_paths.h"  // the data folder and the page, installed or built
#include "tools/make-greeting/greeting.h"
#include "tools/make-greeting/web_page.h"  // --web
#include "version.h"                       // kWobixVersion, from the file VERSION
#ifdef WOBIX_HAVE_VIDEO
#include "video/video.h"  // --video
#endif

#ifndef WOBIX_FONT
// Used as the first font of the chain. No command-line option changes it; only a build that
// defines WOBIX_FONT itself does.
#define WOBIX_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
#endif

// Constants ----------------------------------------------------------------------
static const char kTool[] = "make-greeting";
static const char kFooter[] =
    "Each run changes only what its options name; the rest of the greeting in the\n"
    "data folder stays as earlier runs left it (missing files get the built-in ones).\n"
    "make-greeting --from-page PAGE.html [--out DIR] writes a greeting page's data into the folder.\n"
    "An existing page (--web) or video (--video) is replaced only with --force.\n"
    "--occasion names the background, photos, lines, title and tune: the occasion's, or yours where given.\n"
    "Exit codes: 0 done, 1 a file or the data was refused (nothing written), 2 a usage mistake.";

// Helpers ------------------------------------------------------------------------

static int UsageError(const std::string& message) {
    // Exit code 2 is kept for mistakes in the command line itself; refused files or data go
    // through Failure and end with 1, so scripts can tell the two apart.
    std::fprintf(stderr, "%s: %s (make-greeting --help)\n", kTool, message.c_str());
    return 2;
}

static int Failure(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
    return 1;
}

// Progress on a terminal: one line rewritten in place, cleared at the end.
static void ShowProgress(const std::string& step) {
    // The step is both padded and cut to 60 bytes, so a short step fully overwrites a longer one
    // before it and the line never grows past 75 columns: 15 for the prefix and 60 for the step.
    // ClearProgress relies on that width.
    std::fprintf(stderr, "\rmake-greeting: %-60.60s", step.c_str());
    std::fflush(stderr);
}

static void ClearProgress() {
    // Blanks the 75 columns ShowProgress can fill, then returns to column 0, so the next message
    // starts on a clean line. Change this width together with the prefix or the 60 there.
    std::fprintf(stderr, "\r%75s\r", "");
    std::fflush(stderr);
}

// CLI11's word for a mistake in the words a user of this tool knows.
static std::string MistakeText(const CLI::ParseError& mistake) {
    // The option's name is taken from the text before the first colon: a message starting "--tune:
    // " gives "--tune". Without a colon the name is empty, no case below matches, and CLI11's text
    // is passed on as it is.
    const std::string text = mistake.what();
    const size_t colon = text.find(':');
    const std::string option = colon == std::string::npos ? "" : text.substr(0, colon);
    if (option.rfind("--", 0) == 0 && text.find("At Most") != std::string::npos)
        return "given more than once: " + option;
    // Must stay ahead of the general "missing" case, which would also match --title and ask for a
    // file instead of a title.
    if (option == "--title" && text.find("missing") != std::string::npos) return "a title is missing after --title";
    if (option.rfind("--", 0) == 0 && text.find("missing") != std::string::npos)
        return "a file is missing after " + option;
    return text;
}

// The language of the locale (LC_ALL, LC_MESSAGES, then LANG, as the C
// library reads them), or English.
static int LocaleLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        const int language = LanguageFromLocale(value);
        return language >= 0 ? language : kLanguageEnglish;
    }
    return kLanguageEnglish;
}

// --list-occasions: one line each, the word to give, the name and the tune.
static int ListOccasions() {
    for (int occasion = 0; occasion < kOccasionCount; ++occasion) {
        const OccasionAbout& about = AboutOccasion(occasion);
        std::printf("%-16s %s: %s\n", about.key, about.name, about.tune);
    }
    return 0;
}

// --from-page: the page's resources into the data folder; nothing is written
// when the page is refused.
static int TakeFromPage(const std::string& pagePath, const std::string& outDir) {
    std::vector<uint8_t> bytes;
    std::string error, text;
    if (!ReadFileLimited(pagePath, kPageMaxBytes, &bytes, &error)) return Failure(error);
    const std::string html(bytes.begin(), bytes.end());
    if (!PageDataText(html, &text)) return Failure(pagePath + ": not a greeting page (it holds no greeting data)");
    std::vector<DataEntry> entries;
    if (!DecodePageData(text, kDataBlockMaxBytes, &entries, &error) || !CheckGreetingEntries(entries, &error))
        return Failure(pagePath + ": " + error);
    std::vector<GreetingFile> files;
    for (const DataEntry& entry : entries) {
        if (!IsKnownResource(entry.id)) continue;  // the maker's record: the maker's alone
        files.push_back({ResourceFileName(entry.id), entry.bytes});
    }
    std::vector<std::string> changed;
    if (!WriteGreeting(files, outDir, &error, &changed)) return Failure(error);
    std::printf("make-greeting: %s\n", GreetingSummary(outDir, changed).c_str());
    return 0;
}

static int Run(int argc, char** argv) {
    const GreetingPlaces places = GreetingPlacesOf(RunningExecutable());
    GreetingInput input;
    input.fontPath = WOBIX_FONT;
    std::string outDir, webPath, fromPage, occasionWord, languageCode;
    bool force = false;
    bool listOccasions = false;
#ifdef WOBIX_HAVE_VIDEO
    VideoRequest video;
#endif

    CLI::App app{"make-greeting: makes the greeting's data folder from your photos, words, tune and title"};
    app.name(kTool);
    app.set_version_flag("--version", std::string(kTool) + " " + kWobixVersion);
    app.allow_extras();  // named below, in this tool's words
    app.add_option("--lines", input.linesPath, "up to ten lines of UTF-8 text for the scrolling strips (fewer repeat)")
        ->option_text("FILE");
    app.add_option("--photo", input.photoPaths,
                   "a photo (JPEG, PNG, HEIC, WebP, TIFF, GIF), up to six times (fewer repeat)")
        ->option_text("FILE")
        ->allow_extra_args(false);
    app.add_option("--background", input.backgroundPath, "a picture for the background (800 x 600, cover-cropped)")
        ->option_text("FILE");
    app.add_option("--tune", input.tunePath, "an XM module to play instead of the built-in tune")
        ->option_text("FILE.xm");
    CLI::Option* title =
        app.add_option("--title", input.title, "the window title (UTF-8, at most 200 bytes)")->option_text("TEXT");
    CLI::Option* occasion =
        app.add_option("--occasion", occasionWord, "a greeting for the occasion (see --list-occasions)")
            ->option_text("NAME");
    CLI::Option* name =
        app.add_option("--name", input.name, "who the occasion's greeting is for (at most 40 characters)")
            ->option_text("TEXT");
    CLI::Option* language =
        app.add_option("--language", languageCode,
                       "the occasion's words: " + LanguageCodes() + " (default: from LANG, else en)")
            ->option_text("CODE");
    app.add_flag("--list-occasions", listOccasions, "list the occasions and their tunes, then stop");
    app.add_flag("--reset", input.reset, "back to the built-in greeting first (exactly the committed files)");
    CLI::Option* out = app.add_option("--out", outDir, "the data folder to write (default: " + places.defaultOut + ")")
                           ->option_text("DIR");
    app.add_option("--web", webPath, "also the greeting as one web page (needs the built or installed page)")
        ->option_text("OUT.html");
    CLI::Option* page =
        app.add_option("--from-page", fromPage, "write a greeting page's data into the data folder instead")
            ->option_text("PAGE.html");
#ifdef WOBIX_HAVE_VIDEO
    CLI::Option* videoOption =
        app.add_option("--video", video.output, "then a video of the greeting")->option_text("OUT.mp4");
    CLI::Option* seconds = app.add_option("--seconds", video.seconds, "the video's length (default: the tune's)")
                               ->option_text("S")
                               ->check(CLI::Validator(
                                   [](std::string& text) {
                                       double value = 0;
                                       return ParseVideoSeconds(text.c_str(), &value)
                                                  ? std::string()
                                                  : "needs a length above 0 and at most 3600 seconds";
                                   },
                                   "", ""));
    CLI::Option* fps = app.add_option("--fps", video.fps, "the video's frames per second (default 30)")
                           ->option_text("N")
                           ->check(CLI::Validator(
                               [](std::string& text) {
                                   int value = 0;
                                   return ParseVideoFps(text.c_str(), &value)
                                              ? std::string()
                                              : "needs a whole number of frames per second from 1 to 120";
                               },
                               "", ""));
#endif
    CLI::Option* forceOption = app.add_flag("--force", force, "replace an existing page (--web) or video (--video)");
    app.footer(kFooter);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s %s\n", kTool, kWobixVersion);
        return 0;
    } catch (const CLI::ParseError& mistake) {
        return UsageError(MistakeText(mistake));
    }
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty())
        return UsageError((extras[0].rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + extras[0]);
    if (listOccasions) return ListOccasions();
    for (const char* name : {"--lines", "--photo", "--background", "--tune", "--out", "--web", "--from-page"}) {
        const CLI::Option* option = app.get_option(name);
        for (const std::string& value : option->results())
            if (value.empty()) return UsageError(std::string("a file is missing after ") + name);
    }
    input.titleGiven = title->count() > 0;
    if (occasion->count() > 0) {
        input.occasion = FindOccasion(occasionWord);
        if (input.occasion < 0)
            return UsageError("unknown occasion \"" + occasionWord + "\"; one of " + OccasionKeys());
    }
    if ((name->count() > 0 || language->count() > 0) && input.occasion < 0)
        return UsageError(std::string(name->count() > 0 ? "--name" : "--language") + " goes with --occasion");
    input.language = LocaleLanguage();
    if (language->count() > 0) {
        input.language = FindLanguage(languageCode);
        if (input.language < 0)
            return UsageError("unknown language \"" + languageCode + "\"; one of " + LanguageCodes());
    }
    std::string nameProblem;
    if (name->count() > 0 && !CheckOccasionName(input.name, &nameProblem)) return UsageError("--name: " + nameProblem);
#ifdef WOBIX_HAVE_VIDEO
    video.secondsGiven = seconds->count() > 0;
    video.fpsGiven = fps->count() > 0;
    // --force without --web belongs to the video, which says so when it has none.
    video.force = force;
    video.forceGiven = forceOption->count() > 0 && webPath.empty();
    const bool videoGiven = videoOption->count() > 0;
#else
    const bool videoGiven = false;
#endif
    if (page->count() > 0) {
        const bool others = !input.linesPath.empty() || !input.photoPaths.empty() || !input.backgroundPath.empty() ||
                            !input.tunePath.empty() || input.titleGiven || input.reset || !webPath.empty() ||
                            videoGiven || forceOption->count() > 0 || occasion->count() > 0;
        if (others) return UsageError("--from-page takes only --out");
    }
    if (input.photoPaths.size() > size_t(kPhotoCount))
        return Failure(std::to_string(input.photoPaths.size()) + " photos given, at most " +
                       std::to_string(int(kPhotoCount)) + " fit the slideshow");

    // Without --out: the build tree's data/ when the program runs from it,
    // else ./data in the current folder, named in full.
    if (out->count() == 0) {
        outDir = places.defaultOut;
        if (!places.sourceTree) {
            char here[4096];
            if (getcwd(here, sizeof here)) outDir = std::string(here) + "/" + outDir;
        }
    }
    while (outDir.size() > 1 && outDir.back() == '/') outDir.pop_back();
    if (!fromPage.empty()) return TakeFromPage(fromPage, outDir);

    input.keepFrom = outDir;
#ifdef WOBIX_HAVE_VIDEO
    video.dataFolder = outDir;
    if (int code = CheckVideoExitCode(video, kTool)) return code;
#endif
    const bool terminal = isatty(2);
    if (terminal) input.progress = ShowProgress;
    std::vector<GreetingFile> files;
    std::vector<std::string> changed;
    std::string error;
    // The new page's place must be writable, and the page to fill there,
    // before anything is made.
    if (!webPath.empty()) {
        if (places.webPage.empty()) return Failure("no greeting page to fill: neither installed nor built (make web)");
        if (!CheckWebPageOutput(webPath, force, &error) || !CheckWebPageTemplate(places.webPage, &error))
            return Failure(error);
    }
    bool made = MakeGreeting(input, &files, &error);
    // The page takes the whole folder as it will be: what this run makes over
    // what it keeps. Refused now, before the folder changes.
    if (made && !webPath.empty()) {
        std::vector<DataEntry> entries, kept;
        std::string ignored;
        ReadDataFolder(outDir, &kept, &ignored);  // a folder it cannot read: WriteWebPage says why
        for (const DataEntry& entry : kept) {
            bool remade = false;
            for (const GreetingFile& file : files) remade = remade || file.name == ResourceFileName(entry.id);
            if (!remade) entries.push_back(entry);
        }
        for (const GreetingFile& file : files) entries.push_back({ResourceIdFromFileName(file.name), file.bytes});
        if (!CheckWebPageData(entries, &error)) {
            error = outDir + ": " + error;
            made = false;
        }
    }
    if (made && terminal) ShowProgress("writing " + outDir);
    const bool written = made && WriteGreeting(files, outDir, &error, &changed);
    if (terminal) ClearProgress();
    if (!written) return Failure(error);
    std::printf("make-greeting: %s\n", GreetingSummary(outDir, changed).c_str());
    if (!webPath.empty() && !WriteWebPage(outDir, places.webPage, webPath, force, &error)) return Failure(error);
#ifdef WOBIX_HAVE_VIDEO
    if (!video.output.empty()) {
        std::fflush(stdout);
        return RunVideo(video, kTool);
    }
#endif
    return 0;
}

// Public functions ---------------------------------------------------------------

int main(int argc, char** argv) {
    // Whatever Run lets escape ends as one line on stderr and exit code 1. bad_alloc is caught
    // ahead of std::exception, its base class, and prints a fixed string that needs no formatting.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("make-greeting: out of memory\n", stderr);
    } catch (const std::exception& problem) {
        std::fprintf(stderr, "make-greeting: %s\n", problem.what());
    } catch (...) {
        std::fputs("make-greeting: unexpected failure\n", stderr);
    }
    return 1;
}
