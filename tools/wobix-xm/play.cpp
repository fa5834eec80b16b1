// wobix-xm play FILE.xm [--loop] [--rate HZ]: plays a module on the audio
// device exactly as the demo does (StartPlayback, the mixing thread, the
// device looping the ring), with the order, row and elapsed time of what is
// heard on one terminal line. It stops at the song's natural end (or loops on
// with --loop), on q, or on Ctrl-C, and leaves the terminal as it found it.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>  // sleeping between updates without a terminal
#include <vector>

#include "mixer/mixer.h"
#include "music/music.h"  // FreeSong
#include "tools/wobix-xm/commands.h"
#include "tools/wobix-xm/song_end.h"

#if WOBIX_XM_AUDIO
#include <poll.h>     // waiting for a key with a timeout
#include <termios.h>  // raw keys while playing
#include <unistd.h>

#include "platform/platform.h"  // the audio device
#endif

// Constants ------------------------------------------------------------------

static const char kPlayUsage[] = "usage: wobix-xm play FILE.xm [--loop] [--rate HZ]\n";
static const int32_t kDemoRate = 22050;

// Helpers --------------------------------------------------------------------

static int PlayUsageError(const char* message) {
    std::fprintf(stderr, "wobix-xm play: %s\n%s", message, kPlayUsage);
    return 2;
}

#if WOBIX_XM_AUDIO
static volatile std::sig_atomic_t interrupted = 0;
static void OnSignal(int) {
    interrupted = 1;
}

// No priority change: the tool has no window to compete with, and the ring
// holds two seconds (raising it would pull in the window side of the platform).
static const AudioDevice platformAudioDevice = {
    AudioOpen, AudioPlayLoop, AudioPosition, AudioReset, AudioClose, nullptr, AudioCommit,
};

// The terminal in raw mode (no echo, keys at once) while playing.
static struct {
    bool raw;
    termios saved;
} terminal;

static void RawTerminal() {
    if (!isatty(0) || tcgetattr(0, &terminal.saved) != 0) return;
    termios raw = terminal.saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    terminal.raw = tcsetattr(0, TCSANOW, &raw) == 0;
}

static void RestoreTerminal() {
    if (terminal.raw) tcsetattr(0, TCSANOW, &terminal.saved);
    terminal.raw = false;
}

// Waits up to milliseconds for a key; true when q was pressed.
static bool QuitKey(int milliseconds) {
    if (!terminal.raw) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return false;
    }
    pollfd input = {0, POLLIN, 0};
    if (poll(&input, 1, milliseconds) <= 0) return false;
    char key = 0;
    return read(0, &key, 1) == 1 && (key == 'q' || key == 'Q');
}
#endif

// Public functions -----------------------------------------------------------

int RunPlay(int argc, char** argv) {
    const char* input = nullptr;
    bool loop = false;
    long rate = kDemoRate;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--loop") == 0) {
            loop = true;
        } else if (std::strcmp(argv[i], "--rate") == 0) {
            char* end = nullptr;
            if (i + 1 >= argc) return PlayUsageError("--rate needs a whole number of Hz");
            rate = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || rate < kMinOutputRate || rate > 384000)
                return PlayUsageError("--rate needs a whole number of Hz from 345 to 384000");
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return PlayUsageError((std::string("unknown option ") + argv[i]).c_str());
        } else if (!input) {
            input = argv[i];
        } else {
            return PlayUsageError("only one module file");
        }
    }
    if (!input) return PlayUsageError("no module file");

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
#if WOBIX_XM_AUDIO
    UseAudioDevice(&platformAudioDevice);
    if (!OpenOutput(int32_t(rate))) {
        std::fprintf(stderr, "wobix-xm: no audio device plays 16-bit stereo at %ld Hz\n", rate);
        FreeSong(song);
        return 1;
    }
    WatchSongEnd(song, int64_t(3600) * rate);
    if (!StartPlayback(song)) {
        std::fprintf(stderr, "wobix-xm: cannot start playback (out of memory)\n");
        FreeSong(song);
        CloseOutput();
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    RawTerminal();
    const bool showLine = isatty(1) != 0;
    for (;;) {
        int64_t heard = int64_t(AudioPosition() / 4);
        int64_t end = SongEndFrame();
        if (!loop && end >= 0 && heard >= end) break;
        if (interrupted) break;
        if (showLine) {
            int32_t order = 0;
            int32_t row = 0;
            RowAtFrame(heard, &order, &row);
            int64_t tenths = heard * 10 / rate;
            std::printf("\rorder %3d  row %3d  %02lld:%02lld.%lld ", order, row, (long long)(tenths / 600),
                        (long long)(tenths / 10 % 60), (long long)(tenths % 10));
            std::fflush(stdout);
        }
        if (QuitKey(50)) break;
    }
    RestoreTerminal();
    if (showLine) std::printf("\n");
    FreeSong(song);  // stops the mixing thread and the device
    CloseOutput();
    return 0;
#else
    (void)loop;
    FreeSong(song);
    std::fprintf(stderr, "wobix-xm: play needs an audio back end, and this build has none\n");
    return 1;
#endif
}
