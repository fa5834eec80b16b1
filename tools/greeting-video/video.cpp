// The greeting as an MP4 video: see video.h.
#include "tools/greeting-video/video.h"

#include <fcntl.h>     // open, F_SETPIPE_SZ
#include <signal.h>    // Ctrl-C removes the temporary files; a closed pipe is an error, not a signal
#include <spawn.h>     // ffmpeg is started with an argument vector, never a shell
#include <sys/stat.h>  // the output's kind and size
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>  // the progress bar's time left
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mixer/mixer.h"
#include "module/song.h"
#include "music/music.h"                 // LoadSong, FreeSong
#include "platform/gl.h"                 // glFinish
#include "platform/headless/headless.h"  // the scene clock the frames are drawn at
#include "scene/scene.h"
#include "stream/stream.h"
#include "tools/frame-renderer/offscreen_scene.h"
#include "tools/wobix-xm/song_end.h"
#include "tools/wobix-xm/wav_header.h"

// Turns the greeting's tune and scene into one MP4. MakeVideo renders the sound to a temporary WAV
// first, because its length decides how many pictures are drawn. It then starts ffmpeg, which
// reads that WAV itself while EncodeFrames pushes raw pictures through a pipe. The MP4 grows under
// a temporary name beside the output and is renamed only when everything has succeeded, so a
// failed run leaves an existing output alone. The signal handler only sets a flag, which the loops
// poll, and cleanup happens in MakeVideo. RunVideo wraps this with messages and an exit code.
extern char** environ;

// Constants ------------------------------------------------------------------
static const char kTuneFile[] = "102.xm";
static const char kTitleFile[] = "140.txt";  // the window title, UTF-8, at most 200 bytes
static const char kDefaultTitle[] = "Happy Birthday 2 Zelmor and Gulve!";
static const size_t kLongestTitle = 200;
static const char kEncoder[] = "ffmpeg";
static const char kVideoPreset[] = "veryfast";
static const char kVideoQuality[] = "23";  // x264 constant rate factor
static const char kSoundBitrate[] = "160k";
// Asks for 1 MiB of pipe buffer, so that the drawing loop and ffmpeg wait for each other less
// often.
static const int kPipeBytes = 1 << 20;
static const int kBarWidth = 30;

// State ----------------------------------------------------------------------
// Set by the signal handler while a video is made; read by the frame loop.
static volatile sig_atomic_t interrupted = 0;

// Shared by the steps of one video, so only one can be made at a time in a process.
static struct {
    std::vector<uint8_t> tune;                              // the module's bytes while the Song lives
    uint8_t frame[kOffscreenWidth * kOffscreenHeight * 3];  // RGB, top row first
} state;

// Helpers --------------------------------------------------------------------
static void OnInterrupt(int) {
    // Setting a sig_atomic_t is all a handler may portably do here; freeing memory or removing
    // files must wait for normal code.
    interrupted = 1;
}

static std::string Reason(int error) {
    return std::strerror(error);
}

// Reads a whole file into bytes. The result is taken from error being empty, so the caller must
// pass in an empty string; a message left from earlier would turn a good read into a failure.
static bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    bytes->clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read " + path + ": " + Reason(errno);
        return false;
    }
    uint8_t chunk[65536];
    size_t got;
    // The size test ends the loop soon after the limit is passed, so an endless or huge file
    // cannot fill the memory. The limit exists because MemoryAttach is given the size as an
    // int32_t.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes->size() <= size_t(INT32_MAX))
        bytes->insert(bytes->end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    const int readError = errno;
    std::fclose(file);
    if (failed) *error = "cannot read " + path + ": " + Reason(readError);
    if (!failed && bytes->size() > size_t(INT32_MAX)) *error = "cannot read " + path + ": larger than 2 GiB";
    return error->empty();
}

// A pipe may take only part of a picture per call, so this loops until all bytes are handed over.
static bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        // A signal can break off a blocked write with EINTR. The write is repeated, except after
        // Ctrl-C or a termination request, when returning false lets the frame loop stop.
        if (written < 0 && errno == EINTR && !interrupted) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// The folder part of a path ("." when it has none) and the name part.
