// greeting video: the greeting in a data folder as one MP4 file that phones
// and messengers play: the scene drawn offscreen frame by frame at exact
// scene times (frame n at n * 1000 / fps ms on all three scene clocks, the
// first frame already in the scene) and the tune rendered by our own player
// at 48000 Hz through songrender/'s pull render on the offline device,
// exactly as `wobix-xm render` does.
// The last two seconds fade picture and sound out together. The encoding is
// the ffmpeg program's (H.264 Main profile yuv420p 800 x 600, AAC-LC, index
// at the front): raw RGB frames go to it through a pipe while the next frame
// is drawn. The greeting's title (the data folder's title file, else the demo's
// default title) becomes the video's title, and "wobix VERSION" its comment.
//
// Call order: VideoRequest filled by AddVideoOptions on a CLI11 command line
// (greeting-video; make-greeting checks its values with ParseVideoSeconds and
// ParseVideoFps) -> CheckVideoExitCode (before any work) -> RunVideo. The
// length, picture and fade rules (VideoSoundFrames to FadeSoundFrames) are
// the page's video's too (webvideo/ compiles video_timing.cpp).
// What only video/'s own files and its tests use (CheckVideoRequest,
// MakeVideo, VideoSummaryLine and their VideoSummary) is in
// video/video_internal.h; the steps between the files in video/video_steps.h.
// Nothing is written under the output name until the whole video is made:
// the sound and the video go to temporary files beside it, renamed on
// success and removed on every failure.
// Length: the tune's natural length (once through the song, as wobix-xm
// finds it), at least one 33-second photo cycle and long enough to show
// every line once, at most 3 minutes; --seconds sets it exactly.
// Threads: one thread (it owns the offscreen GL context and the player).
// Not done here: an encoder of our own, or drawing the scene (scene/ does).
#pragma once

#include <cstdint>
#include <string>

namespace CLI {
class App;  // CLI11's command line (CLI/CLI.hpp)
}

enum : int32_t {
    kVideoSoundRate = 48000,
    kVideoDefaultFps = 30,
    kVideoMinFps = 1,
    kVideoMaxFps = 120,
    kVideoShortestNaturalMs = 33000,  // one photo cycle
    kVideoLongestNaturalMs = 180000,  // the natural length never runs longer (a song with no end found stops here)
    kVideoLongestMs = 3600000,        // --seconds above this is refused
    kVideoFadeMs = 2000,
};

struct VideoRequest {
    std::string output;      // the MP4 file; empty: no video asked for
    std::string dataFolder;  // the greeting's data files (their names: greeting/greeting_data.h)
    double seconds = 0.0;    // 0: the natural length
    int fps = kVideoDefaultFps;
    bool force = false;         // replace an existing file
    bool progress = false;      // a progress bar on stderr (a terminal)
    bool secondsGiven = false;  // --seconds, --fps or --force were given
    bool fpsGiven = false;      // (they need --video in make-greeting)
    bool forceGiven = false;
};

// Adds --seconds S, --fps N and --force to a CLI11 command line, filling
// request as they are parsed; a bad value is the parser's usage mistake
// ("--seconds: needs ...").
void AddVideoOptions(CLI::App* app, VideoRequest* request);
// A length in seconds above 0 and at most an hour (no NaN, no infinity).
bool ParseVideoSeconds(const char* text, double* seconds);
// A whole number of frames per second from kVideoMinFps to kVideoMaxFps.
bool ParseVideoFps(const char* text, int* fps);

// The length, picture and fade rules below (video_timing.cpp) have no input
// or output: the page's video (webvideo/) compiles them too.
// The sound's length in frames at kVideoSoundRate: exactly seconds when given
// (> 0), else the natural length: the song's end frame (-1: none found, the
// longest natural length), at least kVideoShortestNaturalMs (every photo once)
// and linesShownMs (every line once, VideoLinesShownMs; 0 when not known),
// at most kVideoLongestNaturalMs.
int64_t VideoSoundFrames(double seconds, int64_t songEndFrame, int64_t linesShownMs = 0);
// The video time (ms) by which every line of the lettering has been shown:
// the end of each strip's lettering (its last column with coverage) has
// scrolled to the middle of the screen, or the strips have started again,
// and then the fade has run. A strip whose lettering is the same as an
// earlier strip's (a line repeated) needs no showing of its own. strips: the
// ten strip pictures in slot order (assets' StripPixels(1..10), kStripWidth x
// kStripHeight RGBA, coverage in alpha); a null one has no lettering.
int64_t VideoLinesShownMs(const uint8_t* const strips[10]);
// The pictures that cover soundFrames at fps (the last one may run past the
// sound's end by less than one picture).
int64_t VideoFrameCount(int64_t soundFrames, int fps);
// The scene clock of picture n: n * 1000 / fps ms, truncated.
uint32_t VideoFrameMilliseconds(int64_t frame, int fps);
// Picture and sound gain at time t (seconds) of a video totalSeconds long:
// 1, falling linearly to 0 over the last kVideoFadeMs (or the whole video
// when it is shorter).
double VideoFadeGain(double t, double totalSeconds);
// The sound's fade: count 16-bit stereo frames, the first of them frame
// firstFrame of a sound totalFrames long at kVideoSoundRate, scaled in place
// by VideoFadeGain and rounded (the video and the page's video fade alike).
void FadeSoundFrames(int16_t* frames, int64_t count, int64_t firstFrame, int64_t totalFrames);

// For a tool's main, before any work: the options fit together and the
// output may be written (not an existing file without force, not a folder);
// else one line on stderr ("TOOL: ..."). 0 fine, 2 video options without
// --video, 1 another problem.
int CheckVideoExitCode(const VideoRequest& request, const char* tool);
// For a tool's main: makes the video, with the progress bar when stderr is
// a terminal, then the summary line on stdout ("TOOL: wrote FILE: 60.0 s,
// 1800 frames at 30 fps, 800 x 600, 9.4 MB"), after a note on stderr when
// the tune has no end (the longest natural length was used); 0, or 1 with
// one line on stderr, nothing then left under the output name or beside it.
int RunVideo(VideoRequest request, const char* tool);
