// The SDL2 back end's window side (Linux): message boxes, the main window with
// its GL context, the display mode, the event pump translated into window
// messages, the clock, the embedded resources and the thread calls.
#include "platform/platform.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>  // the framebuffer-object calls of the full-screen scaler
#include <SDL2/SDL_syswm.h>   // the X11 window behind the SDL window, for its class
#include <X11/Xutil.h>        // XSetClassHint
#include <unistd.h>           // _exit: ends the process without joining the audio threads

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/embedded.h"

// Constants -------------------------------------------------------------------------

enum : int { kWindowWidth = 800, kWindowHeight = 600 };
// Depth buffers to try, deepest first: X11 fixes the visual when the window is
// made, and an impossible request fails right there.
static const int kDepthChoices[] = {32, 24, 16, 0};
// The key code of every key with no Win32 virtual-key code here (never 27 or 123).
enum : uint32_t { kKeyOther = 0xFF };

// The full-screen scaler: the switched mode may be larger than 800 x 600 (the
// window system picks the nearest mode it has), while the program draws an
// 800 x 600 picture. In full screen the picture goes to an offscreen
// framebuffer of that size and each swap stretches it over the whole
// drawable (1:1 when the mode is exactly 800 x 600).
struct Scaler {
    bool on;
    GLuint framebuffer;
    GLuint renderbuffers[2];  // colour, depth
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
};

// State -------------------------------------------------------------------------------

struct SdlState {
    bool started;
    char failure[160];
    WindowProcedure procedure;
    char className[64];
    SDL_Window* window;
    SDL_GLContext context;
    uint32_t postedEvent;  // SDL user event type carrying a posted message
    bool fullScreen;
    bool displaySwitched;
    Scaler scaler;
};

static SdlState state;

// Helpers ---------------------------------------------------------------------------

// The Win32 virtual-key code of an SDL key: letters and digits as their upper
// case ASCII, Escape 27, F1..F12 112..123; anything else one code that means nothing.
static uint32_t VirtualKey(SDL_Keycode key) {
    if (key == SDLK_ESCAPE) return kKeyEscape;
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + static_cast<uint32_t>(key - SDLK_F1);
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<uint32_t>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<uint32_t>(key - SDLK_0);
    if (key == SDLK_SPACE) return ' ';
    if (key == SDLK_RETURN) return 13;
    return kKeyOther;
}

// The window message an SDL event stands for.
static void Translate(const SDL_Event& event, uint32_t* message, uintptr_t* wParam, intptr_t* lParam) {
    *message = kMessageNull;
    *wParam = 0;
    *lParam = 0;
    if (event.type == state.postedEvent) {
        *message = static_cast<uint32_t>(event.user.code);
        *wParam = reinterpret_cast<uintptr_t>(event.user.data1);
        *lParam = reinterpret_cast<intptr_t>(event.user.data2);
        return;
    }
    switch (event.type) {
        case SDL_KEYDOWN:
            *message = kMessageKeyDown;
            *wParam = VirtualKey(event.key.keysym.sym);
            return;
        case SDL_QUIT:  // also SIGTERM and SIGINT
            *message = kMessageClose;
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) *message = kMessageClose;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                *message = kMessageActivate;
                *wParam = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;  // WA_ACTIVE, WA_INACTIVE
            }
            return;
        default:
            return;
    }
}

// Names the X11 window's class (WM_CLASS) after the registered class.
static void SetWindowClass() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(state.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XClassHint hint;
    hint.res_name = state.className;
    hint.res_class = state.className;
    XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
}

