// wobix-xm play FILE... [--loop]: plays modules one after another on the
// audio device exactly as the demo does (StartPlayback, the mixing thread,
// the device looping the ring), with a status line (title, elapsed and total
// time, order and row, a level per channel) and keys: space pause, left and
// right 10 s, up and down the order position, n and p the file, + and - the
// gain, q and Ctrl-C quit. Pausing, seeking and jumping restart playback at
// the new place (the ticks before it run unheard, see songrender.h); the gain
// changes the blocks mixed from then on. The terminal is left as it was found.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>  // memmove of the keys not yet handled
#include <string>
#include <thread>  // sleeping between updates without a terminal

#include "engine/engine.h"  // EngineTick, SetMutedChannels
#include "mixer/mixer.h"
#include "songrender/songrender.h"  // FindSongEnd, the watcher, RowAtFrame
#include "tools/wobix-xm/commands.h"

#if WOBIX_XM_AUDIO
#include <poll.h>       // waiting for a key with a timeout
#include <sys/ioctl.h>  // the terminal's width
#include <termios.h>    // raw keys while playing
#include <unistd.h>

#include "music/platform_device.h"  // the platform's audio device as the mixer sees it
#endif

// Constants ------------------------------------------------------------------

static const double kSeekSeconds = 10.0;
static const double kGainStepDb = 1.0;

#if WOBIX_XM_AUDIO
// State ----------------------------------------------------------------------

static volatile std::sig_atomic_t interrupted = 0;

// The platform's audio device. No priority change: the tool has no window to
// compete with, and the ring holds two seconds (raising it would pull in the
// window side of the platform).
static const AudioDevice platformAudioDevice = {
    platform_device::Open,  platform_device::Play,  platform_device::Position, platform_device::Reset,
    platform_device::Close, nullptr,                platform_device::Commit,   nullptr,
};

// The terminal in raw mode (no echo, keys at once) while playing.
static struct {
    bool raw;
    termios saved;
} terminal;

// Helpers --------------------------------------------------------------------

static void OnSignal(int) {
    interrupted = 1;
}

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

// Waits up to milliseconds for a key and decodes it; keys that arrive
// together are handed out one per call.
static PlayKey WaitForKey(int milliseconds) {
    static unsigned char pending[64];
    static int32_t pendingCount = 0;
    if (pendingCount == 0) {
        if (!terminal.raw) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            return kKeyNone;
        }
        pollfd input = {0, POLLIN, 0};
        if (poll(&input, 1, milliseconds) <= 0) return kKeyNone;
        const ssize_t got = read(0, pending, sizeof pending);
        if (got <= 0) return kKeyNone;
        pendingCount = int32_t(got);
    }
    int32_t used = 0;
    const PlayKey key = DecodeKey(pending, pendingCount, &used);
    std::memmove(pending, pending + used, size_t(pendingCount - used));
    pendingCount -= used;
    return key;
}

