// The Win32 back end's window side (Windows): message boxes, the main window
// with its WGL context, the display mode, the message queue with the window
// procedure, the clock, the "RAWDATA" resources and the thread calls. Each
// platform.h call is the Win32 call of the same meaning; the message codes
// platform.h gives equal the Win32 values, so messages pass through unchanged.
#include "platform/platform.h"

#include <windows.h>  // user32, gdi32, kernel32, WGL, and mmsystem.h: timeGetTime

#include <cstdio>  // fflush before the process ends
#include <cstring>

// Constants -------------------------------------------------------------------------

enum : int { kWindowWidth = 800, kWindowHeight = 600 };
static const char kResourceType[] = "RAWDATA";
// The records as the display and pixel-format calls expect them.
static_assert(sizeof(DEVMODEA) == 156, "DEVMODEA is a 156-byte record");
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "PIXELFORMATDESCRIPTOR is a 40-byte record");

// State -------------------------------------------------------------------------------

// Main thread only.
struct Win32State {
    WindowProcedure procedure;
    char className[64];
    HWND window;
    HDC deviceContext;  // of the main window (CS_OWNDC); obtained once, never released
    HGLRC glContext;    // created once, never deleted
    // The window whose message the window procedure is handling, so that
    // DefaultWindowProcedure reaches the right one; messages sent while the
    // window is being created arrive before CreateWindowExA has returned it.
    HWND dispatching;
    char failure[160];  // PlatformFailure: why the last failing window or GL call failed
};

static Win32State state;

// Helpers ---------------------------------------------------------------------------

// The class's real window procedure: every message of the main window goes to
// the procedure the application registered, with its Win32 code unchanged.
static LRESULT CALLBACK ClassWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!state.procedure) return DefWindowProcW(window, message, wParam, lParam);
    // Messages nest (DefWindowProcW and DestroyWindow send others synchronously).
    HWND outer = state.dispatching;
    state.dispatching = window;
    intptr_t result = state.procedure(message, wParam, lParam);
    state.dispatching = outer;
    return result;
}

// Notes why a window or GL call failed, with the system's error code; false.
static bool Failed(const char* why) {
    snprintf(state.failure, sizeof state.failure, "%s (error %lu)", why, static_cast<unsigned long>(GetLastError()));
    return false;
}

static HINSTANCE ModuleInstance() {
    return GetModuleHandleA(nullptr);
}

// Public functions ----------------------------------------------------------------------

// There is always a desktop to show things on.
bool StartPlatform() {
    return true;
}

const char* PlatformFailure() {
    return state.failure;
}

BoxAnswer AskYesNoCancel(const char* text, const char* caption) {
    int pressed = MessageBoxA(nullptr, text, caption, MB_YESNOCANCEL);
    if (pressed == IDYES) return BoxAnswer::Yes;
    if (pressed == IDCANCEL) return BoxAnswer::Cancel;
    return BoxAnswer::No;  // IDNO, or 0 when no box could be shown
}

void ShowOkBox(const char* text, const char* caption) {
    MessageBoxA(state.window, text, caption, MB_OK);
}

bool RegisterWindowClass(const char* className, WindowProcedure procedure) {
    if (!className || !procedure) return false;
    size_t length = strlen(className);
    if (length >= sizeof state.className) return false;
    memcpy(state.className, className, length + 1);
    state.procedure = procedure;
    // A Unicode class (W calls), so that the UTF-8 title reaches the caption
    // as it is, not through the ANSI code page; no message the window
    // procedure handles carries text.
    wchar_t wideClass[64];
    if (MultiByteToWideChar(CP_UTF8, 0, className, -1, wideClass, 64) == 0) return Failed("bad window class name");
    WNDCLASSW windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ClassWindowProcedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = ModuleInstance();
    windowClass.hIcon = nullptr;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = wideClass;
    if (RegisterClassW(&windowClass) == 0) return Failed("the window class was refused");
    return true;
}