// Sets up the scaler on the current context; off when the driver lacks
// framebuffer objects (the picture then sits in the lower left corner).
static void StartScaler() {
    Scaler& scaler = state.scaler;
    scaler.genFramebuffers = (PFNGLGENFRAMEBUFFERSPROC)SDL_GL_GetProcAddress("glGenFramebuffers");
    scaler.bindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)SDL_GL_GetProcAddress("glBindFramebuffer");
    scaler.genRenderbuffers = (PFNGLGENRENDERBUFFERSPROC)SDL_GL_GetProcAddress("glGenRenderbuffers");
    scaler.bindRenderbuffer = (PFNGLBINDRENDERBUFFERPROC)SDL_GL_GetProcAddress("glBindRenderbuffer");
    scaler.renderbufferStorage = (PFNGLRENDERBUFFERSTORAGEPROC)SDL_GL_GetProcAddress("glRenderbufferStorage");
    scaler.framebufferRenderbuffer =
        (PFNGLFRAMEBUFFERRENDERBUFFERPROC)SDL_GL_GetProcAddress("glFramebufferRenderbuffer");
    scaler.checkFramebufferStatus = (PFNGLCHECKFRAMEBUFFERSTATUSPROC)SDL_GL_GetProcAddress("glCheckFramebufferStatus");
    scaler.blitFramebuffer = (PFNGLBLITFRAMEBUFFERPROC)SDL_GL_GetProcAddress("glBlitFramebuffer");
    if (!SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") || !scaler.genFramebuffers || !scaler.bindFramebuffer ||
        !scaler.genRenderbuffers || !scaler.bindRenderbuffer || !scaler.renderbufferStorage ||
        !scaler.framebufferRenderbuffer || !scaler.checkFramebufferStatus || !scaler.blitFramebuffer) {
        return;
    }
    scaler.genFramebuffers(1, &scaler.framebuffer);
    scaler.bindFramebuffer(GL_FRAMEBUFFER, scaler.framebuffer);
    scaler.genRenderbuffers(2, scaler.renderbuffers);
    scaler.bindRenderbuffer(GL_RENDERBUFFER, scaler.renderbuffers[0]);
    scaler.renderbufferStorage(GL_RENDERBUFFER, GL_RGB8, kWindowWidth, kWindowHeight);
    scaler.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaler.renderbuffers[0]);
    // The deepest depth buffer it takes, as for the window.
    scaler.bindRenderbuffer(GL_RENDERBUFFER, scaler.renderbuffers[1]);
    const GLenum depthFormats[] = {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT16};
    for (GLenum format : depthFormats) {
        while (glGetError() != GL_NO_ERROR) {
        }
        scaler.renderbufferStorage(GL_RENDERBUFFER, format, kWindowWidth, kWindowHeight);
        if (glGetError() == GL_NO_ERROR) break;
    }
    scaler.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scaler.renderbuffers[1]);
    if (scaler.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        scaler.bindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    scaler.on = true;
}