static std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // A slash in first place means the root: "/a.mp4" gives "/", where substr would give an empty
    // string. "out/a.mp4" gives "out".
    return slash == 0 ? "/" : path.substr(0, slash);
}
static std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Claims a new temporary file beside the output; false with a message.
static bool ClaimTemporary(const std::string& path, std::string* error) {
    // O_EXCL makes this fail when the name is already taken, so a file belonging to someone else
    // is neither overwritten nor later removed as ours.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = "cannot write into " + FolderOf(path) + ": " + Reason(errno);
        return false;
    }
    close(fd);
    return true;
}

// Renders the tune into a 16-bit stereo WAV file at kVideoSoundRate, the way
// `wobix-xm render` takes the ring, and fades the last part out in place.
static bool RenderSound(const VideoRequest& request, const std::string& wavPath, VideoSummary* summary,
                        std::string* error) {
    const std::string tunePath = request.dataFolder + "/" + kTuneFile;
    if (!ReadFile(tunePath, &state.tune, error)) return false;
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    // The memory stream is given the bytes in state.tune, so the vector must not be changed or
    // cleared until FreeSong.
    MemoryAttach(state.tune.data(), int32_t(state.tune.size()));
    Song* song = LoadSong("");
    if (!song) {
        *error = "cannot load " + tunePath + ": " + LoadXmFailure();
        return false;
    }
    UseAudioDevice(OfflineAudioDevice());
    if (!OpenOutput(kVideoSoundRate)) {
        FreeSong(song);
        *error = "cannot open the offline sound output";
        return false;
    }
    // The watch is set before playback starts. Its limit is the same longest natural length, in
    // samples, that VideoSoundFrames uses.
    WatchSongEnd(song, song->tickCallback, int64_t(kVideoLongestNaturalMs) * kVideoSoundRate / 1000, 0,
                 SongStart{-1, 0, 0});
    if (!StartPlayback(song)) {
        FreeSong(song);
        CloseOutput();
        *error = "cannot start the tune (out of memory)";
        return false;
    }
    FILE* file = std::fopen(wavPath.c_str(), "w+b");
    if (!file) {
        const int openError = errno;
        FreeSong(song);
        CloseOutput();
        *error = "cannot write " + wavPath + ": " + Reason(openError);
        return false;
    }
    uint8_t header[44];
    // A placeholder with a data length of 0 to keep the first 44 bytes free; the real length is
    // known only after the loop.
    WavHeader(header, kVideoSoundRate, 0);
    bool failed = std::fwrite(header, 1, sizeof header, file) != sizeof header;
    const int32_t blockFrames = BlockFrames();
    int64_t written = 0;
    int64_t total = -1;
    while (!failed && !interrupted) {
        const int64_t end = SongEndFrame();
        // With a requested length the total is known from the first pass. Otherwise it stays -1,
        // meaning "keep going", until the song's end has been found.
        if (request.seconds > 0.0 || end >= 0) total = VideoSoundFrames(request.seconds, end);
        if (total >= 0 && written >= total) break;
        int64_t frames = blockFrames;
        // Trims the last block so the file ends on the exact sample. With 1000 samples wanted, 900
        // written and blocks of 256, only 100 are taken.
        if (total >= 0 && total - written < frames) frames = total - written;
        // The block at the write position is the next to be overwritten, so it has to be saved
        // before MixBlock runs. The factor 2 is for the two channels of each stereo sample.
        const int16_t* block = RingBuffer() + size_t(WriteBlock()) * size_t(blockFrames) * 2;
        failed = std::fwrite(block, 4, size_t(frames), file) != size_t(frames);
        written += frames;
        MixBlock();  // refills the block just taken, as the mixing thread does
    }
    // A requested length cuts the tune anyway, so a missing end matters only when the length was
    // left to the song.
    summary->noEndFound = request.seconds <= 0.0 && SongEndGaveUp();
    FreeSong(song);
    CloseOutput();

    // The fade: the last samples, read back, scaled and written again.
    const double totalSeconds = double(written) / double(kVideoSoundRate);
    // A tune shorter than the fade is faded over its whole length, which also keeps the offset
    // below from pointing before the sound data.
    const int64_t fadeFrames = std::min<int64_t>(written, int64_t(kVideoFadeMs) * kVideoSoundRate / 1000);
    std::vector<int16_t> tail(size_t(fadeFrames) * 2);
    // 44 header bytes, then 4 bytes per stereo sample: two channels of 16 bits.
    const long tailOffset = long(44 + (written - fadeFrames) * 4);
    // The seek is also required by the C library, which demands a repositioning when a stream
    // opened for update changes between writing and reading. The same holds for the seek back
    // before the tail is rewritten.
    failed = failed || interrupted || std::fseek(file, tailOffset, SEEK_SET) != 0 ||
             std::fread(tail.data(), 4, size_t(fadeFrames), file) != size_t(fadeFrames);
    if (!failed) {
        for (int64_t i = 0; i < fadeFrames; i++) {
            // Uses the same curve as the pictures in EncodeFrames, so sound and image fade out
            // together.
            const double gain = VideoFadeGain(double(written - fadeFrames + i) / double(kVideoSoundRate), totalSeconds);
            for (int channel = 0; channel < 2; channel++) {
                int16_t& value = tail[size_t(i) * 2 + size_t(channel)];
                value = int16_t(std::lrint(double(value) * gain));
            }
        }
        WavHeader(header, kVideoSoundRate, uint32_t(written * 4));
        failed = std::fseek(file, tailOffset, SEEK_SET) != 0 ||
                 std::fwrite(tail.data(), 4, size_t(fadeFrames), file) != size_t(fadeFrames) ||
                 std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, file) != sizeof header;
    }
    const int writeError = errno;
    failed = std::fclose(file) != 0 || failed;
    // Tested before failed, because an interruption also sets failed above and would otherwise be
    // reported as a write error.
    if (interrupted) {
        *error = "interrupted";
        return false;
    }
    if (failed) {
        *error = "cannot write " + wavPath + ": " + Reason(writeError);
        return false;
    }
    summary->soundFrames = written;
    summary->seconds = totalSeconds;
    return true;
}

