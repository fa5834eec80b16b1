// The browser back end: the window is an 800 x 600 canvas the page scales,
// the boxes are page overlays, the clock is the page's, the resources come
// from the page (which has read and checked its data block), and the audio
// device is Web Audio.
//
// In the maker's live preview the page is handed changed resources by
// message; the next swap takes them over and calls the functions registered
// with RegisterResourceChange (the layers that own pictures, strips and the
// tune swap them into the running program).
//
// The program runs as it does on the desktop, one blocking code path: the
// question waits for a click (the page resolves a promise), and every swap
// waits for the browser's next animation frame. The page has no threads: no
// mixing thread runs here; the audio callback calls the registered audio
// refill after it has taken its frames, and so do a page timer and every swap.
// The page side of each call is in the page's own script (wobixPage in
// shell.html); this file only passes numbers and text, never evaluates data.
#include "platform/platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>  // the WebGL context on the canvas

#include <cstdio>  // snprintf: the failure reason
#include <cstring>
#include <new>  // std::nothrow: data that does not fit is missing data

#include "platform/web/gl11.h"  // StartWebGl, FlushWebGl, ReadWebGlPixels

// Constants -------------------------------------------------------------------------
enum : int { kCanvasWidth = 800, kCanvasHeight = 600 };
enum : int { kMaxResources = 64, kQueueLength = 64, kMaxCallbackFrames = 16384 };

// State -----------------------------------------------------------------------------
struct QueuedMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// A resource copied from the page, kept for the program's life.
struct Resource {
    uint16_t id;
    const uint8_t* bytes;
    uint32_t size;
};

static struct {
    WindowProcedure procedure;
    AudioRefill refill;  // RegisterAudioRefill: the pass that keeps the ring filled
    char failure[160];   // PlatformFailure: why the last failing window or GL call failed
    bool windowExists;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context;
    QueuedMessage posted[kQueueLength];
    int postedCount;
    Resource resources[kMaxResources];
    int resourceCount;
    ResourceChange listeners[kMaxResourceChangeListeners];  // RegisterResourceChange
    int listenerCount;
    // Audio: the ring the mixer loops over, where the callback reads next, and
    // the bytes it has taken since AudioPlayLoop.
    const uint8_t* ring;
    uint32_t ringBytes;
    uint32_t offset;
    uint64_t position;
    float channels[2][kMaxCallbackFrames];  // the callback's left and right output
    uint8_t capture[kCanvasWidth * kCanvasHeight * 4];
} web;

// The page's side ----------------------------------------------------------------------
// clang-format off
EM_ASYNC_JS(int, PageAsk, (const char* text, const char* caption), {
    return await Module.page.ask(UTF8ToString(text), UTF8ToString(caption));
});
EM_ASYNC_JS(void, PageOkBox, (const char* text, const char* caption), {
    await Module.page.okBox(UTF8ToString(text), UTF8ToString(caption));
});
EM_ASYNC_JS(void, PageNextFrame, (), {
    await Module.page.nextFrame();
});
EM_ASYNC_JS(void, PageWaitForever, (), {
    await new Promise(function () {});
});
EM_JS(void, PageShowCanvas, (const char* title, int fullScreen), {
    Module.page.showCanvas(UTF8ToString(title), fullScreen != 0);
});
EM_JS(void, PageEnd, (int exitCode), {
    Module.page.end(exitCode);
});
EM_JS(int, PageClock, (), {
    return Module.page.clock() >>> 0;
});
EM_JS(int, PageScreenSize, (int height), {
    return height ? screen.height : screen.width;
});
EM_JS(int, PageNextMessage, (), {
    return Module.page.nextMessage();
});
EM_JS(int, PageResourceSize, (int id), {
    const bytes = Module.page.resource(id);
    return bytes ? bytes.length : -1;
});
EM_JS(void, PageResourceCopy, (int id, uint8_t* target), {
    HEAPU8.set(Module.page.resource(id), target);
});
EM_JS(int, PageAudioOpen, (int rate), {
    return Module.page.audioOpen(Module, rate) ? 1 : 0;
});
EM_JS(void, PageAudioClose, (), {
    Module.page.audioClose();
});
EM_JS(int, PageTakeChanges, (uint16_t* ids, int most), {
    return Module.page.takeChanges(HEAPU16, ids >> 1, most);
});
EM_JS(int, PageCaptureWanted, (), {
    return Module.page.captureWanted() ? 1 : 0;
});
EM_JS(void, PageCaptureTaken, (const uint8_t* pixels, int bytes, int clock), {
    Module.page.captureTaken(HEAPU8.slice(pixels, pixels + bytes), clock >>> 0);
});
// clang-format on

