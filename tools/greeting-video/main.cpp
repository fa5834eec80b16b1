// greeting-video: the greeting in a data folder as an MP4 video (see video.h).
//
//   greeting-video [--data DIR] [--seconds S] [--fps N] [--force] OUT.mp4
//
// Without --data it takes the built-in greeting: <prefix>/share/wobix/data
// when installed, else the data/ of the source tree it was built from.
// Exit code 0 with a summary line on stdout; 1 with one line on stderr when
// the video cannot be made (nothing is left behind); 2 for a mistake on the
// command line (it names itself). --help shows the options on stdout,
// --version the version.
#include <CLI/CLI.hpp>  // the command line
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "greeting/greeting_paths.h"  // the built-in greeting's data, installed or in the source tree
#include "version.h"                  // kWobixVersion, from the file VERSION
#include "video/video.h"

// Constants ------------------------------------------------------------------
static const char kTool[] = "greeting-video";
static const char kVersion[] = "greeting-video " WOBIX_VERSION_STRING;

// Helpers --------------------------------------------------------------------
static int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s (%s --help)\n", kTool, message.c_str(), kTool);
    return 2;
}

static int Run(int argc, char** argv) {
    const GreetingPlaces places = GreetingPlacesOf(RunningExecutable());
    VideoRequest request;
    request.dataFolder = places.dataFolder;
    const std::string dataHelp = "the greeting's data files (default: " +
                                 (places.dataFolder.empty() ? std::string("none found") : places.dataFolder) + ")";
    CLI::App app{"greeting-video: the greeting in a data folder as an MP4 video"};
    app.set_version_flag("--version", kVersion);
    app.add_option("OUT", request.output, "the video, OUT.mp4")->type_name("OUT.mp4");
    app.add_option("--data", request.dataFolder, dataHelp)
        ->type_name("DIR")
        ->check(CLI::Validator(
            [](std::string& text) { return text.empty() ? std::string("needs a folder") : std::string(); }, "", ""));
    AddVideoOptions(&app, &request);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", kVersion);
        return 0;
    } catch (const CLI::ParseError& mistake) {
        return UsageError(mistake.what());
    }
    if (request.output.empty()) return UsageError("no output file (OUT.mp4)");
    if (request.dataFolder.empty()) {
        std::fprintf(stderr, "%s: no built-in greeting beside the program (share/wobix/data); give --data DIR\n",
                     kTool);
        return 1;
    }
    return RunVideo(request, kTool);
}

// Public functions -----------------------------------------------------------
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", kTool);
    } catch (const std::exception& problem) {
        std::fprintf(stderr, "%s: %s\n", kTool, problem.what());
    }
    return 1;
}
