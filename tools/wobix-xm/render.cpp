// wobix-xm render FILE.xm -o OUT.wav [--rate HZ] [--seconds S]: the demo's
// sound, bit for bit, into a 16-bit stereo WAV file. The Song plays through
// the offline device: StartPlayback fills the ring as in the demo, then the
// ring is taken block by block in the order the demo's device plays it, each
// block refilled by MixBlock right after it was taken, as the mixing thread
// does. By default the render stops at the song's natural end (see
// song_end.h); with --seconds it runs exactly that long, the song looping on.
#include <unistd.h>  // isatty: the progress bar only on a terminal

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mixer/mixer.h"
#include "music/music.h"  // FreeSong
#include "tools/wobix-xm/commands.h"
#include "tools/wobix-xm/song_end.h"

// Constants ------------------------------------------------------------------

static const char kRenderUsage[] = "usage: wobix-xm render FILE.xm -o OUT.wav [--rate HZ] [--seconds S]\n";
static const int32_t kDefaultRate = 44100;
static const int32_t kMaxRate = 384000;
static const double kLongestSongSeconds = 3600.0;        // a song with no end found stops here
static const uint64_t kMaxDataBytes = 0xFFFFFFFFu - 36;  // what a WAV header can describe

// Helpers --------------------------------------------------------------------

static int RenderUsageError(const char* message) {
    std::fprintf(stderr, "wobix-xm render: %s\n%s", message, kRenderUsage);
    return 2;
}

static void PutLittle(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) at[i] = uint8_t(value >> (8 * i));
}

// The 44-byte header of a 16-bit stereo PCM WAV file with dataBytes of sound.
static void WavHeader(uint8_t header[44], int32_t rate, uint32_t dataBytes) {
    std::memcpy(header, "RIFF", 4);
    PutLittle(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLittle(header + 16, 16, 4);
    PutLittle(header + 20, 1, 2);  // PCM
    PutLittle(header + 22, 2, 2);  // stereo
    PutLittle(header + 24, uint32_t(rate), 4);
    PutLittle(header + 28, uint32_t(rate) * 4, 4);
    PutLittle(header + 32, 4, 2);
    PutLittle(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutLittle(header + 40, dataBytes, 4);
}

static bool ParseWhole(const char* text, long long low, long long high, long long* value) {
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

static bool ParseSeconds(const char* text, double* seconds) {
    char* end = nullptr;
    errno = 0;
    double parsed = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(parsed) || parsed <= 0.0) return false;
    *seconds = parsed;
    return true;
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

// Public functions -----------------------------------------------------------

int RunRender(int argc, char** argv) {
    const char* input = nullptr;
    const char* output = nullptr;
    long long rate = kDefaultRate;
    double seconds = 0.0;  // 0: the natural length
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argument, "-o") == 0 || std::strcmp(argument, "--output") == 0) {
            if (!hasValue) return RenderUsageError("-o needs a file name");
            output = argv[++i];
        } else if (std::strcmp(argument, "--rate") == 0) {
            if (!hasValue || !ParseWhole(argv[++i], kMinOutputRate, kMaxRate, &rate))
                return RenderUsageError("--rate needs a whole number of Hz from 345 to 384000");
        } else if (std::strcmp(argument, "--seconds") == 0) {
            if (!hasValue || !ParseSeconds(argv[++i], &seconds))
                return RenderUsageError("--seconds needs a number of seconds above 0");
        } else if (argument[0] == '-' && argument[1] != '\0') {
            return RenderUsageError((std::string("unknown option ") + argument).c_str());
        } else if (!input) {
            input = argument;
        } else {
            return RenderUsageError("only one module file");
        }
    }
    if (!input) return RenderUsageError("no module file");
    if (!output) return RenderUsageError("no output file (-o OUT.wav)");
    int64_t fixedFrames = seconds > 0.0 ? int64_t(std::llround(seconds * double(rate))) : 0;
    if (seconds > 0.0 && (fixedFrames < 1 || uint64_t(fixedFrames) * 4 > kMaxDataBytes))
        return RenderUsageError("--seconds gives no frames or more than a WAV file holds");

    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadModuleFile(input, &bytes, &error)) {
        std::fprintf(stderr, "wobix-xm: %s\n", error.c_str());
        return 1;
    }
    Song* song = LoadModuleBytes(input, bytes, &error);
    if (!song) {
        std::fprintf(stderr, "wobix-xm: %s\n", error.c_str());
        return 1;
    }
    UseAudioDevice(OfflineAudioDevice());
    if (!OpenOutput(int32_t(rate))) {
        std::fprintf(stderr, "wobix-xm: cannot open the offline output at %lld Hz\n", rate);
        FreeSong(song);
        return 1;
    }
    WatchSongEnd(song, int64_t(kLongestSongSeconds * double(rate)));
    if (!StartPlayback(song)) {
        std::fprintf(stderr, "wobix-xm: cannot start playback (out of memory)\n");
        FreeSong(song);
        return 1;
    }

    FILE* file = std::fopen(output, "wb");
    if (!file) {
        std::fprintf(stderr, "wobix-xm: cannot write %s: %s\n", output, std::strerror(errno));
        FreeSong(song);
        return 1;
    }
    uint8_t header[44];
    WavHeader(header, int32_t(rate), 0);
    bool failed = std::fwrite(header, 1, sizeof header, file) != sizeof header;

    const bool showProgress = isatty(2) != 0;
    int lastShown = -1;
    const int32_t blockFrames = BlockFrames();
    int64_t written = 0;
    for (;;) {
        int64_t total = fixedFrames > 0 ? fixedFrames : SongEndFrame();
        if (total >= 0 && written >= total) break;
        int64_t frames = blockFrames;
        if (total >= 0 && total - written < frames) frames = total - written;
        const int16_t* block = RingBuffer() + size_t(WriteBlock()) * size_t(blockFrames) * 2;
        if (std::fwrite(block, 4, size_t(frames), file) != size_t(frames)) {
            failed = true;
            break;
        }
        written += frames;
        MixBlock();  // refills the block just taken, as the mixing thread does
        ShowProgress(showProgress, written, total, int32_t(rate), &lastShown);
    }
    if (showProgress) std::fputs("\n", stderr);
    if (!failed) {
        WavHeader(header, int32_t(rate), uint32_t(written * 4));
        failed = std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, file) != sizeof header;
    }
    int writeError = errno;
    failed = (std::fclose(file) != 0) || failed;
    FreeSong(song);
    if (failed) {
        std::fprintf(stderr, "wobix-xm: cannot write %s: %s\n", output, std::strerror(writeError));
        return 1;
    }
    if (fixedFrames == 0 && SongEndGaveUp())
        std::fprintf(stderr, "wobix-xm: no end found; rendered the first %.0f minutes\n", kLongestSongSeconds / 60);
    return 0;
}