// Stretches the offscreen picture over the drawable, which may still be
// growing to the new mode's size.
static void ShowScaledPicture() {
    Scaler& scaler = state.scaler;
    int width = kWindowWidth;
    int height = kWindowHeight;
    SDL_GL_GetDrawableSize(state.window, &width, &height);
    scaler.bindFramebuffer(GL_READ_FRAMEBUFFER, scaler.framebuffer);
    scaler.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    bool same = width == kWindowWidth && height == kWindowHeight;
    scaler.blitFramebuffer(0, 0, kWindowWidth, kWindowHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                           same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(state.window);
    scaler.bindFramebuffer(GL_FRAMEBUFFER, scaler.framebuffer);
}

// Without a window manager nobody resizes a full-screen X11 window to the
// mode that SDL picked; a larger mode would leave the rest of the screen
// uncovered. The scaler then fills the whole window.
static void CoverScreen(int width, int height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(state.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XMoveResizeWindow(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XFlush(info.info.x11.display);
}

static int ShowBox(const char* text, const char* caption, const SDL_MessageBoxButtonData* buttons, int count) {
    SDL_MessageBoxData box;
    memset(&box, 0, sizeof box);
    box.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = state.window;
    box.title = caption;
    box.message = text;
    box.numbuttons = count;
    box.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
    return pressed;
}

// Public functions ----------------------------------------------------------------------

bool StartPlatform() {
    if (state.started) return true;
    // Only the window systems the session names are tried (SDL_VIDEODRIVER
    // overrides): probing others prints their own complaints.
    if (!getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
    // Without a display SDL falls back to its invisible "offscreen" driver and
    // everything "works"; only a real window system will do.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        snprintf(state.failure, sizeof state.failure, "no display (DISPLAY is not set or cannot be opened: %s)",
                 SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (strcmp(driver, "x11") != 0 && strcmp(driver, "wayland") != 0)) {
        snprintf(state.failure, sizeof state.failure, "no display (DISPLAY is not set or cannot be opened)");
        SDL_Quit();
        return false;
    }
    state.postedEvent = SDL_RegisterEvents(1);
    SDL_DisableScreenSaver();
    state.started = true;
    return true;
}

const char* PlatformFailure() {
    return state.failure;
}

BoxAnswer AskYesNoCancel(const char* text, const char* caption) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {0, 2, "No"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 3, "Cancel"},
    };
    SDL_Window* owner = state.window;
    state.window = nullptr;  // the question has no owner
    int pressed = ShowBox(text, caption, buttons, 3);
    state.window = owner;
    if (pressed == 1) return BoxAnswer::Yes;
    if (pressed == 3) return BoxAnswer::Cancel;
    return BoxAnswer::No;
}

void ShowOkBox(const char* text, const char* caption) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "OK"},
    };
    ShowBox(text, caption, buttons, 1);
}

bool RegisterWindowClass(const char* className, WindowProcedure procedure) {
    if (!state.started || !className || !procedure) return false;
    snprintf(state.className, sizeof state.className, "%s", className);
    SDL_SetHint(SDL_HINT_APP_NAME, className);
    state.procedure = procedure;
    return true;
}

bool CreateMainWindow(const char* title, bool fullScreen) {
    if (!state.started || state.window) return false;
    // Loading the GL library first tells a display without GLX from one that
    // has GLX but no fitting visual: both would only fail the window below.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        snprintf(state.failure, sizeof state.failure, "no GLX on this display (%s)", SDL_GetError());
        return false;
    }
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (fullScreen) flags |= SDL_WINDOW_BORDERLESS;
    // The pixel format: 8 bits each of red, green and blue, no alpha, double
    // buffered, and the deepest depth buffer the driver gives.
    for (int depth : kDepthChoices) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
        state.window = SDL_CreateWindow(title, 0, 0, kWindowWidth, kWindowHeight, flags);
        if (state.window) break;
    }
    if (!state.window) {
        snprintf(state.failure, sizeof state.failure,
                 "no pixel format with 8-bit red, green and blue, double buffered (%s)", SDL_GetError());
        return false;
    }
    state.fullScreen = fullScreen;
    SetWindowClass();
    SDL_RaiseWindow(state.window);
    return true;
}

void PlaceMainWindowTopmost(int x, int y, int width, int height) {
    if (!state.window) return;
    SDL_SetWindowAlwaysOnTop(state.window, SDL_TRUE);
    SDL_SetWindowSize(state.window, width, height);
    SDL_SetWindowPosition(state.window, x, y);
    SDL_ShowWindow(state.window);
}

static SDL_DisplayMode DesktopMode() {
    SDL_DisplayMode mode;
    int display = state.window ? SDL_GetWindowDisplayIndex(state.window) : 0;
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) memset(&mode, 0, sizeof mode);
    return mode;
}

int ScreenWidth() {
    return DesktopMode().w;
}
int ScreenHeight() {
    return DesktopMode().h;
}

void SetCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

// Notes why the display mode switch failed; false.
static bool SwitchFailed(int width, int height) {
    snprintf(state.failure, sizeof state.failure, "the display cannot switch to %d x %d", width, height);
    return false;
}

