// wobix-xm: the module player's command-line tool. Parses the command line
// with CLI11, hands the options to the command, and turns anything thrown on
// the way (CLI11, the JSON writer, an allocation) into one line on stderr.
// Loading a module file is shared by the commands and lives here.
#include <sys/stat.h>  // what kind of file a path names

#include <CLI/CLI.hpp>  // the command line
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>  // std::nothrow for the Song, std::bad_alloc from the libraries
#include <string>
#include <vector>

#include "engine/engine.h"          // UseEngine: the default engine's hooks
#include "module/song.h"            // LoadXm, the XM signature
#include "songrender/songrender.h"  // LoadSongFromMemory, the default player
#include "stream/stream.h"
#include "tools/wobix-xm/commands.h"
#include "version.h"  // kWobixVersion, from the file VERSION

// Constants ----------------------------------------------------------------------

#if WOBIX_XM_SNDFILE
static const char kVersion[] = "wobix-xm " WOBIX_VERSION_STRING " (writes wav flac ogg)";
#else
static const char kVersion[] = "wobix-xm " WOBIX_VERSION_STRING " (writes wav)";
#endif
static const char kUsage[] =
    "usage: wobix-xm COMMAND FILE... [options]\n"
    "commands:\n"
    "  info FILE...      each module as one JSON object per line\n"
    "  render FILE...    the sound as WAV (or FLAC, OGG) files, -o - for standard output\n"
    "  play FILE...      play on the audio device, with keys\n"
    "wobix-xm COMMAND --help shows a command's options; wobix-xm --version its version.\n";

// State --------------------------------------------------------------------------

// The file stream: an open file read by the loader through the stream's
// functions (handle 1).
struct FileStream {
    // Borrowed: LoadModuleFile opens and closes it, and sets this only around its LoadSong call.
    // Null means nothing is attached, and FileOpen then reports failure.
    FILE* file;
    // The size stat reported. FileSeek uses it both as the base for seeks from the end and as the
    // highest position it goes to.
    int64_t size;
};

// Helpers ------------------------------------------------------------------------

// True for a size the stream's 32-bit positions cannot reach (never on a
// platform whose file sizes are 32 bits themselves).
static bool BeyondTheStream(int64_t size) {
    // FileTell returns an int32_t and FileSeek takes one as offset, so 2147483647 bytes still pass
    // and one more is refused.
    return size > int64_t(INT32_MAX);
}

static int32_t FileOpen(void* user, const char*) {
    return static_cast<FileStream*>(user)->file ? 1 : 0;
}
static void FileClose(void*, int32_t) {}
static int32_t FileRead(void* user, void* destination, int32_t count, int32_t) {
    if (count <= 0) return 0;
    return int32_t(std::fread(destination, 1, size_t(count), static_cast<FileStream*>(user)->file));
}
static void FileSeek(void* user, int32_t, int32_t offset, int32_t mode) {
    const FileStream* stream = static_cast<FileStream*>(user);
    int64_t base = mode == kSeekEnd ? stream->size : mode == kSeekCurrent ? int64_t(std::ftell(stream->file)) : 0;
    int64_t target = base + offset;
    if (target < 0) target = 0;
    if (target > stream->size) target = stream->size;  // seeks past the end stop at the end
    std::fseek(stream->file, long(target), SEEK_SET);
}
static int32_t FileTell(void* user, int32_t) {
    return int32_t(std::ftell(static_cast<FileStream*>(user)->file));
}

// Reads a module through the file stream on the default player (its engine's
// hooks stored, as LoadSongFromMemory does); null with the reason in report.
static Song* LoadFromFile(FILE* file, int64_t size, LoadReport* report) {
    FileStream fileStream = {file, size};
    const StreamFunctions functions = {FileOpen, FileClose, FileRead, FileSeek, FileTell, &fileStream};
    Song* song = LoadXmFromStream(StreamOpenWith(&functions, ""), report);
    if (song) UseEngine(song, DefaultPlayer()->engine);
    return song;
}

// Prints the message with the command it belongs to and returns exit code 2 for the caller to pass
// on. For "render" the line starts with "wobix-xm render:" and ends with "(wobix-xm render
// --help)".
static int UsageError(const std::string& command, const std::string& message) {
    const std::string who = command.empty() ? "wobix-xm" : "wobix-xm " + command;
    std::fprintf(stderr, "%s: %s (%s --help)\n", who.c_str(), message.c_str(), who.c_str());
    return 2;
}

