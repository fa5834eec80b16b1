// The web video's WebAssembly side: the scene's pictures and the tune's sound
// at exact times (see web_video.h).
#include "webvideo/web_video.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets/assets.h"  // the strip pictures: the natural length shows every line
#include "greeting/greeting_data.h"  // the title rule and the default title
#include "mixer/mixer.h"  // CloseOutput
#include "module/song.h"
#include "platform/gl.h"
#include "platform/platform.h"  // FindRawData: the tune's bytes
#include "platform/web/video_platform.h"
#include "scene/scene.h"
#include "songrender/songrender.h"  // loading, the natural end and the pull render, as in the native tools
#include "video/video.h"            // the native video's rates, lengths and fade

// Constants ------------------------------------------------------------------------
enum : uint16_t { kTuneId = 102 };
enum : int { kVideoFps = kVideoDefaultFps };
enum : int { kVideoWidth = 800, kVideoHeight = 600 };  // the canvas the scene draws, as the native video's
static const int64_t kLongestNaturalFrames = int64_t(kVideoLongestNaturalMs) * kVideoSoundRate / 1000;

// State ----------------------------------------------------------------------------
static struct {
    bool prepared;
    Song* song;                // the tune while it plays into the sound
    int64_t plannedFrames;     // the sound's length at kVideoSoundRate
    int64_t renderedFrames;    // how much of it has been handed out
    std::vector<int16_t> pcm;  // the frames pulled for one WebVideoNextSound
    std::vector<float> out;    // what WebVideoNextSound hands out
    FrameClocks clocks;
    bool noEndFound;
    const char* failure;
} web = {false, nullptr, 0, 0, {}, {}, {}, false, ""};

// Helpers --------------------------------------------------------------------------
static bool Fail(const char* failure) {
    web.failure = failure;
    return false;
}

static void StopTune() {
    if (!web.song) return;
    ReleaseLoadedSong(DefaultPlayer(), web.song);
    web.song = nullptr;
    CloseOutput(DefaultPlayer()->mixer);
}

// Loads the tune from its resource; false with the failure set.
static bool LoadTune() {
    StopTune();
    uint32_t size = 0;
    const uint8_t* bytes = FindRawData(kTuneId, &size);
    if (!bytes || size == 0) return Fail("The greeting has no tune.");
    web.song = LoadSongFromMemory(DefaultPlayer(), bytes, int64_t(size), nullptr);
    if (!web.song) return Fail("The greeting's tune cannot be loaded.");
    return true;
}

// Starts the loaded tune for a pull render of planned frames on the offline
// device at the video's rate, as the native video starts it.
static bool StartTune(int64_t planned) {
    if (!StartPull(DefaultPlayer(), web.song, kVideoSoundRate, kLongestNaturalFrames, 0, SongStart{-1, 0, 0},
                   SongSpan{0, planned, 0})) {
        StopTune();
        return Fail("There is not enough memory for the tune.");
    }
    return true;
}

// The next `count` frames of the planned sound into web.out as floats: the
// pull render's 16-bit frames, as wobix-xm render writes them, faded as the
// native video fades its sound.
static bool RenderNextSound(int32_t count) {
    if (!web.song || count < 0 || web.renderedFrames + count > web.plannedFrames) return false;
    if (web.out.size() < size_t(count) * 2) web.out.resize(size_t(count) * 2);
    if (web.pcm.size() < size_t(count) * 2) web.pcm.resize(size_t(count) * 2);
    if (PullFrames(DefaultPlayer(), web.pcm.data(), nullptr, count) != count) return false;
    FadeSoundFrames(web.pcm.data(), count, web.renderedFrames, web.plannedFrames);
    for (size_t i = 0; i < size_t(count) * 2; i++) web.out[i] = float(double(web.pcm[i]) / 32768.0);
    web.renderedFrames += count;
    if (web.renderedFrames == web.plannedFrames) StopTune();
    return true;
}

