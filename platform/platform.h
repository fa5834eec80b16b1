// platform: the contract every back end implements, and the only place that
// includes SDL or an operating-system header. Back ends: sdl/ (Linux),
// win32/ (Windows), web/ (the browser: the greeting page's platform.cpp and
// the page video's video_platform.cpp), headless/ (tests: no window, a clock
// the test sets, an audio device the test drives).
//
// What it gives: the two message boxes; one main window with a
// double-buffered OpenGL context; the display-mode switch and back; cursor
// hide/show; a message queue with a window procedure; a millisecond clock;
// the embedded resources; thread priority; an audio device that
// loops one buffer and reports its position, the audio refill hook, and the
// resource-change hook (resources replaced while the program runs).
//
// Call order (main thread): StartPlatform -> AskYesNoCancel ->
// RegisterWindowClass -> CreateMainWindow -> [SwitchDisplayMode] ->
// CreateGlContext -> PumpOneMessage / SwapMainBuffers ... -> RestoreDisplayMode
// -> DestroyPlatformWindow -> EndProcess. Clock, resources, threads and the
// audio device need no window. The audio refill (RegisterAudioRefill) and the
// resource-change functions (RegisterResourceChange) are registered by the
// layers above before the platform needs them: music/ registers both, scene/
// its resource change.
// Threads: everything but the audio device and the thread calls belongs to
// the main thread. PumpOneMessage dispatches to the registered window
// procedure on the calling thread. Where the platform has no threads (the web
// page), its audio callback and a timer call the registered audio refill.
// The resource-change functions are called on the main thread, inside
// SwapMainBuffers.
// Not done here: any policy, and nothing of the layers above: where the
// platform must call up (the window procedure, the audio refill, the
// resource change), the layer above registers a function with it. What a message means, what is fatal and which
// text a box shows are the application's.
#pragma once

#include <cstddef>
#include <cstdint>

// Start ------------------------------------------------------------------------
// Connects to the window system. False when there is none to show anything on
// (no display); PlatformFailure then says why in one line.
bool StartPlatform();
// Why the last failed call among StartPlatform, RegisterWindowClass,
// CreateMainWindow, SwitchDisplayMode and CreateGlContext failed, in one line
// ("no GLX on this display", "no pixel format ...", "the GL context was
// refused ..."); empty before any failure.
const char* PlatformFailure();

// Message boxes ---------------------------------------------------------------
enum class BoxAnswer { Yes, No, Cancel };
// Yes/No/Cancel question without an owner; Return answers Yes, Escape Cancel.
// A box that cannot be shown answers No, as a failed Win32 box (result 0) does.
BoxAnswer AskYesNoCancel(const char* text, const char* caption);
// A box with only OK, owned by the main window when it exists.
void ShowOkBox(const char* text, const char* caption);

// Window messages --------------------------------------------------------------
// Message codes, key codes and system commands as the window procedure sees them.
// kMessageNull stands for every event a back end has no meaning for; the window
// procedure passes it to DefaultWindowProcedure.
enum : uint32_t {
    kMessageNull = 0x0000,
    kMessageActivate = 0x0006,
    kMessageClose = 0x0010,
    kMessageQuit = 0x0012,
    kMessageKeyDown = 0x0100,
    kMessageSysCommand = 0x0112,
};
enum : uint32_t { kKeyEscape = 27, kKeyF12 = 123 };
enum : uint32_t { kCommandScreenSave = 0xF140, kCommandMonitorPower = 0xF170 };

typedef intptr_t (*WindowProcedure)(uint32_t message, uintptr_t wParam, intptr_t lParam);

