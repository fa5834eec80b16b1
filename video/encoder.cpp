// The video's encoder: the ffmpeg program, started with an argument vector
// (never a shell), fed raw RGB pictures through a pipe (see video.h).
#include <fcntl.h>   // F_SETPIPE_SZ
#include <signal.h>  // the encoder gets the default signal actions
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "greeting/greeting_data.h"  // the title file, its rule and the default title
#include "offscreen/offscreen.h"     // the picture size
#include "version.h"                 // kWobixVersion, from the file VERSION
#include "video/video_steps.h"

extern char** environ;

// Constants ------------------------------------------------------------------
static const char kEncoder[] = "ffmpeg";
static const char kVideoPreset[] = "veryfast";
// Main profile: older phones refuse High; B-frames stay (Main has them).
static const char kVideoProfile[] = "main";
static const char kVideoQuality[] = "23";  // x264 constant rate factor
static const char kSoundBitrate[] = "160k";
static const int kPipeBytes = 1 << 20;

// Helpers --------------------------------------------------------------------

// The greeting's title (the demo's window title) for the video's metadata:
// the data folder's title file, or the default title when it is missing,
// unreadable or breaks the title rule.
static std::string GreetingTitle(const std::string& dataFolder) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileLimited(dataFolder + "/" + ResourceFileName(kResourceTitle), kTitleMaxBytes, &bytes, &error))
        return kDefaultTitle;
    const std::string title(bytes.begin(), bytes.end());
    return CheckTitle(title, &error) ? title : kDefaultTitle;
}

// The last non-empty line ffmpeg wrote to its log.
static std::string EncoderMessage(int logFd) {
    std::string text;
    char chunk[4096];
    ssize_t got;
    off_t offset = 0;
    while ((got = pread(logFd, chunk, sizeof chunk, offset)) > 0 && text.size() < 65536) {
        text.append(chunk, size_t(got));
        offset += got;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// Public functions -----------------------------------------------------------
std::string EncoderStoppedReading() {
    return std::string(kEncoder) + " stopped reading";
}

bool StartEncoder(const VideoRequest& request, const std::string& wavPath, const std::string& mp4Path, int logFd,
                  pid_t* child, int* pipeFd, std::string* error) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *error = "cannot make a pipe: " + VideoReason(errno);
        return false;
    }
    fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);  // a larger pipe only smooths the hand-over
    char size[32], rate[16];
    std::snprintf(size, sizeof size, "%dx%d", int(kOffscreenWidth), int(kOffscreenHeight));
    std::snprintf(rate, sizeof rate, "%d", request.fps);
    const std::string soundRate = std::to_string(kVideoSoundRate);
    const std::string title = "title=" + GreetingTitle(request.dataFolder);
    const std::string comment = std::string("comment=wobix ") + kWobixVersion;
    std::vector<const char*> arguments = {
        kEncoder, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        // The pictures: raw RGB, top row first, through stdin.
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-framerate", rate, "-i", "pipe:0",
        // The sound: our own render.
        "-f", "wav", "-i", wavPath.c_str(), "-map", "0:v:0", "-map", "1:a:0",
        // H.264 Main in the 4:2:0 format every phone decodes.
        "-c:v", "libx264", "-preset", kVideoPreset, "-profile:v", kVideoProfile, "-crf", kVideoQuality, "-pix_fmt",
        "yuv420p",
        // AAC-LC at our rate.
        "-c:a", "aac", "-profile:a", "aac_low", "-b:a", kSoundBitrate, "-ar", soundRate.c_str(),
        // The title and the version that made it, and the index at the front so
        // that playing starts while loading.
        "-metadata", title.c_str(), "-metadata", comment.c_str(), "-movflags", "+faststart", "-f", "mp4",
        mp4Path.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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
    const int spawned =
        posix_spawnp(child, kEncoder, &actions, &attributes, const_cast<char* const*>(arguments.data()), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (spawned != 0) {
        close(ends[1]);
        *error = std::string("cannot start ") + kEncoder + ": " + VideoReason(spawned) +
                 " (scripts/install-deps installs it)";
        return false;
    }
    *pipeFd = ends[1];
    return true;
}

bool FinishEncoder(pid_t child, int logFd, std::string* error) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            *error = std::string("lost ") + kEncoder + ": " + VideoReason(errno);
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // The frame loop's reason comes first, unless it only saw the encoder go.
    if (!error->empty() && *error != EncoderStoppedReading()) return false;
    const std::string message = EncoderMessage(logFd);
    *error = std::string(kEncoder) + " failed" + (message.empty() ? "" : ": " + message);
    return false;
}
