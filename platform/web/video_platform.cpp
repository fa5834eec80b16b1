// The platform contract for the web video: a set clock, the page's resources
// and a WebGL context on the video canvas (see video_platform.h).
#include "platform/web/video_platform.h"

#include <emscripten.h>  // EM_JS: the WebGL context on the page's canvas

#include <cstdlib>  // std::abort
#include <new>      // std::nothrow: a resource that does not fit is a missing resource

#include "platform/platform.h"
#include "platform/web/gl11.h"  // StartWebGl, FlushWebGl

// Constants -------------------------------------------------------------------------
enum : int { kMaxResources = 64 };

// State -----------------------------------------------------------------------------
struct VideoResource {
    uint16_t id;
    uint8_t* bytes;
    uint32_t size;
};

static struct {
    VideoResource resources[kMaxResources];
    int resourceCount;
    uint32_t clock;
    bool canvasStarted;
} video;

// The page's side -------------------------------------------------------------------
// The canvas is the page's (Module.videoCanvas), never looked up by a selector,
// so a page with other canvases (the maker's preview) is not touched. The
// drawing buffer is preserved: the encoder takes the picture after the draw.
// clang-format off
EM_JS(int, PageCreateVideoContext, (), {
    var canvas = Module.videoCanvas;
    if (!canvas) return 0;
    var handle = GL.createContext(canvas, {
        alpha: false, depth: true, stencil: false, antialias: false, premultipliedAlpha: false,
        preserveDrawingBuffer: true, majorVersion: 1, minorVersion: 0
    });
    if (!handle) return 0;
    return GL.makeContextCurrent(handle) ? handle : 0;
});
// clang-format on

// Video controls ----------------------------------------------------------------------
uint8_t* VideoResourceBuffer(uint16_t id, uint32_t size) {
    int index = 0;
    while (index < video.resourceCount && video.resources[index].id != id) index++;
    if (index == kMaxResources) return nullptr;
    uint8_t* bytes = new (std::nothrow) uint8_t[size ? size : 1];
    if (!bytes) return nullptr;
    if (index == video.resourceCount) video.resourceCount++;
    delete[] video.resources[index].bytes;
    video.resources[index] = {id, bytes, size};
    return bytes;
}

bool StartVideoCanvas() {
    if (video.canvasStarted) return true;
    if (!PageCreateVideoContext()) return false;
    video.canvasStarted = StartWebGl();
    return video.canvasStarted;
}

void SetVideoClock(uint32_t milliseconds) {
    video.clock = milliseconds;
}

// The contract ------------------------------------------------------------------------
bool StartPlatform() {
    return true;
}

const char* PlatformFailure() {
    return "";
}

// A video asks nothing: no box is ever shown.
BoxAnswer AskYesNoCancel(const char*, const char*) {
    return BoxAnswer::No;
}

void ShowOkBox(const char*, const char*) {}

bool RegisterWindowClass(const char*, WindowProcedure) {
    return true;
}

bool CreateMainWindow(const char*, bool) {
    return true;
}

void PlaceMainWindowTopmost(int, int, int, int) {}

int ScreenWidth() {
    return 800;
}

int ScreenHeight() {
    return 600;
}

void SetCursorVisible(bool) {}

bool SwitchDisplayMode(int, int, int) {
    return false;
}

void RestoreDisplayMode() {}

bool CreateGlContext(int, int) {
    return StartVideoCanvas();
}

// The picture is complete once the batch is drawn; the page takes it from
// the canvas.
void SwapMainBuffers() {
    FlushWebGl();
}

void DestroyPlatformWindow() {}

bool MainWindowExists() {
    return video.canvasStarted;
}

// A video has no messages: the frame loop's pump finds none.
bool PumpOneMessage() {
    return false;
}

void PostMainWindowMessage(uint32_t, uintptr_t, intptr_t) {}

void PostQuit(int) {}

intptr_t DefaultWindowProcedure(uint32_t, uintptr_t, intptr_t) {
    return 0;
}

// Nothing in the video's code path ends the process; should something call
// it, the module stops with a trap that the page's call sees as an error.
void EndProcess(int) {
    std::abort();
}

uint32_t ClockMilliseconds() {
    return video.clock;
}

const uint8_t* FindRawData(uint16_t id, uint32_t* size) {
    for (int i = 0; i < video.resourceCount; i++) {
        if (video.resources[i].id == id) {
            *size = video.resources[i].size;
            return video.resources[i].bytes;
        }
    }
    *size = 0;
    return nullptr;
}

// The embedded resources never change here.
void RegisterResourceChange(ResourceChange) {}

void RaiseThreadPriority() {}

// The sound is rendered through the mixer's offline device, never a sound card.
bool AudioOpen(int32_t) {
    return false;
}

void AudioPlayLoop(const int16_t*, uint32_t) {}

uint64_t AudioPosition() {
    return 0;
}

void AudioReset() {}

void AudioClose() {}

void AudioCommit() {}