bool SwitchDisplayMode(int width, int height, int bitsPerPixel) {
    if (!state.window) return false;
    SDL_DisplayMode wanted;
    memset(&wanted, 0, sizeof wanted);
    wanted.format = bitsPerPixel == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_UNKNOWN;
    wanted.w = width;
    wanted.h = height;
    if (SDL_SetWindowDisplayMode(state.window, &wanted) != 0) return SwitchFailed(width, height);
    if (SDL_SetWindowFullscreen(state.window, SDL_WINDOW_FULLSCREEN) != 0) return SwitchFailed(width, height);
    state.displaySwitched = true;
    // SDL accepts the switch even when no mode fits; the mode it then cannot
    // name is the failure (a screen smaller than the mode).
    SDL_DisplayMode actual;
    if (SDL_GetWindowDisplayMode(state.window, &actual) != 0) return SwitchFailed(width, height);
    if (actual.w < width || actual.h < height) return SwitchFailed(width, height);
    CoverScreen(actual.w, actual.h);
    return true;
}

void RestoreDisplayMode() {
    if (!state.window || !state.displaySwitched) return;
    SDL_SetWindowFullscreen(state.window, 0);
    state.displaySwitched = false;
}

bool CreateGlContext(int colourBits, int depthBits) {
    (void)colourBits;
    (void)depthBits;  // chosen with the window (CreateMainWindow)
    if (!state.window) return false;
    state.context = SDL_GL_CreateContext(state.window);
    if (!state.context) {
        snprintf(state.failure, sizeof state.failure, "the GL context was refused (%s)", SDL_GetError());
        return false;
    }
    if (SDL_GL_MakeCurrent(state.window, state.context) != 0) {
        snprintf(state.failure, sizeof state.failure, "the GL context cannot be made current (%s)", SDL_GetError());
        return false;
    }
    if (state.displaySwitched) StartScaler();
    return true;
}

void SwapMainBuffers() {
    if (!state.window) return;
    if (state.scaler.on) {
        ShowScaledPicture();
        return;
    }
    SDL_GL_SwapWindow(state.window);
}

void DestroyPlatformWindow() {
    if (!state.window) return;
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
}

bool MainWindowExists() {
    return state.window != nullptr;
}

bool PumpOneMessage() {
    SDL_Event event;
    if (!SDL_PollEvent(&event)) return false;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    Translate(event, &message, &wParam, &lParam);
    if (state.procedure) state.procedure(message, wParam, lParam);
    return true;
}

void PostMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = state.postedEvent;
    event.user.windowID = state.window ? SDL_GetWindowID(state.window) : 0;
    event.user.code = static_cast<Sint32>(message);
    event.user.data1 = reinterpret_cast<void*>(wParam);
    event.user.data2 = reinterpret_cast<void*>(lParam);
    SDL_PushEvent(&event);
}

// Nothing waits for a quit message here: the pump never looks for one.
void PostQuit(int exitCode) {
    (void)exitCode;
}

intptr_t DefaultWindowProcedure(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    (void)message;
    (void)wParam;
    (void)lParam;
    return 0;
}

void EndProcess(int exitCode) {
    // The mixing and audio threads keep running until the process ends; a
    // normal exit would run static destructors under them.
    fflush(nullptr);
    _exit(exitCode);
}

uint32_t ClockMilliseconds() {
    return SDL_GetTicks();
}

const uint8_t* FindRawData(uint16_t id, uint32_t* size) {
    size_t count = 0;
    const EmbeddedResource* resources = EmbeddedResources(&count);
    for (size_t i = 0; i < count; ++i) {
        if (resources[i].id == id) {
            *size = static_cast<uint32_t>(resources[i].end - resources[i].begin);
            return resources[i].begin;
        }
    }
    *size = 0;
    return nullptr;
}

// The embedded resources never change here.
void RegisterResourceChange(ResourceChange) {}

void RaiseThreadPriority() {
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
}