// The greeting's title (the demo's window title) for the video's metadata:
// the data folder's title file, or the default when it is missing, empty,
// too long or holds a control character.
static std::string GreetingTitle(const std::string& dataFolder) {
    std::vector<uint8_t> bytes;
    std::string error;
    // A title that cannot be read is no reason to fail: the local error is dropped and the default
    // is used.
    if (!ReadFile(dataFolder + "/" + kTitleFile, &bytes, &error) || bytes.empty() || bytes.size() > kLongestTitle)
        return kDefaultTitle;
    // Every byte counts, so a file that ends in a newline gets the default title too. Bytes from
    // 0x80 up pass, which lets UTF-8 letters through.
    for (uint8_t byte : bytes)
        if (byte < 0x20 || byte == 0x7F) return kDefaultTitle;
    return std::string(bytes.begin(), bytes.end());
}

// Starts ffmpeg reading raw RGB frames from a pipe and the sound from the
// WAV file, writing the MP4 to mp4Path. Its messages go to logFd.
static bool StartEncoder(const VideoRequest& request, const std::string& wavPath, const std::string& mp4Path, int logFd,
                         pid_t* child, int* pipeFd, std::string* error) {
    int ends[2];
    // Close-on-exec keeps the write end out of ffmpeg. If the child held a copy, it would never
    // see the end of its own input.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *error = "cannot make a pipe: " + Reason(errno);
        return false;
    }
    // The result is ignored on purpose: if the system refuses the size, the pipe works with its
    // default one.
    fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);  // a larger pipe only smooths the hand-over
    char size[32], rate[16];
    std::snprintf(size, sizeof size, "%dx%d", int(kOffscreenWidth), int(kOffscreenHeight));
    std::snprintf(rate, sizeof rate, "%d", request.fps);
    const std::string soundRate = std::to_string(kVideoSoundRate);
    const std::string title = "title=" + GreetingTitle(request.dataFolder);
    // Holds bare pointers, so the strings and buffers above must live until the spawn call. Order
    // matters to ffmpeg: options before an "-i" describe that input, and those after the last
    // input describe the output. "-y" is needed because ClaimTemporary has already created
    // mp4Path. The closing nullptr ends the vector.
    std::vector<const char*> arguments = {
        kEncoder, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        // The pictures: raw RGB, top row first, through stdin.
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-framerate", rate, "-i", "pipe:0",
        // The sound: our own render.
        "-f", "wav", "-i", wavPath.c_str(), "-map", "0:v:0", "-map", "1:a:0",
        // H.264 in the 4:2:0 format every phone decodes.
        "-c:v", "libx264", "-preset", kVideoPreset, "-crf", kVideoQuality, "-pix_fmt", "yuv420p",
        // AAC-LC at our rate.
        "-c:a", "aac", "-profile:a", "aac_low", "-b:a", kSoundBitrate, "-ar", soundRate.c_str(),
        // The title, and the index at the front so that playing starts while loading.
        "-metadata", title.c_str(), "-movflags", "+faststart", "-f", "mp4", mp4Path.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so they survive into ffmpeg while the
    // original descriptors are closed there.
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_adddup2(&actions, logFd, 1);
    posix_spawn_file_actions_adddup2(&actions, logFd, 2);
    // The encoder gets the default signal actions, not our ignored SIGPIPE.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // posix_spawnp returns the error number itself and need not set errno, hence Reason(spawned)
    // below.
    const int spawned =
        posix_spawnp(child, kEncoder, &actions, &attributes, const_cast<char* const*>(arguments.data()), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its read end. With no reader left after ffmpeg dies, a write fails at
    // once instead of blocking on a full pipe.
    close(ends[0]);
    if (spawned != 0) {
        close(ends[1]);
        *error =
            std::string("cannot start ") + kEncoder + ": " + Reason(spawned) + " (scripts/install-deps installs it)";
        return false;
    }
    *pipeFd = ends[1];
    return true;
}

// The last non-empty line ffmpeg wrote to its log.
static std::string EncoderMessage(int logFd) {
    std::string text;
    char chunk[4096];
    ssize_t got;
    off_t offset = 0;
    // Reads by explicit offset from the start, because the file position is shared with ffmpeg and
    // stands behind what it wrote. The size test bounds how much of a long log is kept.
    while ((got = pread(logFd, chunk, sizeof chunk, offset)) > 0 && text.size() < 65536) {
        text.append(chunk, size_t(got));
        offset += got;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// The offscreen frame as RGB, top row first, scaled by gain.
static void TakeFrame(double gain) {
    const uint8_t* colour = OffscreenColour();
    // Fixed point with 256 as full brightness. A gain of 0.5 gives 128, and a value of 255 becomes
    // (255 * 128 + 128) >> 8 = 128; the added 128 rounds to nearest.
    const int scale = int(std::lrint(gain * 256.0));
    for (int y = 0; y < kOffscreenHeight; y++) {
        // The source's rows run bottom to top, so target row 0 takes the last source row. The
        // source has 4 bytes per pixel and the fourth is dropped.
        const uint8_t* source = colour + size_t(kOffscreenHeight - 1 - y) * kOffscreenWidth * 4;
        uint8_t* target = state.frame + size_t(y) * kOffscreenWidth * 3;
        for (int x = 0; x < kOffscreenWidth; x++) {
            for (int channel = 0; channel < 3; channel++) {
                const int value = source[4 * x + channel];
                target[3 * x + channel] = scale >= 256 ? uint8_t(value) : uint8_t((value * scale + 128) >> 8);
            }
        }
    }
}

// Redraws one line by starting with a carriage return; MakeVideo adds the newline at the end.
// total must be above 0. The time left assumes an even pace: 50 of 200 pictures after 10 s gives
// 10 * 150 / 50 = 30 s, with 7 of 30 marks filled.
static void ShowProgress(int64_t done, int64_t total, double elapsedSeconds, int fps) {
    char bar[kBarWidth + 1];
    const int filled = int(done * kBarWidth / total);
    for (int i = 0; i < kBarWidth; i++) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    const int left = done > 0 ? int(std::lrint(elapsedSeconds * double(total - done) / double(done))) : 0;
    std::fprintf(stderr, "\r[%s] %3d%%  %.1f of %.1f s  %d:%02d left ", bar, int(done * 100 / total),
                 double(done) / fps, double(total) / fps, left / 60, left % 60);
}

// Draws every picture and feeds it to the encoder.
static bool EncodeFrames(const VideoRequest& request, const VideoSummary& summary, int pipeFd, std::string* error) {
    if (!OpenOffscreenScene(request.dataFolder.c_str(), error)) {
        *error = request.dataFolder + ": " + *error;
        return false;
    }
    FrameClocks clocks;
    StartFrameClocks(&clocks, VideoFrameMilliseconds(0, request.fps));
    const auto started = std::chrono::steady_clock::now();
    auto shown = started;
    for (int64_t n = 0; n < summary.frames; n++) {
        if (interrupted) {
            *error = "interrupted";
            return false;
        }
        // The scene's time comes from the picture number and not from a real clock, so slow
        // drawing changes how long the work takes but not the motion in the video.
        HeadlessSetClock(VideoFrameMilliseconds(n, request.fps));
        RunOneFrame(&clocks);
        // Drawing has to be complete before TakeFrame reads the colour buffer directly.
        glFinish();
        TakeFrame(VideoFadeGain(double(n) / request.fps, summary.seconds));
        // ffmpeg cuts the raw stream into pictures by byte count alone, so each must be written
        // whole. FinishEncoder compares against the "stopped reading" text set below, so the two
        // must be changed together.
        if (!WriteAll(pipeFd, state.frame, sizeof state.frame)) {
            *error = interrupted ? "interrupted" : std::string(kEncoder) + " stopped reading";
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        // Redraws at most about five times a second, and always for the last picture so that the
        // bar ends at 100%.
        if (request.progress && (now - shown > std::chrono::milliseconds(200) || n + 1 == summary.frames)) {
            shown = now;
            ShowProgress(n + 1, summary.frames, std::chrono::duration<double>(now - started).count(), request.fps);
        }
    }
    return true;
}

// Waits for the encoder; false with its last message when it failed.
static bool FinishEncoder(pid_t child, int logFd, std::string* error) {
    int status = 0;
    // A signal may break off the wait; it is repeated so that the child is still collected.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            *error = std::string("lost ") + kEncoder + ": " + Reason(errno);
            return false;
        }
    }
    // This reports only on ffmpeg. An earlier failure in the frame loop is kept by the caller,
    // which combines both results.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // The frame loop's reason comes first, unless it only saw the encoder go.
    if (!error->empty() && *error != std::string(kEncoder) + " stopped reading") return false;
    // Here ffmpeg failed by itself, so its own log explains more than the broken pipe does.
    const std::string message = EncoderMessage(logFd);
    *error = std::string(kEncoder) + " failed" + (message.empty() ? "" : ": " + message);
    return false;
}

// Public functions -----------------------------------------------------------
bool ParseVideoSeconds(const char* text, double* seconds) {
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    // The whole text must be one number: "12x" fails at the x, and an empty text at end == text.
    // isfinite refuses "inf" and "nan", which strtod accepts. On failure seconds is left
    // untouched.
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(parsed) || parsed <= 0.0 ||
        parsed * 1000.0 > double(kVideoLongestMs))
        return false;
    *seconds = parsed;
    return true;
}

bool ParseVideoFps(const char* text, int* fps) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    // "29.97" is refused, because strtol stops at the point. The range is tested on the long,
    // before it is narrowed to int.
    if (errno != 0 || end == text || *end != '\0' || parsed < kVideoMinFps || parsed > kVideoMaxFps) return false;
    *fps = int(parsed);
    return true;
}