// Helpers ---------------------------------------------------------------------------

// The page's resource with this id, copied into the program's memory the
// first time it is asked for; null when the page has none (or memory is out:
// data that does not fit is missing data).
static const Resource* PageResource(uint16_t id) {
    for (int i = 0; i < web.resourceCount; i++) {
        if (web.resources[i].id == id) return &web.resources[i];
    }
    int size = PageResourceSize(id);
    if (size < 0 || web.resourceCount == kMaxResources) return nullptr;
    uint8_t* bytes = new (std::nothrow) uint8_t[size > 0 ? size : 1];
    if (!bytes) return nullptr;
    PageResourceCopy(id, bytes);
    web.resources[web.resourceCount] = {id, bytes, uint32_t(size)};
    return &web.resources[web.resourceCount++];
}

// Lets go of the copy of a resource the page has replaced: the next
// FindRawData copies the new bytes.
static void ForgetResource(uint16_t id) {
    for (int i = 0; i < web.resourceCount; i++) {
        if (web.resources[i].id != id) continue;
        delete[] web.resources[i].bytes;
        web.resources[i] = web.resources[--web.resourceCount];
        return;
    }
}

// The resources the page has been handed since the last swap, once someone
// listens: the old copies go, then every listener hears the ids.
static void TakeResourceChanges() {
    if (web.listenerCount == 0) return;
    uint16_t ids[kMaxResources];
    int count = PageTakeChanges(ids, kMaxResources);
    if (count <= 0) return;
    for (int i = 0; i < count; i++) ForgetResource(ids[i]);
    for (int i = 0; i < web.listenerCount; i++) web.listeners[i](ids, count);
}

// Calls the registered refill, if there is one.
static void Refill() {
    if (web.refill) web.refill();
}

// The page's key and window events: a message code and its key in one number.
static bool TakePageMessage(QueuedMessage* taken) {
    int packed = PageNextMessage();
    if (packed < 0) return false;
    *taken = {uint32_t(packed) >> 16, uintptr_t(packed & 0xFFFF), 0};
    return true;
}

// Public functions --------------------------------------------------------------------

bool StartPlatform() {
    return true;
}

const char* PlatformFailure() {
    return web.failure;
}

BoxAnswer AskYesNoCancel(const char* text, const char* caption) {
    int answer = PageAsk(text, caption);
    if (answer == 0) return BoxAnswer::Yes;
    if (answer == 2) return BoxAnswer::Cancel;
    return BoxAnswer::No;
}

void ShowOkBox(const char* text, const char* caption) {
    PageOkBox(text, caption);
}

bool RegisterWindowClass(const char* className, WindowProcedure procedure) {
    if (!className || !procedure) {
        snprintf(web.failure, sizeof web.failure, "the window class was refused (no name or no procedure)");
        return false;
    }
    web.procedure = procedure;
    return true;
}

bool CreateMainWindow(const char* title, bool fullScreen) {
    if (web.windowExists) {
        snprintf(web.failure, sizeof web.failure, "the main window exists already");
        return false;
    }
    PageShowCanvas(title, fullScreen ? 1 : 0);
    web.windowExists = true;
    return true;
}

// The page places and scales the canvas itself.
void PlaceMainWindowTopmost(int, int, int, int) {}

int ScreenWidth() {
    return PageScreenSize(0);
}
int ScreenHeight() {
    return PageScreenSize(1);
}

// The page hides the cursor over the canvas in full screen.
void SetCursorVisible(bool) {}

// Full screen was asked for in the click that answered the question (a
// browser allows it only there); the canvas keeps drawing 800 x 600.
bool SwitchDisplayMode(int width, int height, int) {
    if (width == kCanvasWidth && height == kCanvasHeight) return true;
    snprintf(web.failure, sizeof web.failure, "the display cannot switch to %d x %d", width, height);
    return false;
}

void RestoreDisplayMode() {}

bool CreateGlContext(int, int) {
    if (!web.windowExists) {
        snprintf(web.failure, sizeof web.failure, "the GL context needs the main window first");
        return false;
    }
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    web.context = emscripten_webgl_create_context("#canvas", &attributes);
    if (web.context <= 0) {
        snprintf(web.failure, sizeof web.failure, "the WebGL context was refused (result %d)", int(web.context));
        return false;
    }
    EMSCRIPTEN_RESULT made = emscripten_webgl_make_context_current(web.context);
    if (made != EMSCRIPTEN_RESULT_SUCCESS) {
        snprintf(web.failure, sizeof web.failure, "the WebGL context cannot be made current (result %d)", int(made));
        return false;
    }
    if (!StartWebGl()) {
        snprintf(web.failure, sizeof web.failure, "%s", WebGlFailure());
        return false;
    }
    return true;
}

