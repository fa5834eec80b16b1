// The test back end's window side: no window system at all. Every call that
// changes something is logged for the test to read (headless.h).
#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

// State ---------------------------------------------------------------------------

struct HeadlessMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

struct HeadlessResource {
    uint16_t id;
    // Borrowed, not copied: FindRawData hands out this same pointer, so bytes the test changes in
    // place show at once.
    const uint8_t* bytes;
    uint32_t size;
};

struct HeadlessState {
    std::vector<std::string> calls;
    std::deque<HeadlessMessage> queue;
    std::vector<HeadlessResource> resources;
    std::vector<BoxAnswer> answers;
    // Goes on counting past answers.size() while the last answer repeats; AskYesNoCancel clamps
    // the index, not this count.
    size_t answersGiven;
    // Indexed by HeadlessCall's value, as is kReasons in Failing: a new enumerator needs an entry
    // in both.
    bool failing[3];
    char failure[160];  // PlatformFailure: why the last failing call failed
    int screenWidth;
    int screenHeight;
    uint32_t clock;
    WindowProcedure procedure;
    bool windowExists;
    bool displaySwitched;
    bool cursorVisible;
    jmp_buf* exitJump;
    bool exited;
    int exitCode;
};

// Filled by position, so the values must follow the order of the fields. They match what
// HeadlessReset sets; change both together.
static HeadlessState state = {{}, {}, {}, {}, 0, {}, {}, 1024, 768, 0, nullptr, false, false, true, nullptr, false, 0};
// RegisterResourceChange's functions, called by HeadlessChangeResources.
static std::vector<ResourceChange> changeListeners;

// Helpers ---------------------------------------------------------------------------

static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line longer than 511 characters is cut, and HeadlessCallCount then no longer matches its full
// text.
static void Log(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    state.calls.push_back(line);
}

// True when the test made this call fail; the failure then names the call.
static bool Failing(HeadlessCall call) {
    static const char* const kReasons[] = {
        "the window class was refused (made to fail by the test)",
        "no GLX on this display (made to fail by the test)",
        "the GL context was refused (made to fail by the test)",
    };
    // The flag is not cleared here, so the call keeps failing until HeadlessReset.
    if (!state.failing[static_cast<int>(call)]) return false;
    snprintf(state.failure, sizeof state.failure, "%s", kReasons[static_cast<int>(call)]);
    return true;
}

// Test controls ---------------------------------------------------------------------

void HeadlessReset() {
    // Only the window side is reset: the audio device keeps its state until HeadlessAudioReset.
    state.calls.clear();
    state.queue.clear();
    state.resources.clear();
    state.answers.clear();
    state.answersGiven = 0;
    memset(state.failing, 0, sizeof state.failing);
    state.failure[0] = '\0';
    state.screenWidth = 1024;
    state.screenHeight = 768;
    state.clock = 0;
    state.procedure = nullptr;
    state.windowExists = false;
    state.displaySwitched = false;
    state.cursorVisible = true;
    state.exitJump = nullptr;
    state.exited = false;
    state.exitCode = 0;
    // Code that wants resource changes after a reset has to register again, as StartMusic does at
    // each start.
    changeListeners.clear();
}

void HeadlessSetBoxAnswer(BoxAnswer answer) {
    state.answers.push_back(answer);
}

void HeadlessSetScreenSize(int width, int height) {
    state.screenWidth = width;
    state.screenHeight = height;
}

void HeadlessFailCall(HeadlessCall call) {
    state.failing[static_cast<int>(call)] = true;
}
void HeadlessSetClock(uint32_t milliseconds) {
    state.clock = milliseconds;
}

// FindRawData returns the first match, so a second resource added under the same id stays hidden
// behind the first until HeadlessReset.
void HeadlessAddResource(uint16_t id, const uint8_t* bytes, uint32_t size) {
    state.resources.push_back({id, bytes, size});
}

// Not logged here, unlike PostMainWindowMessage: a message queued by the test enters the log when
// PumpOneMessage dispatches it.
void HeadlessQueueMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    state.queue.push_back({message, wParam, lParam});
}

// The log itself, not a copy: it grows with later calls and HeadlessReset empties it, so copy the
// lines that must outlast either.
const std::vector<std::string>& HeadlessCalls() {
    return state.calls;
}

int HeadlessCallCount(const char* line) {
    int count = 0;
    for (const std::string& call : state.calls) count += call == line;
    return count;
}

size_t HeadlessQueueLength() {
    return state.queue.size();
}
bool HeadlessDisplaySwitched() {
    return state.displaySwitched;
}
bool HeadlessCursorVisible() {
    return state.cursorVisible;
}
void HeadlessCatchExit(jmp_buf* jump) {
    state.exitJump = jump;
}
bool HeadlessExited() {
    return state.exited;
}
int HeadlessExitCode() {
    return state.exitCode;
}

// Platform contract -----------------------------------------------------------------

bool StartPlatform() {
    return true;
}
const char* PlatformFailure() {
    return state.failure;
}

BoxAnswer AskYesNoCancel(const char* text, const char* caption) {
    Log("AskYesNoCancel(%s|%s)", text, caption);
    // Must come before the index is worked out: with no answers, size() - 1 would wrap round to a
    // huge number.
    if (state.answers.empty()) return BoxAnswer::No;
    // With two answers set, the calls get index 0, 1, 1, 1 and so on: at the third call
    // answersGiven is 2, no longer below the size, so size() - 1 is taken.
    size_t index = state.answersGiven < state.answers.size() ? state.answersGiven : state.answers.size() - 1;
    state.answersGiven++;
    return state.answers[index];
}