bool CreateMainWindow(const char* title, bool fullScreen) {
    if (state.window) return false;
    DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (!fullScreen) style |= WS_CAPTION;
    // The title is UTF-8; an invalid one shows as an empty caption.
    wchar_t wideTitle[256];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, title, -1, wideTitle, 256) == 0) wideTitle[0] = L'\0';
    wchar_t wideClass[64];
    if (MultiByteToWideChar(CP_UTF8, 0, state.className, -1, wideClass, 64) == 0) wideClass[0] = L'\0';
    state.window = CreateWindowExW(WS_EX_APPWINDOW, wideClass, wideTitle, style, 0, 0, kWindowWidth, kWindowHeight,
                                   nullptr, nullptr, ModuleInstance(), nullptr);
    if (!state.window) return Failed("the window cannot be made");
    ShowWindow(state.window, SW_SHOW);
    SetForegroundWindow(state.window);
    SetFocus(state.window);
    return true;
}

void PlaceMainWindowTopmost(int x, int y, int width, int height) {
    if (!state.window) return;
    SetWindowPos(state.window, HWND_TOPMOST, x, y, width, height, SWP_SHOWWINDOW);
}

int ScreenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}

int ScreenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}

void SetCursorVisible(bool visible) {
    ShowCursor(visible ? TRUE : FALSE);
}

// A plain dynamic change (flags 0): the mode record names only the size and
// the colour depth, no refresh rate.
bool SwitchDisplayMode(int width, int height, int bitsPerPixel) {
    DEVMODEA mode;
    memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    if (ChangeDisplaySettingsA(&mode, 0) == DISP_CHANGE_SUCCESSFUL) return true;
    snprintf(state.failure, sizeof state.failure, "the display cannot switch to %d x %d", width, height);
    return false;
}

// Back to the mode stored in the registry; with nothing switched it changes nothing.
void RestoreDisplayMode() {
    ChangeDisplaySettingsA(nullptr, 0);
}

bool CreateGlContext(int colourBits, int depthBits) {
    if (!state.window) return false;
    state.deviceContext = GetDC(state.window);
    if (!state.deviceContext) return false;
    // Every other field zero: no alpha, accumulation, stencil or auxiliary
    // buffers; the main plane.
    PIXELFORMATDESCRIPTOR descriptor;
    memset(&descriptor, 0, sizeof descriptor);
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = static_cast<BYTE>(colourBits);
    descriptor.cDepthBits = static_cast<BYTE>(depthBits);
    descriptor.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(state.deviceContext, &descriptor);
    if (format == 0) return Failed("no pixel format with OpenGL, double buffered");
    if (!SetPixelFormat(state.deviceContext, format, &descriptor)) return Failed("the pixel format was refused");
    state.glContext = wglCreateContext(state.deviceContext);
    if (!state.glContext) return Failed("the GL context was refused");
    if (!wglMakeCurrent(state.deviceContext, state.glContext)) return Failed("the GL context cannot be made current");
    return true;
}

void SwapMainBuffers() {
    if (state.deviceContext) SwapBuffers(state.deviceContext);
}

void DestroyPlatformWindow() {
    if (!state.window) return;
    DestroyWindow(state.window);
    state.window = nullptr;
}

bool MainWindowExists() {
    return state.window != nullptr;
}

// Any message for any window of the thread; never waits, never looks for WM_QUIT.
bool PumpOneMessage() {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
}

void PostMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    PostMessageA(state.window, message, wParam, lParam);
}

void PostQuit(int exitCode) {
    PostQuitMessage(exitCode);
}

intptr_t DefaultWindowProcedure(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND window = state.dispatching ? state.dispatching : state.window;
    return DefWindowProcW(window, message, wParam, lParam);
}

void EndProcess(int exitCode) {
    fflush(nullptr);
    // The close path has stopped the music first (no mixing thread, the
    // wave-out device closed): threads still running at ExitProcess are cut
    // off anywhere, and under Wine that faulted now and then (SIGSEGV).
    // ExitProcess ends what remains without running static destructors.
    ExitProcess(static_cast<UINT>(exitCode));
}

uint32_t ClockMilliseconds() {
    return timeGetTime();
}

const uint8_t* FindRawData(uint16_t id, uint32_t* size) {
    *size = 0;
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), kResourceType);
    if (!resource) return nullptr;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    if (!loaded) return nullptr;
    const void* bytes = LockResource(loaded);
    if (!bytes) return nullptr;
    *size = SizeofResource(nullptr, resource);
    return static_cast<const uint8_t*>(bytes);
}

// The embedded resources never change here.
void RegisterResourceChange(ResourceChange) {}

void RaiseThreadPriority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}