void SwapMainBuffers() {
    if (!web.windowExists) return;
    FlushWebGl();
    if (PageCaptureWanted()) {
        ReadWebGlPixels(kCanvasWidth, kCanvasHeight, web.capture);
        PageCaptureTaken(web.capture, int(sizeof web.capture), int(ClockMilliseconds()));
    }
    Refill();  // a timer of its own besides the audio callback
    PageNextFrame();
    TakeResourceChanges();
}

void DestroyPlatformWindow() {
    web.windowExists = false;
}

bool MainWindowExists() {
    return web.windowExists;
}

bool PumpOneMessage() {
    QueuedMessage taken;
    if (web.postedCount > 0) {
        taken = web.posted[0];
        web.postedCount--;
        std::memmove(web.posted, web.posted + 1, size_t(web.postedCount) * sizeof(QueuedMessage));
    } else if (!TakePageMessage(&taken)) {
        return false;
    }
    if (web.procedure) web.procedure(taken.message, taken.wParam, taken.lParam);
    return true;
}

void PostMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (web.postedCount == kQueueLength) return;  // a full queue drops, as a full Win32 queue does
    web.posted[web.postedCount++] = {message, wParam, lParam};
}

void PostQuit(int) {}

intptr_t DefaultWindowProcedure(uint32_t, uintptr_t, intptr_t) {
    return 0;
}

// The page stops the sound, leaves full screen and shows its end card; this
// program then waits for nothing, for ever (a page cannot end its program,
// and the next run is a new instance).
void EndProcess(int exitCode) {
    AudioReset();
    PageEnd(exitCode);
    for (;;) PageWaitForever();
}

uint32_t ClockMilliseconds() {
    return uint32_t(PageClock());
}

const uint8_t* FindRawData(uint16_t id, uint32_t* size) {
    const Resource* resource = PageResource(id);
    *size = resource ? resource->size : 0;
    return resource ? resource->bytes : nullptr;
}

void RaiseThreadPriority() {}

bool PlatformHasThreads() {
    return false;
}

void RegisterAudioRefill(AudioRefill refill) {
    web.refill = refill;
}

void RegisterResourceChange(ResourceChange change) {
    if (!change || web.listenerCount == kMaxResourceChangeListeners) return;
    for (int i = 0; i < web.listenerCount; i++) {
        if (web.listeners[i] == change) return;
    }
    web.listeners[web.listenerCount++] = change;
}

// Audio device -------------------------------------------------------------------------

bool AudioOpen(int32_t rate) {
    return PageAudioOpen(rate) != 0;
}

void AudioPlayLoop(const int16_t* buffer, uint32_t bytes) {
    web.ring = reinterpret_cast<const uint8_t*>(buffer);
    web.ringBytes = bytes - bytes % 4;
    web.offset = 0;
    web.position = 0;
}

uint64_t AudioPosition() {
    return web.position;
}

void AudioReset() {
    web.ring = nullptr;
    web.ringBytes = 0;
    web.offset = 0;
}

void AudioClose() {
    AudioReset();
    PageAudioClose();
}

// One thread: what the mixer wrote is what the callback reads.
void AudioCommit() {}

// The page's audio callback: the next frames of the ring as floats (value /
// 32768, exact), left then right; then the registered refill rewrites the
// blocks it has finished. Silence while nothing plays.
extern "C" EMSCRIPTEN_KEEPALIVE float* WebAudioFill(int frames) {
    if (frames < 0) frames = 0;
    if (frames > kMaxCallbackFrames) frames = kMaxCallbackFrames;
    for (int i = 0; i < frames; i++) {
        if (!web.ring || web.ringBytes == 0) {
            web.channels[0][i] = web.channels[1][i] = 0.0f;
            continue;
        }
        int16_t left, right;
        std::memcpy(&left, web.ring + web.offset, 2);
        std::memcpy(&right, web.ring + web.offset + 2, 2);
        web.channels[0][i] = float(left) / 32768.0f;
        web.channels[1][i] = float(right) / 32768.0f;
        web.offset += 4;
        if (web.offset >= web.ringBytes) web.offset = 0;
        web.position += 4;
    }
    Refill();
    return &web.channels[0][0];
}

// The page's timer: refills what the device has finished (the audio callback
// does the same; this covers a callback that came late).
extern "C" EMSCRIPTEN_KEEPALIVE void WebRefill() {
    Refill();
}