// A number taking all of text, from low to high (strictly above low when
// aboveLow); the message names what the option needs.
static CLI::Validator NumberCheck(double low, double high, bool aboveLow, bool whole, const std::string& needs) {
    // CLI11 runs the check during parse, long after NumberCheck has returned, so the lambda must
    // capture its limits and text by value.
    return CLI::Validator(
        [=](std::string& text) {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // strtod stops at the first character it cannot use, so end must have moved and must
            // stand on the final zero: "12x" and an empty text fail. It also accepts "inf" and
            // "nan", which isfinite refuses.
            const bool number = end != text.c_str() && *end == '\0' && std::isfinite(value);
            // aboveLow decides whether the lower limit itself is allowed: 0 is refused for
            // --seconds but accepted for --seek.
            const bool inRange = number && (aboveLow ? value > low : value >= low) && value <= high;
            const bool wholeEnough = !whole || (inRange && value == std::floor(value));
            // An empty string tells CLI11 the value is good; other text becomes the error message.
            return inRange && wholeEnough ? std::string() : "needs " + needs + " (not \"" + text + "\")";
        },
        "", "");
}

// The options every command takes.
static void AddSoundOptions(CLI::App* command, PlayerOptions* options) {
    // The options object is bound by reference: parsing writes into it, and an option that is not
    // given keeps the default already there.
    command->add_option("--rate", options->rate, "output rate in Hz")
        ->check(NumberCheck(345, 384000, false, true, "a whole number of Hz from 345 to 384000"));
    command->add_option("--seconds", options->seconds, "play exactly S seconds (the song loops on)")
        ->check(NumberCheck(0, 1e7, true, false, "a number of seconds above 0"));
    command->add_option("--seek", options->seek, "start S seconds into the song")
        ->check(NumberCheck(0, 1e7, false, false, "a number of seconds from 0"));
    // No check is attached here or to --mute and --solo: their texts are stored as typed, and
    // ResolveSoundSettings parses them and reports mistakes.
    command->add_option("--start", options->start, "start at order position ORDER (from 0), row ROW");
    command->add_option("--repeat", options->repeat, "play the song N more times after the first")
        ->check(NumberCheck(0, 1000, false, true, "a whole number from 0 to 1000"));
    command->add_option("--gain", options->gainDb, "gain in dB (default 0)")
        ->check(NumberCheck(-60, 40, false, false, "a number of dB from -60 to 40"));
    command->add_option("--stereo", options->stereo, "stereo width in percent: 0 mono, 100 as mixed, 200 wider")
        ->check(NumberCheck(0, 200, false, false, "a percentage from 0 to 200"));
    command->add_option("--mute", options->mute, "silence channels, e.g. 1,3-5 (effects keep running)");
    command->add_option("--solo", options->solo, "play only these channels, e.g. 2 or 1-4");
}

// Public functions ---------------------------------------------------------------

Song* LoadModuleFile(const std::string& path, std::string* error, std::string* warning) {
    warning->clear();
    const char* name = path.c_str();
    struct stat info = {};
    if (stat(name, &info) != 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        *error = "cannot read " + path + ": " + std::strerror(EISDIR);
        return nullptr;
    }
    FILE* file = std::fopen(name, "rb");
    if (!file) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::vector<uint8_t> bytes;  // a device or a pipe: read whole once it shows the signature
    Song* song = nullptr;
    LoadReport report = {};
    if (S_ISREG(info.st_mode)) {
        if (BeyondTheStream(int64_t(info.st_size))) {
            // Only the signature is looked at before refusing what the stream cannot address.
            char head[kXmSignatureBytes] = {};
            const bool module = std::fread(head, 1, kXmSignatureBytes, file) == size_t(kXmSignatureBytes) &&
                                std::memcmp(head, kXmSignature, kXmSignatureBytes) == 0;
            std::fclose(file);
            *error = "cannot load " + path + ": " + (module ? "larger than 2 GiB" : "not an XM module");
            return nullptr;
        }
        song = LoadFromFile(file, int64_t(info.st_size), &report);
    } else {
        uint8_t chunk[65536];
        size_t got = std::fread(chunk, 1, kXmSignatureBytes, file);
        bytes.assign(chunk, chunk + got);
        if (got == size_t(kXmSignatureBytes) && std::memcmp(chunk, kXmSignature, kXmSignatureBytes) == 0) {
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() <= size_t(INT32_MAX))
                bytes.insert(bytes.end(), chunk, chunk + got);
        }
        if (bytes.size() > size_t(INT32_MAX)) {
            std::fclose(file);
            *error = "cannot load " + path + ": larger than 2 GiB";
            return nullptr;
        }
        song = LoadSongFromMemory(DefaultPlayer(), bytes.data(), int64_t(bytes.size()), &report);
    }
    const bool readFailed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (song && readFailed) {
        ReleaseLoadedSong(DefaultPlayer(), song);
        *error = "cannot read " + path + ": " + std::strerror(readError);
        return nullptr;
    }
    if (!song) {
        *error = "cannot load " + path + ": " + (report.failure[0] ? report.failure : "out of memory");
        return nullptr;
    }
    if (report.warning[0]) *warning = path + " is cut short in " + report.warning + "; the rest plays silent";
    return song;
}

