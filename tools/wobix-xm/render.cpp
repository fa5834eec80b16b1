// wobix-xm render FILE... [-o OUT]: the demo's sound, bit for bit, into 16-bit
// stereo WAV files (FLAC and OGG through libsndfile where the build has it;
// the library is loaded only when such an output is asked for).
// The Song plays through the offline device: StartPlayback fills the ring as
// in the demo, then the ring is taken block by block in the order the demo's
// device plays it, each block refilled by MixBlock right after it was taken,
// as the mixing thread does. By default the render stops at the song's
// natural end (see songrender/songrender.h); with --seconds it runs exactly that long, the
// song looping on. --seek renders from the start and keeps what follows the
// seek point, so it is the same span of a whole render, sample for sample.
// The output is written to a temporary file beside it and renamed into place
// only when complete: a failed or interrupted render leaves nothing behind.
#include <sys/stat.h>  // the output and input as files: same file, exists

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>  // making the output folder
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>   // _O_BINARY: the WAV on standard output as bytes
#include <io.h>      // _setmode, _isatty
#include <stdlib.h>  // _fullpath
#else
#include <unistd.h>  // isatty, getpid
#endif

#if WOBIX_XM_SNDFILE
#include <sndfile.h>  // FLAC and OGG: the calls' types; the library is loaded when needed

#include "platform/loader.h"
#endif

#include "engine/engine.h"  // SetMutedChannels
#include "mixer/mixer.h"
#include "songrender/songrender.h"  // the song's end, the render, the WAV header
#include "tools/wobix-xm/commands.h"

// Constants ------------------------------------------------------------------

static const uint64_t kMaxDataBytes = 0xFFFFFFFFu - 36;   // what a WAV header can describe
static const size_t kWriteBufferBytes = size_t(1) << 16;  // output goes out in blocks of 64 KiB
#if WOBIX_XM_SNDFILE
static const char kSndfileLibrary[] = "libsndfile.so.1";  // the FLAC and OGG encoder
#endif

// State ----------------------------------------------------------------------

static volatile std::sig_atomic_t interrupted = 0;

#if WOBIX_XM_SNDFILE
// The libsndfile calls render makes, found in the library the first time a
// FLAC or OGG output is asked for. found: all of them are there.
static struct {
    bool tried;
    bool found;
    decltype(&sf_open) open;
    decltype(&sf_strerror) strerror;
    decltype(&sf_writef_short) writefShort;
    decltype(&sf_close) close;
} sndfile;
#endif

// Helpers --------------------------------------------------------------------

static void OnInterrupt(int) {
    interrupted = 1;
}

#if WOBIX_XM_SNDFILE
// True when the encoder's calls can be made (loads the library the first time).
static bool FindSndfile() {
    if (sndfile.tried) return sndfile.found;
    sndfile.tried = true;
    static const char* const names[] = {"sf_open", "sf_strerror", "sf_writef_short", "sf_close"};
    LibraryFunction functions[4] = {};
    if (!LoadLibraryFunctions(kSndfileLibrary, names, functions, 4)) return false;
    sndfile.open = reinterpret_cast<decltype(sndfile.open)>(functions[0]);
    sndfile.strerror = reinterpret_cast<decltype(sndfile.strerror)>(functions[1]);
    sndfile.writefShort = reinterpret_cast<decltype(sndfile.writefShort)>(functions[2]);
    sndfile.close = reinterpret_cast<decltype(sndfile.close)>(functions[3]);
    sndfile.found = true;
    return true;
}
#endif

static bool IsTerminal(int descriptor) {
#if defined(_WIN32)
    return _isatty(descriptor) != 0;
#else
    return isatty(descriptor) != 0;
#endif
}

