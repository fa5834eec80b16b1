// The application shell: start-up sequence, window and GL context, window
// procedure, loading bar and the fatal box.
#include "app/shell.h"

#include <cstdio>   // the one stderr line when OpenGL cannot be set up
#include <cstring>  // memcpy of the title
#include <string>
#include <string_view>

#include "assets/assets.h"           // decoders, sprite, textures, AssetFailure, resource ids
#include "greeting/greeting_data.h"  // the title rule and the default title
#include "music/music.h"             // StartMusic, StopMusic
#include "platform/gl.h"
#include "platform/platform.h"
#include "scene/scene.h"  // SetScreenProjection, InitParticleField, RunFrameLoop

// Constants -------------------------------------------------------------------------

static const char kQuestion[] = "Fullscreen?";
static const char kQuestionCaption[] = "Do you want...";
static const char kClassName[] = "wobix";
static const char kGlError[] = "OGL error :)";
static const char kFatalCaption[] = "Damn";

enum : int { kWidth = 800, kHeight = 600, kColourBits = 32, kDepthBits = 32, kBitsPerPixel = 32 };

// The loading bar, in screen space with y upward.
static const float kBarLeft = 50.0f;
static const float kBarRight = 750.0f;
static const float kBarBottom = 229.0f;
static const float kBarTop = 251.0f;

// State -------------------------------------------------------------------------------

static struct {
    int32_t loadingStep;
    char title[kTitleMaxBytes + 1];  // WindowTitle's answer, NUL-terminated
} state;

// Helpers ---------------------------------------------------------------------------

// Shows the one fatal box (owned by the main window when it exists) and ends
// the process with exit code 0; nothing is undone first.
[[noreturn]] static void Fatal(const char* text) {
    ShowOkBox(text, kFatalCaption);
    EndProcess(0);
}

// A decoder that found its resource missing or short ends the start-up.
static void RequireAsset(bool decoded) {
    if (decoded) return;
    const char* failure = AssetFailure();
    Fatal(failure && failure[0] ? failure : "an embedded resource is missing");
}

// Ends the start-up because the window or its OpenGL context cannot be made:
// the platform's reason on stderr (the box only says "OGL error :)"), then
// the box.
[[noreturn]] static void FatalGl() {
    const char* why = PlatformFailure();
    fprintf(stderr, "wobix: cannot set up OpenGL: %s\n", why && why[0] ? why : "no reason given");
    Fatal(kGlError);
}

// Public functions ----------------------------------------------------------------------

float LoadingBarEnd(int32_t step) {
    return static_cast<float>(static_cast<double>(step) / static_cast<double>(kLoadingFrames) * 700.0 + 50.0);
}

const char* WindowTitle() {
    uint32_t size = 0;
    const uint8_t* bytes = FindRawData(kResourceTitle, &size);
    // The greeting's title when it is one make-greeting would write, else the default.
    std::string error;
    if (!bytes || !CheckTitle(std::string_view(reinterpret_cast<const char*>(bytes), size), &error))
        return kDefaultTitle;
    memcpy(state.title, bytes, size);
    state.title[size] = '\0';
    return state.title;
}

int32_t LoadingStep() {
    return state.loadingStep;
}

void RestoreDisplay() {
    RestoreDisplayMode();
    SetCursorVisible(true);
}

void DestroyMainWindow() {
    if (MainWindowExists()) DestroyPlatformWindow();
}

intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case kMessageClose:
            // The sound first: no thread of ours or of the device's driver
            // may still run while the process ends.
            StopMusic();
            RestoreDisplay();
            DestroyMainWindow();
            PostQuit(0);
            EndProcess(0);
        case kMessageKeyDown:
            // Posted, not handled here: a later pump takes the close.
            if (wParam == kKeyEscape || wParam == kKeyF12) PostMainWindowMessage(kMessageClose, 0, 0);
            return 0;
        case kMessageSysCommand:
            if (wParam == kCommandScreenSave || wParam == kCommandMonitorPower) return 0;  // refused
            return DefaultWindowProcedure(message, wParam, lParam);
        case kMessageActivate:
            return 0;
        default:
            return DefaultWindowProcedure(message, wParam, lParam);
    }
}

void CreateGlWindow(bool fullScreen) {
    if (!RegisterWindowClass(kClassName, WindowProc)) FatalGl();
    if (!CreateMainWindow(WindowTitle(), fullScreen)) FatalGl();
    if (fullScreen) {
        SetCursorVisible(false);
    } else {
        PlaceMainWindowTopmost((ScreenWidth() - kWidth) / 2, (ScreenHeight() - kHeight) / 2, kWidth, kHeight);
    }
    // The mode changes after the window exists, which then covers the screen.
    if (fullScreen && !SwitchDisplayMode(kWidth, kHeight, kBitsPerPixel)) FatalGl();
    if (!CreateGlContext(kColourBits, kDepthBits)) FatalGl();
    SetInitialGlState();
}

void DrawLoadingFrame() {
    PumpOneMessage();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetScreenProjection();
    glPushMatrix();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    float x = LoadingBarEnd(state.loadingStep);
    // The track comes second over the same pixels; the depth test (GL_LESS)
    // keeps it behind the progress part, which already wrote depth 0.5.
    glBegin(GL_QUADS);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertex3f(kBarLeft, kBarTop, 0.0f);
    glVertex3f(kBarLeft, kBarBottom, 0.0f);
    glVertex3f(x, kBarBottom, 0.0f);
    glVertex3f(x, kBarTop, 0.0f);
    glColor3f(0.5f, 0.5f, 0.5f);
    glVertex3f(kBarLeft, kBarTop, 0.0f);
    glVertex3f(kBarLeft, kBarBottom, 0.0f);
    glVertex3f(kBarRight, kBarBottom, 0.0f);
    glVertex3f(kBarRight, kBarTop, 0.0f);
    glEnd();
    glPopMatrix();
    SwapMainBuffers();
    state.loadingStep++;
}

void RunStartUp() {
    BoxAnswer answer = AskYesNoCancel(kQuestion, kQuestionCaption);
    if (answer == BoxAnswer::Cancel) EndProcess(0);
    CreateGlWindow(answer == BoxAnswer::Yes);

    RequireAsset(DecodeBackground());
    DrawLoadingFrame();
    RequireAsset(DecodePhotos());
    DrawLoadingFrame();
    BuildParticleSprite();
    DrawLoadingFrame();
    RequireAsset(DecodeStrips());
    DrawLoadingFrame();
    InitParticleField();
    DrawLoadingFrame();
    CreateBackgroundTexture();
    DrawLoadingFrame();
    for (int slot = 1; slot <= kPhotoCount; slot++) {
        CreatePhotoTexture(slot);
        DrawLoadingFrame();
    }
    for (int slot = 1; slot <= kStripCount; slot++) {
        CreateStripTexture(slot);
        DrawLoadingFrame();
    }

    StartMusic(kResourceTune);  // without sound the demo still runs
    RunFrameLoop(ClockMilliseconds());
}