// Tries the argument at index as a video option: 1 when taken, 0 when it is not one of these, -1
// with a message when its value is missing or bad. After a taken value, index stands on that value
// and not behind it, so the caller still has to step on.
int TakeVideoOption(int argc, char** argv, int* index, bool videoOption, VideoRequest* request, std::string* error) {
    const char* option = argv[*index];
    const bool hasValue = *index + 1 < argc;
    if (videoOption && std::strcmp(option, "--video") == 0) {
        if (!hasValue || argv[*index + 1][0] == '\0') {
            *error = "--video needs a file name (OUT.mp4)";
            return -1;
        }
        request->output = argv[++*index];
        return 1;
    }
    if (std::strcmp(option, "--seconds") == 0) {
        if (!hasValue || !ParseVideoSeconds(argv[*index + 1], &request->seconds)) {
            *error = "--seconds needs a length above 0 and at most 3600 seconds";
            return -1;
        }
        ++*index;
        // Recorded apart from the value, so that CheckVideoRequest can tell an option that was
        // given from a default.
        request->secondsGiven = true;
        return 1;
    }
    if (std::strcmp(option, "--fps") == 0) {
        if (!hasValue || !ParseVideoFps(argv[*index + 1], &request->fps)) {
            *error = "--fps needs a whole number of frames per second from 1 to 120";
            return -1;
        }
        ++*index;
        request->fpsGiven = true;
        return 1;
    }
    if (std::strcmp(option, "--force") == 0) {
        request->force = true;
        request->forceGiven = true;
        return 1;
    }
    return 0;
}