static int Run(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Handled before CLI11, which knows only the three commands and would take "help" for a
    // mistake.
    if (std::strcmp(argv[1], "help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    CLI::App app{"wobix-xm: the wobix module player"};
    app.set_version_flag("--version", kVersion);
    // Zero commands are allowed so that such a call reaches the usage text at the end of this
    // function; two are refused.
    app.require_subcommand(0, 1);
    PlayerOptions options;
    // play needs its own defaults, since its rate is 22050 where render keeps 44100. Both objects
    // must outlive app.parse, which writes into them.
    PlayerOptions playOptions;
    playOptions.rate = 22050;

    CLI::App* info = app.add_subcommand("info", "each module as one JSON object per line");
    info->add_option("FILE", options.files, "module files")->required();

    CLI::App* render = app.add_subcommand("render", "the sound as 16-bit stereo WAV (or FLAC, OGG) files");
    // Shares options.files with info; the two cannot mix because at most one command is accepted
    // per call.
    render->add_option("FILE", options.files, "module files")->required();
    render->add_option("-o,--output", options.output,
                       "OUT.wav, .flac or .ogg; - for a WAV on standard output; a folder for several files");
    render->add_flag("--force", options.force, "replace an existing output file");
    AddSoundOptions(render, &options);

    CLI::App* play = app.add_subcommand("play", "play on the audio device, one file after another");
    play->add_option("FILE", playOptions.files, "module files")->required();
    play->add_flag("--loop", playOptions.loop, "start the song over at its end");
    AddSoundOptions(play, &playOptions);
    play->footer(
        "keys: space pause/resume, left/right 10 s back/on, up/down previous/next order position,\n"
        "      n/p next/previous file, +/- gain, q or Ctrl-C quit");

    // CLI11 reports help and version requests as exceptions derived from ParseError, so they must
    // be caught before it or they would end as usage errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // After a command, its own options (CLI11 hands help to the command given).
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", kVersion);
        return 0;
    } catch (const CLI::ParseError& mistake) {
        std::string command;
        for (CLI::App* given : {info, render, play})
            if (given->parsed()) command = given->get_name();
        // With no command recognised, a first word without a dash is taken as a mistyped command.
        // Something like "--bogus" goes on to CLI11's own message. argv[1] exists because argc was
        // checked at the top.
        if (command.empty() && argv[1][0] != '-')
            return UsageError("",
                              std::string("unknown command \"") + argv[1] + "\"; the commands are info, render, play");
        return UsageError(command, mistake.what());
    }
    if (info->parsed()) return RunInfo(options);
    if (render->parsed()) return RunRender(options);
    // play reads playOptions; handing it options would lose its files and its rate.
    if (play->parsed()) return RunPlay(playOptions);
    std::fputs(kUsage, stdout);  // "wobix-xm --help"-like call without a command
    return 0;
}

int main(int argc, char** argv) {
    try {
        // Usage mistakes and failed files come back as return codes; only exceptions go on to the
        // handlers below, which all end in exit code 1.
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler comes first. It prints a fixed
        // text and builds no string while memory is short.
        std::fputs("wobix-xm: out of memory\n", stderr);
    } catch (const std::exception& problem) {
        std::fprintf(stderr, "wobix-xm: %s\n", problem.what());
    } catch (...) {
        std::fputs("wobix-xm: unexpected failure\n", stderr);
    }
    return 1;
}