// Registers the window class (name and procedure). False on failure.
bool RegisterWindowClass(const char* className, WindowProcedure procedure);
// Creates and shows the main window at (0, 0), 800 x 600 outer size; popup
// style when fullScreen, with a caption otherwise. The title is UTF-8.
// False on failure.
bool CreateMainWindow(const char* title, bool fullScreen);
// Puts the main window on top of all others at the given outer rectangle.
void PlaceMainWindowTopmost(int x, int y, int width, int height);
int ScreenWidth();
int ScreenHeight();
void SetCursorVisible(bool visible);
// Switches the display to width x height at bitsPerPixel; false when it cannot.
bool SwitchDisplayMode(int width, int height, int bitsPerPixel);
// Back to the display mode the desktop had; harmless when nothing was switched.
void RestoreDisplayMode();
// Double-buffered RGBA context on the main window, made current on this
// thread; the pixel format is the closest match to the colour and depth bits.
// Where the window system fixes the pixel format when the window is made
// (SDL on X11), CreateMainWindow already takes the deepest depth buffer the
// driver offers, up to 32 bits, and this call only makes the context.
bool CreateGlContext(int colourBits, int depthBits);
void SwapMainBuffers();
// Destroys the main window; nothing when there is none.
void DestroyPlatformWindow();
bool MainWindowExists();

// Takes at most one message from the queue, never waits; dispatches it to the
// window procedure. True when there was one.
bool PumpOneMessage();
// Posts (does not send) a message to the main window; a later pump takes it.
void PostMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuit(int exitCode);
intptr_t DefaultWindowProcedure(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Ends the process at once with this exit code: other threads (mixing, audio)
// are not joined and no static destructors run, as a Win32 process exit.
[[noreturn]] void EndProcess(int exitCode);

// Clock, resources, threads ------------------------------------------------------
// Milliseconds in an unsigned 32-bit count that wraps.
uint32_t ClockMilliseconds();
// The embedded resource of type "RAWDATA" with this id, or null (size 0).
const uint8_t* FindRawData(uint16_t id, uint32_t* size);
// Best effort: the calling thread gets time-critical priority.
void RaiseThreadPriority();

// Audio device ---------------------------------------------------------------------
// Opens the default device for signed 16-bit little-endian stereo at rate, with
// no format changes allowed. False when there is none or it refuses.
bool AudioOpen(int32_t rate);
// Plays the buffer from byte 0 in an endless loop; the buffer must stay alive.
void AudioPlayLoop(const int16_t* buffer, uint32_t bytes);
// Bytes played since AudioPlayLoop; a 64-bit count that never wraps.
uint64_t AudioPosition();
// Stops playing and lets go of the buffer.
void AudioReset();
void AudioClose();
// Called by the mixing thread after it has written a block of the buffer: a
// release that the device's reading side acquires before it reads the buffer,
// so the bytes it plays are the ones written (a fence where a driver reads).
void AudioCommit();

// Audio refill ----------------------------------------------------------------------
// Someone must keep the looping buffer ahead of the device: one refill pass
// writes every block the device has finished. Where the platform has threads
// (desktop, Windows), the layer above runs its passes on a thread of its own.
// Where it has none (the web page), the layer above registers its pass here,
// as it registers the window procedure, and the platform calls it after its
// audio callback has taken frames and from a timer of its own.
typedef bool (*AudioRefill)();
// False on a platform that runs no threads: then register the refill.
bool PlatformHasThreads();
// The pass this platform's audio calls; null: none. Kept until replaced. A
// platform with threads never calls it.
void RegisterAudioRefill(AudioRefill refill);

// Resource changes ---------------------------------------------------------------------
// Where the platform can be handed new resources while the program runs (the
// web page as the maker's live preview), it replaces them between two frames
// and then calls every function the layers above registered, on the main
// thread inside SwapMainBuffers, with the ids that changed: each takes up the
// new bytes of what it owns (pictures, strips, the tune) through FindRawData.
// Changes wait until a function is registered. Pointers FindRawData gave for a
// changed id are invalid once the functions are called.
typedef void (*ResourceChange)(const uint16_t* ids, int count);
enum : int { kMaxResourceChangeListeners = 4 };
// Adds a function to call on a change (once; at most kMaxResourceChangeListeners).
// A platform whose resources never change never calls it (desktop, Windows).
void RegisterResourceChange(ResourceChange change);