bool CheckVideoRequest(const VideoRequest& request, std::string* error) {
    // No output means no video is wanted, which is fine unless options that only make sense with
    // one were given.
    if (request.output.empty()) {
        if (request.secondsGiven || request.fpsGiven || request.forceGiven) {
            *error = "--seconds, --fps and --force belong to --video OUT.mp4";
            return false;
        }
        return true;
    }
    struct stat info;
    if (stat(request.output.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            *error = request.output + " is a folder; give a file name";
            return false;
        }
        if (!request.force) {
            *error = request.output + " exists; --force replaces it";
            return false;
        }
    }
    const std::string folder = FolderOf(request.output);
    // Checked up front, so that a mistyped folder is reported before any rendering.
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = "cannot write " + request.output + ": no folder " + folder;
        return false;
    }
    return true;
}

int64_t VideoSoundFrames(double seconds, int64_t songEndFrame) {
    // A requested length wins over the song's end. At least one sample remains, even where a tiny
    // length rounds to 0.
    if (seconds > 0.0) return std::max<int64_t>(1, std::llround(seconds * double(kVideoSoundRate)));
    const int64_t longest = int64_t(kVideoLongestNaturalMs) * kVideoSoundRate / 1000;
    const int64_t shortest = int64_t(kVideoShortestNaturalMs) * kVideoSoundRate / 1000;
    // A negative end means none was found, and the longest natural length is used. A found end is
    // held between the shortest and the longest.
    const int64_t natural = songEndFrame < 0 ? longest : std::min(songEndFrame, longest);
    return std::max(natural, shortest);
}