// Public functions -----------------------------------------------------------------
extern "C" {

uint8_t* WebVideoResourceBuffer(int32_t id, int32_t size) {
    if (id < 0 || id > 0xFFFF || size < 0) return nullptr;
    return VideoResourceBuffer(uint16_t(id), uint32_t(size));
}

int32_t WebVideoPrepare() {
    if (!StartVideoCanvas()) return Fail("This browser cannot draw the greeting (no WebGL).");
    SetInitialGlState();
    if (!PrepareScenePictures()) {
        web.failure = AssetFailure();
        return 0;
    }
    CreateSceneTextures();
    web.prepared = true;
    return 1;
}

double WebVideoPlan(double seconds) {
    web.plannedFrames = 0;
    web.renderedFrames = 0;
    web.noEndFound = false;
    if (!(seconds >= 0.0) || seconds * 1000.0 > double(kVideoLongestMs)) {
        Fail("The video's length must be above 0 and at most 3600 seconds.");
        return 0;
    }
    if (!LoadTune()) return 0;
    int64_t end = -1;
    if (seconds <= 0.0) {
        // The ticks alone find the end; the tune then starts again to be heard.
        end = FindSongEnd(web.song, kVideoSoundRate, kLongestNaturalFrames, 0, SongStart{-1, 0, 0}, &web.noEndFound);
        if (end < 0) {
            StopTune();
            Fail("There is not enough memory for the tune.");
            return 0;
        }
    }
    const uint8_t* strips[kStripCount];
    for (int slot = 0; slot < kStripCount; slot++) strips[slot] = web.prepared ? StripPixels(slot + 1) : nullptr;
    const int64_t planned = VideoSoundFrames(seconds, end, seconds > 0.0 ? 0 : VideoLinesShownMs(strips));
    if (!StartTune(planned)) return 0;
    web.plannedFrames = planned;
    StartFrameClocks(&web.clocks, VideoFrameMilliseconds(0, kVideoFps));
    return double(planned);
}

int32_t WebVideoFrameCount() {
    return int32_t(VideoFrameCount(web.plannedFrames, kVideoFps));
}

int32_t WebVideoNoEndFound() {
    return web.noEndFound ? 1 : 0;
}

void WebVideoDrawFrame(int32_t n) {
    if (!web.prepared || web.plannedFrames <= 0) return;
    if (n == 0) StartFrameClocks(&web.clocks, VideoFrameMilliseconds(0, kVideoFps));
    SetVideoClock(VideoFrameMilliseconds(n, kVideoFps));
    RunOneFrame(&web.clocks);
    // The fade: black laid over the picture with the opacity 1 - gain, which
    // scales every colour by the gain as the native tool scales its pixels.
    const double gain =
        VideoFadeGain(double(n) / double(kVideoFps), double(web.plannedFrames) / double(kVideoSoundRate));
    if (gain < 1.0) {
        SetScreenProjection();
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0.0f, 0.0f, 0.0f, float(1.0 - gain));
        glBegin(GL_QUADS);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(0.0f, float(kVideoHeight));
        glVertex2f(float(kVideoWidth), float(kVideoHeight));
        glVertex2f(float(kVideoWidth), 0.0f);
        glEnd();
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        SwapMainBuffers();
    }
}

const float* WebVideoNextSound(int32_t count) {
    return RenderNextSound(count) ? web.out.data() : nullptr;
}

const char* WebVideoFailure() {
    return web.failure;
}

const char* WebVideoTitle() {
    static std::string title;
    uint32_t size = 0;
    const uint8_t* bytes = FindRawData(kResourceTitle, &size);
    std::string error;
    title = bytes && size <= kTitleMaxBytes ? std::string(reinterpret_cast<const char*>(bytes), size) : "";
    if (title.empty() || !CheckTitle(title, &error)) title = kDefaultTitle;
    return title.c_str();
}

int32_t WebVideoWidth() {
    return kVideoWidth;
}

int32_t WebVideoHeight() {
    return kVideoHeight;
}

int32_t WebVideoFps() {
    return kVideoFps;
}

int32_t WebVideoSoundRate() {
    return kVideoSoundRate;
}
}