// True when both paths name the same existing file, however they are spelled.
static bool SameFile(const std::string& a, const std::string& b) {
    struct stat first = {};
    struct stat second = {};
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
#if defined(_WIN32)
    char fullA[4096];
    char fullB[4096];
    if (!_fullpath(fullA, a.c_str(), sizeof fullA) || !_fullpath(fullB, b.c_str(), sizeof fullB)) return false;
    return _stricmp(fullA, fullB) == 0;
#else
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

// Where the sound goes: a WAV through a 64 KiB buffer (a file or standard
// output), or a libsndfile encoder.
struct Sink {
    std::string target;     // the name the user sees ("-": standard output)
    std::string temporary;  // the file written, renamed to target at the end
    OutputFormat format;
    FILE* file;
    bool toStdout;
#if WOBIX_XM_SNDFILE
    SNDFILE* encoder;
#endif
    std::vector<uint8_t> buffer;
    uint64_t dataBytes;
    bool failed;
    std::string problem;
};

static bool SinkFail(Sink* sink, const std::string& problem) {
    if (!sink->failed) sink->problem = problem;
    sink->failed = true;
    return false;
}

static bool SinkFlush(Sink* sink) {
    if (sink->failed || sink->buffer.empty() || !sink->file) return !sink->failed;
    if (std::fwrite(sink->buffer.data(), 1, sink->buffer.size(), sink->file) != sink->buffer.size())
        return SinkFail(sink, std::strerror(errno));
    sink->buffer.clear();
    return true;
}

static bool SinkOpen(Sink* sink, int32_t rate, uint32_t knownDataBytes) {
    sink->buffer.reserve(kWriteBufferBytes);
    if (sink->toStdout) {
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        sink->file = stdout;
    } else {
        const std::string folder = sink->target.substr(0, sink->target.size() - BaseName(sink->target).size());
        sink->temporary = folder + "." + BaseName(sink->target) + ".partial";
#if WOBIX_XM_SNDFILE
        if (sink->format != kFormatWav) {
            SF_INFO info = {};
            info.samplerate = rate;
            info.channels = 2;
            info.format =
                sink->format == kFormatFlac ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
            sink->encoder = sndfile.open(sink->temporary.c_str(), SFM_WRITE, &info);
            if (!sink->encoder) return SinkFail(sink, sndfile.strerror(nullptr));
            return true;
        }
#endif
        sink->file = std::fopen(sink->temporary.c_str(), "wb");
        if (!sink->file) return SinkFail(sink, std::strerror(errno));
    }
    uint8_t header[kWavHeaderBytes];
    WavHeader(header, rate, knownDataBytes);
    sink->buffer.insert(sink->buffer.end(), header, header + sizeof header);
    return true;
}

static bool SinkWrite(Sink* sink, const int16_t* frames, int64_t frameCount) {
    if (sink->failed) return false;
#if WOBIX_XM_SNDFILE
    if (sink->encoder) {
        if (sndfile.writefShort(sink->encoder, frames, frameCount) != frameCount)
            return SinkFail(sink, sndfile.strerror(sink->encoder));
        sink->dataBytes += uint64_t(frameCount) * 4;
        return true;
    }
#endif
    // Written out before it would outgrow the buffer: the buffer is never
    // reallocated (and its 64 KiB never moved).
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(frames);
    const size_t size = size_t(frameCount) * 4;
    if (sink->buffer.size() + size > kWriteBufferBytes && !SinkFlush(sink)) return false;
    sink->buffer.insert(sink->buffer.end(), bytes, bytes + size);
    sink->dataBytes += uint64_t(size);
    return true;
}

// Finishes the file (the WAV header's sizes, the encoder's end) and renames
// it into place; on any failure removes what was written.
static bool SinkClose(Sink* sink, int32_t rate) {
#if WOBIX_XM_SNDFILE
    if (sink->encoder) {
        if (sndfile.close(sink->encoder) != 0) SinkFail(sink, "the encoder could not finish the file");
        sink->encoder = nullptr;
    }
#endif
    if (sink->file) {
        SinkFlush(sink);
        if (!sink->toStdout && !sink->failed) {
            uint8_t header[kWavHeaderBytes];
            WavHeader(header, rate, uint32_t(sink->dataBytes));
            if (std::fseek(sink->file, 0, SEEK_SET) != 0 ||
                std::fwrite(header, 1, sizeof header, sink->file) != sizeof header)
                SinkFail(sink, std::strerror(errno));
        }
        if (sink->toStdout) {
            if (std::fflush(stdout) != 0) SinkFail(sink, std::strerror(errno));
        } else if (std::fclose(sink->file) != 0) {
            SinkFail(sink, std::strerror(errno));
        }
        sink->file = nullptr;
    }
    if (sink->toStdout) return !sink->failed;
    if (!sink->failed) {
#if defined(_WIN32)
        std::remove(sink->target.c_str());  // rename does not replace a file there
#endif
        if (std::rename(sink->temporary.c_str(), sink->target.c_str()) != 0) SinkFail(sink, std::strerror(errno));
    }
    if (sink->failed) std::remove(sink->temporary.c_str());
    return !sink->failed;
}

static void ShowProgress(bool show, int64_t written, int64_t total, int32_t rate, int* lastShown) {
    if (!show) return;
    if (total > 0) {
        int percent = int(written * 100 / total);
        if (percent == *lastShown) return;
        *lastShown = percent;
        char bar[41];
        int filled = percent * 40 / 100;
        for (int i = 0; i < 40; i++) bar[i] = i < filled ? '#' : '.';
        bar[40] = '\0';
        std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
    } else {
        int tenths = int(written * 10 / rate);
        if (tenths == *lastShown) return;
        *lastShown = tenths;
        std::fprintf(stderr, "\rrendered %d.%d s", tenths / 10, tenths % 10);
    }
}

// RenderSong's output: the sink, the progress display and the interruption.
struct RenderOutput {
    Sink* sink;
    bool showProgress;
    int32_t rate;
    int lastShown;
};

static bool WriteToSink(void* context, const int16_t* frames, int64_t frameCount) {
    Sink* sink = static_cast<RenderOutput*>(context)->sink;
    SinkWrite(sink, frames, frameCount);
    if (sink->dataBytes > kMaxDataBytes) SinkFail(sink, "longer than a WAV file holds (use --seconds)");
    return !sink->failed;
}

static bool ShowRenderProgress(void* context, int64_t played, int64_t total) {
    RenderOutput* output = static_cast<RenderOutput*>(context);
    if (interrupted) return SinkFail(output->sink, "interrupted");
    ShowProgress(output->showProgress, played, total, output->rate, &output->lastShown);
    return true;
}

// Renders one module to target; the process exit code for it.
static int RenderOne(const std::string& input, const std::string& target, const PlayerOptions& options,
                     const SoundSettings& settings) {
    const bool toStdout = target == "-";
    const OutputFormat format = toStdout ? kFormatWav : FormatForPath(target);
    if (!toStdout) {
        struct stat existing = {};
        if (!options.force && stat(target.c_str(), &existing) == 0) {
            std::fprintf(stderr, "wobix-xm: %s exists; use --force to replace it\n", target.c_str());
            return 1;
        }
    }
    std::string error;
    std::string warning;
    Song* song = LoadModuleFile(input, &error, &warning);
    if (!song) {
        std::fprintf(stderr, "wobix-xm: %s\n", error.c_str());
        return 1;
    }
    if (!warning.empty()) std::fprintf(stderr, "wobix-xm: warning: %s\n", warning.c_str());
    if (settings.startOrder >= song->songLength) {
        std::fprintf(stderr, "wobix-xm: --start %d is beyond %s: its order positions are 0 to %d\n",
                     settings.startOrder, input.c_str(), song->songLength - 1);
        ReleaseLoadedSong(DefaultPlayer(), song);
        return 1;
    }
    const int32_t rate = options.rate;
    const int64_t seekFrames = std::llround(options.seek * double(rate));
    const int64_t fixedFrames = options.seconds > 0.0 ? std::llround(options.seconds * double(rate)) : 0;

    // Standard output cannot be rewound to fix the header: the length is found
    // first by running the song's ticks alone.
    SetMutedChannels(settings.mutedChannels);
    SetOutputGain(settings.gain);
    SetStereoWidth(settings.width);
    const int64_t longest = int64_t(kLongestSongSeconds * double(rate));
    const SongStart start = {settings.startOrder, settings.startRow, 0};
    const int64_t knownEnd =
        toStdout && fixedFrames == 0 ? FindSongEnd(song, rate, longest, options.repeat, start, nullptr) : -1;
    if ((toStdout && fixedFrames == 0 && knownEnd < 0) ||
        !StartPull(DefaultPlayer(), song, rate, longest, options.repeat, start, SongSpan{seekFrames, fixedFrames, 0})) {
        ReleaseLoadedSong(DefaultPlayer(), song);
        std::fprintf(stderr, "wobix-xm: cannot start playback (out of memory)\n");
        return 1;
    }
    const int64_t knownFrames = fixedFrames > 0 ? fixedFrames : knownEnd >= 0 ? knownEnd - seekFrames : -1;
    if (knownFrames == 0 || (knownEnd >= 0 && knownFrames < 0)) {
        ReleaseLoadedSong(DefaultPlayer(), song);
        std::fprintf(stderr, "wobix-xm: --seek %g is past the end of %s (%s)\n", options.seek, input.c_str(),
                     FormatTime(double(knownEnd) / rate).c_str());
        return 1;
    }

    Sink sink = {};
    sink.target = target;
    sink.format = format;
    sink.toStdout = toStdout;
    SinkOpen(&sink, rate, knownFrames > 0 ? uint32_t(uint64_t(knownFrames) * 4) : 0);

    RenderOutput output = {&sink, IsTerminal(2), rate, -1};
    const int64_t played =
        sink.failed ? 0 : RenderSong(DefaultPlayer(), SongOutput{&output, WriteToSink, ShowRenderProgress});
    if (output.showProgress) std::fputs("\n", stderr);
    if (!sink.failed && sink.dataBytes == 0)
        SinkFail(&sink, "--seek is past the end of the song (" + FormatTime(double(played) / rate) + ")");
    const bool gaveUp = fixedFrames == 0 && SongEndGaveUp();
    ReleaseLoadedSong(DefaultPlayer(), song);
    if (!SinkClose(&sink, rate)) {
        std::fprintf(stderr, "wobix-xm: cannot write %s: %s\n", toStdout ? "standard output" : target.c_str(),
                     sink.problem.c_str());
        return 1;
    }
    if (gaveUp)
        std::fprintf(stderr, "wobix-xm: no end found in %s; rendered the first %.0f minutes\n", input.c_str(),
                     kLongestSongSeconds / 60);
    std::fprintf(stderr, "wobix-xm: %s -> %s: %s at %d Hz\n", input.c_str(),
                 toStdout ? "standard output" : target.c_str(), FormatTime(double(sink.dataBytes / 4) / rate).c_str(),
                 rate);
    return 0;
}

// Public functions -----------------------------------------------------------

int RunRender(const PlayerOptions& options) {
    SoundSettings settings = {};
    std::string error;
    if (!ResolveSoundSettings(options, &settings, &error)) {
        std::fprintf(stderr, "wobix-xm render: %s\n", error.c_str());
        return 2;
    }
    const int64_t fixedFrames = options.seconds > 0.0 ? std::llround(options.seconds * double(options.rate)) : 0;
    if (options.seconds > 0.0 && (fixedFrames < 1 || uint64_t(fixedFrames) * 4 > kMaxDataBytes)) {
        std::fputs("wobix-xm render: --seconds gives no frames or more than a WAV file holds\n", stderr);
        return 2;
    }
    const bool several = options.files.size() > 1;
    std::vector<std::string> targets;
    std::error_code folderError;
    const bool outputIsFolder = !options.output.empty() && options.output != "-" &&
                                (several || std::filesystem::is_directory(options.output, folderError));
    if (several && options.output == "-") {
        std::fputs("wobix-xm render: several files cannot share standard output (-o FOLDER)\n", stderr);
        return 2;
    }
    if (outputIsFolder) {
        std::filesystem::create_directories(options.output, folderError);
        if (folderError || !std::filesystem::is_directory(options.output, folderError)) {
            std::fprintf(stderr, "wobix-xm: cannot make the folder %s: %s\n", options.output.c_str(),
                         folderError ? folderError.message().c_str() : "a file has that name");
            return 1;
        }
    }
    for (const std::string& input : options.files) {
        std::string target = options.output;
        if (options.output.empty()) target = ReplaceExtension(input, ".wav");
        if (outputIsFolder) {
            const std::string folder = options.output.back() == '/' ? options.output : options.output + "/";
            target = folder + ReplaceExtension(BaseName(input), ".wav");
        }
        for (const std::string& module : options.files) {
            if (target != "-" && SameFile(module, target)) {
                std::fprintf(stderr, "wobix-xm render: %s is the module %s; choose another output\n", target.c_str(),
                             module.c_str());
                return 2;
            }
        }
        const OutputFormat format = target == "-" ? kFormatWav : FormatForPath(target);
        if (format == kFormatUnknown) {
            std::fprintf(stderr, "wobix-xm render: %s: the output must end in .wav, .flac or .ogg\n", target.c_str());
            return 2;
        }
#if WOBIX_XM_SNDFILE
        if (format != kFormatWav && !FindSndfile()) {
            std::fprintf(stderr,
                         "wobix-xm render: %s: FLAC and OGG need the library %s, which cannot be loaded; "
                         "WAV works without it\n",
                         target.c_str(), kSndfileLibrary);
            return 1;
        }
#else
        if (format != kFormatWav) {
            std::fprintf(stderr, "wobix-xm render: %s: this build writes WAV only\n", target.c_str());
            return 2;
        }
#endif
        targets.push_back(target);
    }
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#if defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);  // a file size limit is a failed write, not the end of the process
#endif
    int result = 0;
    for (size_t i = 0; i < options.files.size() && !interrupted; i++) {
        const int code = RenderOne(options.files[i], targets[i], options, settings);
        if (code > result) result = code;
    }
    return result;
}