int64_t VideoFrameCount(int64_t soundFrames, int fps) {
    // Rounds up, so the pictures cover the sound to its end: one sample more than fits n pictures
    // gives n + 1.
    return (soundFrames * fps + kVideoSoundRate - 1) / double(kVideoSoundRate);
}

uint32_t VideoFrameMilliseconds(int64_t frame, int fps) {
    // Computed afresh from the picture number, so the rounding does not add up. At 30 fps pictures
    // 1, 2 and 3 fall at 33, 66 and 100 ms.
    return uint32_t(frame * 1000 / fps);
}

double VideoFadeGain(double t, double totalSeconds) {
    // For a video shorter than the fade, the fade spans all of it. Halfway through the fade the
    // gain is 0.5, and at or past the end it is 0.
    const double fade = std::min(double(kVideoFadeMs) / 1000.0, totalSeconds);
    if (fade <= 0.0) return 0.0;
    return std::clamp((totalSeconds - t) / fade, 0.0, 1.0);
}

bool MakeVideo(const VideoRequest& request, VideoSummary* summary, std::string* error) {
    *summary = VideoSummary{};
    // Needed by ReadFile and FinishEncoder, which both read meaning from whether error is empty.
    error->clear();
    if (!CheckVideoRequest(request, error)) return false;
    const std::string folder = FolderOf(request.output);
    // The temporary files sit in the output's own folder so that the final rename stays within one
    // file system. The process id keeps two runs for the same output apart.
    const std::string stem = folder + "/." + NameOf(request.output) + "." + std::to_string(getpid());
    const std::string wavPath = stem + ".part.wav";
    const std::string mp4Path = stem + ".part.mp4";
    // From here on Ctrl-C or a termination request stops the work and the
    // temporary files are removed; a closed pipe is an error, not a signal.
    interrupted = 0;
    struct sigaction quit = {}, ignore = {}, oldInt, oldTerm, oldPipe;
    quit.sa_handler = OnInterrupt;
    ignore.sa_handler = SIG_IGN;
    // No SA_RESTART is set, so a signal breaks off a blocked pipe write and the flag gets noticed.
    sigaction(SIGINT, &quit, &oldInt);
    sigaction(SIGTERM, &quit, &oldTerm);
    sigaction(SIGPIPE, &ignore, &oldPipe);

    bool ok = ClaimTemporary(mp4Path, error);
    // Remembers which files this run created, so that the cleanup removes only those.
    const bool mp4Claimed = ok;
    ok = ok && ClaimTemporary(wavPath, error);
    const bool wavClaimed = ok;
    char logName[] = "/tmp/greeting-video-log-XXXXXX";
    const int logFd = ok ? mkostemp(logName, O_CLOEXEC) : -1;
    // Without a name the log needs no cleanup; the open descriptor still serves ffmpeg and
    // EncoderMessage.
    if (logFd >= 0) unlink(logName);  // kept open only: gone when closed
    if (ok && logFd < 0) {
        ok = false;
        *error = std::string("cannot make a temporary file in /tmp: ") + Reason(errno);
    }
    ok = ok && RenderSound(request, wavPath, summary, error);
    summary->frames = VideoFrameCount(summary->soundFrames, request.fps);
    pid_t child = -1;
    int pipeFd = -1;
    ok = ok && StartEncoder(request, wavPath, mp4Path, logFd, &child, &pipeFd, error);
    if (ok) {
        ok = EncodeFrames(request, *summary, pipeFd, error);
        // Closing the pipe is how ffmpeg learns that the pictures are over. It must come before
        // FinishEncoder, or both sides would wait for ever.
        close(pipeFd);
        if (request.progress) std::fputs("\n", stderr);
        // Without this, ffmpeg would take the closed pipe for a normal end and go on to finish a
        // cut-off video.
        if (!ok) kill(child, SIGTERM);  // our own child, by its id
        // FinishEncoder stands first in the condition so that it runs after a failure too and the
        // child is collected.
        ok = FinishEncoder(child, logFd, error) && ok;
    }
    // Catches a signal that arrived after the last picture, while ffmpeg was finishing.
    if (ok && interrupted) {
        ok = false;
        *error = "interrupted";
    }
    // The check at the start may be minutes old by now, and rename would silently replace a file
    // made since.
    if (ok && !request.force && access(request.output.c_str(), F_OK) == 0) {
        ok = false;
        *error = request.output + " appeared meanwhile; --force replaces it";
    }
    if (ok && rename(mp4Path.c_str(), request.output.c_str()) != 0) {
        ok = false;
        *error = "cannot write " + request.output + ": " + Reason(errno);
    }
    struct stat info;
    if (ok && stat(request.output.c_str(), &info) == 0) summary->bytes = uint64_t(info.st_size);
    // After a successful rename the temporary name is gone, so only a failure needs this. The WAV
    // goes in either case.
    if (!ok && mp4Claimed) unlink(mp4Path.c_str());
    if (wavClaimed) unlink(wavPath.c_str());
    if (logFd >= 0) close(logFd);
    // Puts back the caller's signal handling, since this may run inside a larger program.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    return ok;
}