static int32_t TerminalWidth() {
    winsize size = {};
    if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

enum PlayEnd { kEnded, kNext, kPrevious, kQuit };

// The song's natural end in frames at rate (for the status line), found with
// the offline device before the audio device starts.
static int64_t TotalFrames(Song* song, const PlayerOptions& options, const SongStart& start) {
    bool gaveUp = false;
    const int64_t end = FindSongEnd(song, options.rate, int64_t(kLongestSongSeconds * options.rate), options.repeat,
                                    SongStart{start.order, start.row, 0}, &gaveUp);
    UseAudioDevice(&platformAudioDevice);
    return gaveUp ? -1 : end;
}

// Starts the song on the audio device at start; false when it cannot play.
static bool Begin(Song* song, const PlayerOptions& options, const SongStart& start) {
    StopPlayback(song);
    UseEngine(song, DefaultEngine());
    if (!OpenOutput(DefaultMixer(), options.rate)) return false;
    const int64_t longest = options.loop ? INT64_MAX / 2 : int64_t(kLongestSongSeconds * options.rate);
    WatchSongEnd(song, EngineTick, longest, options.loop ? INT32_MAX : options.repeat, start);
    return StartPlayback(song);
}

// Plays one song until it ends or a key moves on.
static PlayEnd PlayOne(Song* song, const std::string& path, const PlayerOptions& options, const SoundSettings& settings,
                       double* gainDb) {
    const int32_t rate = options.rate;
    SongStart start = {settings.startOrder, settings.startRow, std::llround(options.seek * rate)};
    const int64_t total = TotalFrames(song, options, start);
    if (!Begin(song, options, start)) {
        std::fprintf(stderr, "wobix-xm: cannot start playback of %s\n", path.c_str());
        return kNext;
    }
    const bool showLine = isatty(1) != 0;
    const std::string title = song->name[0] ? std::string(song->name) : BaseName(path);
    bool paused = false;
    int64_t pausedAt = 0;
    for (;;) {
        const int64_t heard = paused ? pausedAt : StartFrame() + int64_t(AudioPosition() / 4);
        const int64_t end = SongEndFrame();
        if (!paused && !options.loop && end >= 0 && heard >= end) return kEnded;
        if (interrupted) return kQuit;
        if (showLine) {
            const RowView row = RowAtFrame(heard);
            const StatusView view = {title,
                                     double(heard) / rate,
                                     total >= 0 ? double(total) / rate : -1.0,
                                     row.order,
                                     row.row,
                                     song->channelCount,
                                     row.levels,
                                     settings.mutedChannels,
                                     paused,
                                     *gainDb};
            std::printf("\r%s\033[K", StatusLine(view, TerminalWidth() - 1).c_str());
            std::fflush(stdout);
        }
        const PlayKey key = WaitForKey(50);
        SongStart next = start;
        bool restart = false;
        switch (key) {
            case kKeyQuit:
                return kQuit;
            case kKeyNextFile:
                return kNext;
            case kKeyPreviousFile:
                return kPrevious;
            case kKeyPause:
                if (paused) {
                    next.frame = pausedAt;
                    restart = true;
                } else {
                    pausedAt = heard;
                    StopPlayback(song);
                }
                paused = !paused;
                break;
            case kKeyBack:
            case kKeyForward: {
                const int64_t step = std::llround(kSeekSeconds * rate) * (key == kKeyBack ? -1 : 1);
                next.frame = std::max<int64_t>(0, heard + step);
                restart = true;
                paused = false;
                break;
            }
            case kKeyPreviousOrder:
            case kKeyNextOrder: {
                const RowView row = RowAtFrame(heard);
                const int32_t order = std::max(0, row.order) + (key == kKeyNextOrder ? 1 : -1);
                if (order >= 0 && order < song->songLength) {
                    next = SongStart{order, 0, 0};
                    restart = true;
                    paused = false;
                }
                break;
            }
            case kKeyGainUp:
            case kKeyGainDown:
                *gainDb = std::clamp(*gainDb + (key == kKeyGainUp ? kGainStepDb : -kGainStepDb), -60.0, 40.0);
                SetOutputGain(float(std::pow(10.0, *gainDb / 20.0)));
                break;
            case kKeyNone:
                break;
        }
        if (restart) {
            start = next;
            if (!Begin(song, options, start)) return kQuit;
        }
    }
}
#endif

// Public functions -----------------------------------------------------------

int RunPlay(const PlayerOptions& options) {
    SoundSettings settings = {};
    std::string error;
    if (!ResolveSoundSettings(options, &settings, &error)) {
        std::fprintf(stderr, "wobix-xm play: %s\n", error.c_str());
        return 2;
    }
#if WOBIX_XM_AUDIO
    SetMutedChannels(settings.mutedChannels);
    SetStereoWidth(settings.width);
    double gainDb = options.gainDb;
    SetOutputGain(settings.gain);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    int result = 0;
    bool deviceChecked = false;
    bool raw = false;
    const int32_t count = int32_t(options.files.size());
    for (int32_t index = 0; index >= 0 && index < count && !interrupted;) {
        const std::string& path = options.files[size_t(index)];
        std::string warning;
        Song* song = LoadModuleFile(path, &error, &warning);
        if (!song) {
            std::fprintf(stderr, "wobix-xm: %s\n", error.c_str());
            result = 1;
            index++;
            continue;
        }
        if (!warning.empty()) std::fprintf(stderr, "wobix-xm: warning: %s\n", warning.c_str());
        if (!deviceChecked) {
            UseAudioDevice(&platformAudioDevice);
            if (!OpenOutput(DefaultMixer(), options.rate)) {
                ReleaseLoadedSong(DefaultPlayer(), song);
                std::fprintf(stderr,
                             "wobix-xm: no audio device found (tried 16-bit stereo at %d Hz); "
                             "wobix-xm render FILE -o OUT.wav writes the sound to a file instead\n",
                             options.rate);
                return 1;
            }
            deviceChecked = true;
        }
        if (!raw) {
            RawTerminal();
            raw = true;
        }
        const PlayEnd end = PlayOne(song, path, options, settings, &gainDb);
        ReleaseLoadedSong(DefaultPlayer(), song);  // stops the mixing thread and the device
        if (isatty(1)) std::printf("\n");
        if (end == kQuit) break;
        if (end == kPrevious) {
            index = std::max(0, index - 1);
        } else {
            index++;
            if (index == count && options.loop && end == kNext) index = 0;
        }
    }
    RestoreTerminal();
    CloseOutput();
    return result;
#else
    // The files are still checked, so a bad one is named as it would be with sound.
    bool anyLoaded = false;
    for (const std::string& path : options.files) {
        std::string warning;
        Song* song = LoadModuleFile(path, &error, &warning);
        if (!song) {
            std::fprintf(stderr, "wobix-xm: %s\n", error.c_str());
            continue;
        }
        anyLoaded = true;
        ReleaseLoadedSong(DefaultPlayer(), song);
    }
    if (anyLoaded)
        std::fprintf(stderr, "wobix-xm: play needs an audio back end, and this build has none; use wobix-xm render\n");
    return 1;
#endif
}
