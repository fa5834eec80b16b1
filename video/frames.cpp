// The video's pictures: the scene drawn offscreen at exact scene times,
// faded at the end, written to the encoder's pipe (see video.h).
#include <unistd.h>  // write

#include <cerrno>
#include <chrono>  // the progress bar's time left
#include <cmath>
#include <cstdio>

#include "offscreen/offscreen.h"
#include "platform/gl.h"                 // glFinish
#include "platform/headless/headless.h"  // the scene clock the frames are drawn at
#include "scene/scene.h"
#include "video/video_steps.h"

// Constants ------------------------------------------------------------------
static const int kBarWidth = 30;

// State ----------------------------------------------------------------------
static struct {
    // Static because a whole picture is large for the stack. Each call of TakeFrame overwrites it,
    // so EncodeFrames must write it out before drawing the next one.
    uint8_t frame[kOffscreenWidth * kOffscreenHeight * 3];  // RGB, top row first
} state;

// Helpers --------------------------------------------------------------------
static bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    // A pipe may take fewer bytes than offered, so the loop goes on from where the last write
    // stopped. A signal that cuts the write short is retried unless videoInterrupted is set, which
    // lets Ctrl-C end a wait on a full pipe.
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR && !videoInterrupted) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// The offscreen frame as RGB, top row first, scaled by gain.
static void TakeFrame(double gain) {
    const uint8_t* colour = OffscreenColour();
    // The gain becomes 8-bit fixed point: 0.5 gives 128, and a value of 255 then becomes (255 *
    // 128 + 128) >> 8 = 128. From 256 up the bytes are copied unchanged.
    const int scale = int(std::lrint(gain * 256.0));
    for (int y = 0; y < kOffscreenHeight; y++) {
        // The source has its bottom row first and four bytes a pixel, so rows are taken in reverse
        // and the fourth byte is dropped.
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

static void ShowProgress(int64_t done, int64_t total, double elapsedSeconds, int fps) {
    char bar[kBarWidth + 1];
    // Multiplying first keeps the integer division useful: 450 of 990 frames fill 450 * 30 / 990 =
    // 13 cells. total must not be 0; the frame loop calls this only when there are frames.
    const int filled = int(done * kBarWidth / total);
    for (int i = 0; i < kBarWidth; i++) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    // Assumes the remaining frames take as long as the average so far: 450 of 990 done in 10 s
    // leaves 12 s.
    const int left = done > 0 ? int(std::lrint(elapsedSeconds * double(total - done) / double(done))) : 0;
    std::fprintf(stderr, "\r[%s] %3d%%  %.1f of %.1f s  %d:%02d left ", bar, int(done * 100 / total),
                 double(done) / fps, double(total) / fps, left / 60, left % 60);
}

// Public functions -----------------------------------------------------------
bool EncodeFrames(const VideoRequest& request, const VideoSummary& summary, int pipeFd, std::string* error) {
    if (!OpenOffscreenScene(request.dataFolder.c_str(), error)) {
        *error = request.dataFolder + ": " + *error;
        return false;
    }
    FrameClocks clocks;
    StartFrameClocks(&clocks, VideoFrameMilliseconds(0, request.fps));
    const auto started = std::chrono::steady_clock::now();
    auto shown = started;
    for (int64_t n = 0; n < summary.frames; n++) {
        if (videoInterrupted) {
            *error = "interrupted";
            return false;
        }
        // Scene time comes from the frame number alone, so slow drawing cannot change the motion
        // in the video. It must be set before the frame is run.
        HeadlessSetClock(VideoFrameMilliseconds(n, request.fps));
        RunOneFrame(&clocks);
        // Drawing has to be complete before TakeFrame reads the pixels.
        glFinish();
        // summary.seconds is the length RenderSound stored, so the picture fades by the same rule
        // as the sound. In a 33 s video at 30 fps, frame 960 is at 32 s and gets gain 0.5.
        TakeFrame(VideoFadeGain(double(n) / request.fps, summary.seconds));
        // FinishEncoder compares the error with EncoderStoppedReading() and puts ffmpeg's own
        // message in its place, so that exact text must be kept.
        if (!WriteAll(pipeFd, state.frame, sizeof state.frame)) {
            *error = videoInterrupted ? "interrupted" : EncoderStoppedReading();
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        // Redrawn at most about five times a second, but always after the last frame, so that the
        // bar ends at 100%.
        if (request.progress && (now - shown > std::chrono::milliseconds(200) || n + 1 == summary.frames)) {
            shown = now;
            ShowProgress(n + 1, summary.frames, std::chrono::duration<double>(now - started).count(), request.fps);
        }
    }
    return true;
}