int CheckVideoExitCode(const VideoRequest& request, const char* tool) {
    std::string error;
    if (CheckVideoRequest(request, &error)) return 0;
    std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
    // CheckVideoRequest refuses an empty output only when stray options were given, which is a
    // command line mistake (2). Otherwise the output itself is the problem (1).
    return request.output.empty() ? 2 : 1;
}

int RunVideo(VideoRequest request, const char* tool) {
    // Shows the bar only when stderr is a terminal, so logs are not filled with redraws. The
    // request is a copy, so the caller's stays unchanged.
    request.progress = isatty(2) != 0;
    VideoSummary summary;
    std::string error;
    if (!MakeVideo(request, &summary, &error)) {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return 1;
    }
    if (summary.noEndFound)
        std::fprintf(stderr, "%s: the tune has no end; the video is %d minutes long\n", tool,
                     int(kVideoLongestNaturalMs / 60000));
    std::printf("%s: %s\n", tool, VideoSummaryLine(request, summary).c_str());
    return 0;
}

std::string VideoSummaryLine(const VideoRequest& request, const VideoSummary& summary) {
    char text[512];
    std::snprintf(text, sizeof text, ": %.1f s, %lld frames at %d fps, 800 x 600, %.1f MB", summary.seconds,
                  (long long)summary.frames, request.fps, double(summary.bytes) / 1e6);
    // The path is joined outside the fixed buffer, so a long one is not cut off.
    return "wrote " + request.output + text;
}