void ShowOkBox(const char* text, const char* caption) {
    Log("ShowOkBox(%s|%s|%s)", text, caption, state.windowExists ? "owned" : "unowned");
}

bool RegisterWindowClass(const char* className, WindowProcedure procedure) {
    // Logged before the failure check, so a refused attempt is in the log too.
    Log("RegisterWindowClass(%s)", className);
    if (Failing(HeadlessCall::RegisterWindowClass)) return false;
    state.procedure = procedure;
    return true;
}

bool CreateMainWindow(const char* title, bool fullScreen) {
    Log("CreateMainWindow(%s|%s)", title, fullScreen ? "fullscreen" : "windowed");
    if (Failing(HeadlessCall::CreateMainWindow)) return false;
    state.windowExists = true;
    return true;
}

void PlaceMainWindowTopmost(int x, int y, int width, int height) {
    Log("PlaceMainWindowTopmost(%d,%d,%d,%d)", x, y, width, height);
}

int ScreenWidth() {
    // Once switched, the size is a fixed 800 x 600, not the mode SwitchDisplayMode was given.
    return state.displaySwitched ? 800 : state.screenWidth;
}
int ScreenHeight() {
    return state.displaySwitched ? 600 : state.screenHeight;
}

void SetCursorVisible(bool visible) {
    Log("SetCursorVisible(%d)", visible ? 1 : 0);
    state.cursorVisible = visible;
}

bool SwitchDisplayMode(int width, int height, int bitsPerPixel) {
    Log("SwitchDisplayMode(%d,%d,%d)", width, height, bitsPerPixel);
    // Like a single-mode X screen: only modes that fit the screen exist.
    if (width > state.screenWidth || height > state.screenHeight) {
        // The limit is the desktop size, even when already switched: with 1024 x 768 that exact
        // mode passes and a width of 1025 fails. A refusal leaves displaySwitched as it was.
        snprintf(state.failure, sizeof state.failure, "the display cannot switch to %d x %d", width, height);
        return false;
    }
    state.displaySwitched = true;
    return true;
}

void RestoreDisplayMode() {
    Log("RestoreDisplayMode");
    state.displaySwitched = false;
}

bool CreateGlContext(int colourBits, int depthBits) {
    Log("CreateGlContext(%d,%d)", colourBits, depthBits);
    // Without a window the test stops at the first operand: the result is false, but
    // PlatformFailure keeps its earlier text.
    return state.windowExists && !Failing(HeadlessCall::CreateGlContext);
}

void SwapMainBuffers() {
    Log("SwapMainBuffers");
}

void DestroyPlatformWindow() {
    Log("DestroyPlatformWindow");
    state.windowExists = false;
}

bool MainWindowExists() {
    return state.windowExists;
}

bool PumpOneMessage() {
    if (state.queue.empty()) return false;
    // Copied and removed before the dispatch: the procedure may post further messages, pump again
    // or leave through EndProcess's longjmp, and this message must not be dispatched twice.
    HeadlessMessage taken = state.queue.front();
    state.queue.pop_front();
    Log("Dispatch(0x%04x,%lu,%ld)", taken.message, static_cast<unsigned long>(taken.wParam),
        static_cast<long>(taken.lParam));
    // With no procedure registered the message is still used up and logged, and the result is
    // true.
    if (state.procedure) state.procedure(taken.message, taken.wParam, taken.lParam);
    return true;
}

void PostMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Log("PostMainWindowMessage(0x%04x,%lu,%ld)", message, static_cast<unsigned long>(wParam),
        static_cast<long>(lParam));
    state.queue.push_back({message, wParam, lParam});
}

// Only the log shows it: nothing is queued, so PumpOneMessage never reports a quit.
void PostQuit(int exitCode) {
    Log("PostQuit(%d)", exitCode);
}

intptr_t DefaultWindowProcedure(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Log("DefaultWindowProcedure(0x%04x,%lu,%ld)", message, static_cast<unsigned long>(wParam),
        static_cast<long>(lParam));
    return 0;
}

void EndProcess(int exitCode) {
    Log("EndProcess(%d)", exitCode);
    // Recorded before the jump, since longjmp does not return here.
    state.exited = true;
    state.exitCode = exitCode;
    if (state.exitJump) longjmp(*state.exitJump, 1);
    // _Exit skips atexit handlers and static destructors and need not flush stdio, so the output
    // is flushed first.
    fflush(nullptr);
    std::_Exit(exitCode);
}

uint32_t ClockMilliseconds() {
    // Stands still until HeadlessSetClock moves it, so code that loops until time has passed would
    // not end by itself.
    return state.clock;
}

const uint8_t* FindRawData(uint16_t id, uint32_t* size) {
    for (const HeadlessResource& resource : state.resources) {
        if (resource.id == id) {
            *size = resource.size;
            return resource.bytes;
        }
    }
    *size = 0;
    return nullptr;
}

// The test changes resources (HeadlessChangeResources).
void RegisterResourceChange(ResourceChange change) {
    // Null, or a function beyond the limit, is dropped without a sign to the caller. The loop
    // below drops repeats, so a function registered at each start is still called once per change.
    if (!change || changeListeners.size() == size_t(kMaxResourceChangeListeners)) return;
    for (ResourceChange listener : changeListeners) {
        if (listener == change) return;
    }
    changeListeners.push_back(change);
}

void HeadlessChangeResources(const uint16_t* ids, int count) {
    // Called in the order of registration. A listener must not register a new function from here:
    // push_back may move the vector while this loop walks it.
    for (ResourceChange listener : changeListeners) listener(ids, count);
}

// Both may run on the mixing thread: they touch no state.
void RaiseThreadPriority() {}
