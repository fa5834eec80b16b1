// The greeting as an MP4 video: the steps in order between temporary files
// beside the output (see video.h).
#include <fcntl.h>     // O_CLOEXEC
#include <signal.h>    // Ctrl-C removes the temporary files; a closed pipe is an error, not a signal
#include <stdlib.h>    // mkostemps: temporary files through no existing name
#include <sys/stat.h>  // the output's size
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "greeting/greeting_data.h"  // BaseName
#include "video/video_steps.h"

// State ----------------------------------------------------------------------
volatile sig_atomic_t videoInterrupted = 0;

// Helpers --------------------------------------------------------------------
static void OnInterrupt(int) {
    videoInterrupted = 1;
}

// Claims a new temporary file beside the output under a name of its own
// (*path: the stem, then six random characters and the suffix), made with
// O_EXCL: a file or link planted at any name it could pick is never opened.
// False with a message.
static bool ClaimTemporary(const std::string& stem, const char* suffix, std::string* path, std::string* error) {
    *path = stem + ".XXXXXX" + suffix;
    const int fd = mkostemps(path->data(), int(std::strlen(suffix)), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot write into " + FolderOf(*path) + ": " + VideoReason(errno);
        path->clear();
        return false;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);  // the video it becomes has the usual permissions, not mkstemp's 0600
    close(fd);
    return true;
}

// Public functions -----------------------------------------------------------
std::string VideoReason(int error) {
    return std::strerror(error);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool MakeVideo(const VideoRequest& request, VideoSummary* summary, std::string* error) {
    *summary = VideoSummary{};
    error->clear();
    if (!CheckVideoRequest(request, error)) return false;
    const std::string folder = FolderOf(request.output);
    const std::string stem = folder + "/." + BaseName(request.output);
    std::string wavPath, mp4Path;
    // From here on Ctrl-C, a termination request or a hang-up (the terminal
    // closed) stops the work and the temporary files are removed; a closed
    // pipe is an error, not a signal.
    videoInterrupted = 0;
    struct sigaction quit = {}, ignore = {}, oldInt, oldTerm, oldHup, oldPipe;
    quit.sa_handler = OnInterrupt;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &quit, &oldInt);
    sigaction(SIGTERM, &quit, &oldTerm);
    sigaction(SIGHUP, &quit, &oldHup);
    sigaction(SIGPIPE, &ignore, &oldPipe);

    bool ok = ClaimTemporary(stem, ".part.mp4", &mp4Path, error);
    const bool mp4Claimed = ok;
    ok = ok && ClaimTemporary(stem, ".part.wav", &wavPath, error);
    const bool wavClaimed = ok;
    char logName[] = "/tmp/greeting-video-log-XXXXXX";
    const int logFd = ok ? mkostemp(logName, O_CLOEXEC) : -1;
    if (logFd >= 0) unlink(logName);  // kept open only: gone when closed
    if (ok && logFd < 0) {
        ok = false;
        *error = std::string("cannot make a temporary file in /tmp: ") + VideoReason(errno);
    }
    ok = ok && RenderSound(request, wavPath, summary, error);
    summary->frames = VideoFrameCount(summary->soundFrames, request.fps);
    pid_t child = -1;
    int pipeFd = -1;
    ok = ok && StartEncoder(request, wavPath, mp4Path, logFd, &child, &pipeFd, error);
    if (ok) {
        ok = EncodeFrames(request, *summary, pipeFd, error);
        close(pipeFd);
        if (request.progress) std::fputs("\n", stderr);
        if (!ok) kill(child, SIGTERM);  // our own child, by its id
        ok = FinishEncoder(child, logFd, error) && ok;
    }
    if (ok && videoInterrupted) {
        ok = false;
        *error = "interrupted";
    }
    if (ok && !request.force && access(request.output.c_str(), F_OK) == 0) {
        ok = false;
        *error = request.output + " appeared meanwhile; --force replaces it";
    }
    if (ok && rename(mp4Path.c_str(), request.output.c_str()) != 0) {
        ok = false;
        *error = "cannot write " + request.output + ": " + VideoReason(errno);
    }
    struct stat info;
    if (ok && stat(request.output.c_str(), &info) == 0) summary->bytes = uint64_t(info.st_size);
    if (!ok && mp4Claimed) unlink(mp4Path.c_str());
    if (wavClaimed) unlink(wavPath.c_str());
    if (logFd >= 0) close(logFd);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGHUP, &oldHup, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    return ok;
}

int RunVideo(VideoRequest request, const char* tool) {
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
    return "wrote " + request.output + text;
}
