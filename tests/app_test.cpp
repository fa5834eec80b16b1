// The application shell against the headless back end: the window procedure,
// the posted close taken by a later pump, the close path, and the start-up
// sequence up to the first textures (GLU cannot build mipmaps without a GL
// context; the end-to-end scripts run the rest on a real X server).
#include <gtest/gtest.h>

#include <csetjmp>
#include <filesystem>  // /proc/self/task: the threads of the process
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell.h"
#include "assets/assets.h"
#include "assets/assets_internal.h"
#include "mixer/mixer.h"  // CurrentSong
#include "music/music.h"  // StartMusic
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/tone_module.h"

namespace {

// The strings below are lines of the headless call log, spelled exactly as the back end writes
// them. The tests compare whole lines, so a change to the default title, the 800 x 600 mode or the
// log format has to be repeated here.
const char kAsk[] = "AskYesNoCancel(Fullscreen?|Do you want...)";
const char kRegister[] = "RegisterWindowClass(wobix)";
const char kWindowed[] = "CreateMainWindow(Happy Birthday 2 Zelmor and Gulve!|windowed)";
const char kFullScreen[] = "CreateMainWindow(Happy Birthday 2 Zelmor and Gulve!|fullscreen)";
const char kSwitch[] = "SwitchDisplayMode(800,600,32)";
const char kContext[] = "CreateGlContext(32,32)";
const char kPostClose[] = "PostMainWindowMessage(0x0010,0,0)";
const char kEnd[] = "EndProcess(0)";

// Runs body until it ends the process; true when it did.
bool RunsToExit(void (*body)()) {
    // body is a plain function pointer, so the lambdas passed in cannot capture. What they need
    // has to be set up beforehand through the Headless functions.
    static jmp_buf jump;
    if (setjmp(jump) != 0) {
        // The jump buffer is only good while this call is on the stack, so the back end is made to
        // forget it on both ways out.
        HeadlessCatchExit(nullptr);
        return true;
    }
    // Armed only after setjmp has filled the buffer. The first pass gets 0 from setjmp and comes
    // here; the jump out of the process end returns a second time with a nonzero value.
    HeadlessCatchExit(&jump);
    body();
    HeadlessCatchExit(nullptr);
    return false;
}

// The log lines from the first one equal to `from` on (all when absent: the
// comparison then shows the whole log).
std::vector<std::string> CallsFrom(const char* from) {
    const std::vector<std::string>& calls = HeadlessCalls();
    for (size_t i = 0; i < calls.size(); i++) {
        // Setup calls before the line drop out: a log of A, B, C asked from B gives B, C. With
        // duplicates the first one counts, so a repeated call shows up in the comparison.
        if (calls[i] == from) return std::vector<std::string>(calls.begin() + i, calls.end());
    }
    return calls;
}

bool Logged(const char* line) {
    return HeadlessCallCount(line) > 0;
}

// The log, the message queue and the exit state are reached through free functions and outlive a
// test, so each test starts by resetting them.
class Shell : public ::testing::Test {
protected:
    void SetUp() override { HeadlessReset(); }
};

// Window procedure ----------------------------------------------------------------------

struct ProcedureCase {
    const char* name;
    uint32_t message;
    uintptr_t wParam;
    // True when the call must leave exactly one message in the queue and log it as the posted
    // close.
    bool postsClose;
    bool defaultProcessing;
};

// The test's name in listings instead of the record's bytes.
void PrintTo(const ProcedureCase& c, std::ostream* os) {
    *os << c.name;
}

// A row posts a close, goes to default processing or does neither, never both. The 0x0104 row
// carries the F12 code and still posts nothing: the key counts only together with kMessageKeyDown.
const ProcedureCase kProcedureCases[] = {
    {"EscapePostsClose", kMessageKeyDown, kKeyEscape, true, false},
    {"F12PostsClose", kMessageKeyDown, kKeyF12, true, false},
    {"LetterKeyDoesNothing", kMessageKeyDown, 'A', false, false},
    {"F11DoesNothing", kMessageKeyDown, 122, false, false},
    {"ReturnDoesNothing", kMessageKeyDown, 13, false, false},
    {"ScreenSaverRefused", kMessageSysCommand, kCommandScreenSave, false, false},
    {"MonitorPowerOffRefused", kMessageSysCommand, kCommandMonitorPower, false, false},
    {"OtherSystemCommandIsDefault", kMessageSysCommand, 0xF060, false, true},
    {"ActivateIsHandled", kMessageActivate, 1, false, false},
    {"DeactivateIsHandled", kMessageActivate, 0, false, false},
    {"SystemKeyIsDefault", 0x0104, kKeyF12, false, true},
    {"UnknownEventIsDefault", kMessageNull, 0, false, true},
};

// TestWithParam brings its own Test base, so this fixture repeats the reset instead of deriving
// from Shell. The later tables derive from StartUp and add WithParamInterface.
class WindowProcedureTable : public ::testing::TestWithParam<ProcedureCase> {
protected:
    void SetUp() override { HeadlessReset(); }
};

TEST_P(WindowProcedureTable, ResultPostAndDefaultProcessing) {
    const ProcedureCase& c = GetParam();
    // Called directly, not through the pump, so a posted close stays in the queue where it can be
    // counted. The result is 0 even for messages that go to default processing.
    EXPECT_EQ(WindowProc(c.message, c.wParam, 0), 0);
    EXPECT_FALSE(HeadlessExited());
    EXPECT_EQ(HeadlessQueueLength(), c.postsClose ? 1u : 0u);
    EXPECT_EQ(Logged(kPostClose), c.postsClose);
    char defaultLine[80];
    // The message is printed in hex and wParam in decimal: 0xF060 appears as 61536. The longest
    // possible line is 57 characters, so 80 bytes hold it.
    snprintf(defaultLine, sizeof defaultLine, "DefaultWindowProcedure(0x%04x,%lu,0)", c.message,
             static_cast<unsigned long>(c.wParam));
    // Compared in both directions: a handled message must not reach default processing either.
    EXPECT_EQ(Logged(defaultLine), c.defaultProcessing);
}

INSTANTIATE_TEST_SUITE_P(Messages, WindowProcedureTable, ::testing::ValuesIn(kProcedureCases),
                         [](const ::testing::TestParamInfo<ProcedureCase>& info) { return info.param.name; });

TEST_F(Shell, ClosePathRestoresShowsDestroysAndEndsWithZero) {
    ASSERT_TRUE(RegisterWindowClass("wobix", WindowProc));
    ASSERT_TRUE(CreateMainWindow("w", true));
    // Hides the cursor and switches the mode as a full-screen start does, so the close path has
    // something to undo.
    SetCursorVisible(false);
    ASSERT_TRUE(SwitchDisplayMode(800, 600, 32));
    EXPECT_TRUE(RunsToExit([] { WindowProc(kMessageClose, 0, 0); }));
    EXPECT_EQ(HeadlessExitCode(), 0);
    EXPECT_FALSE(MainWindowExists());
    EXPECT_FALSE(HeadlessDisplaySwitched());
    EXPECT_TRUE(HeadlessCursorVisible());
    // The display and the cursor come back before the window goes, and the quit is posted before
    // the process ends. CallsFrom leaves out the setup calls logged earlier.
    std::vector<std::string> expected = {"RestoreDisplayMode", "SetCursorVisible(1)", "DestroyPlatformWindow",
                                         "PostQuit(0)", kEnd};
    EXPECT_EQ(CallsFrom("RestoreDisplayMode"), expected);
}

// The process ends with nothing of the music left: on Windows a mixing
// thread or a wave-out device still open at ExitProcess faulted under Wine.
TEST_F(Shell, ClosePathStopsTheMusicBeforeTheProcessEnds) {
    const std::vector<uint8_t> tune = WriteXm(ToneModule(16, {0}, 1, 1000));
    // SetUp calls only HeadlessReset, so the audio side is reset here.
    HeadlessAudioReset();
    HeadlessAddResource(kResourceTune, tune.data(), uint32_t(tune.size()));
    std::thread([] {}).join();  // a sanitizer's runtime starts its own thread with the first one
    int32_t threads = 0;
    // Each entry in this directory is one thread of the process. The count is taken before
    // StartMusic, so it is the number to return to after the close.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) threads += entry.exists();
    ASSERT_TRUE(StartMusic(kResourceTune));
    // Without this check the test would also pass if the music had never started.
    ASSERT_TRUE(HeadlessAudioPlaying());
    EXPECT_TRUE(RunsToExit([] { WindowProc(kMessageClose, 0, 0); }));
    EXPECT_EQ(HeadlessExitCode(), 0);
    EXPECT_FALSE(HeadlessAudioPlaying());
    EXPECT_FALSE(HeadlessAudioOpen());
    EXPECT_EQ(CurrentSong(), nullptr);
    int32_t after = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) after += entry.exists();
    EXPECT_EQ(after, threads);  // the mixing thread was joined
}

TEST_F(Shell, ClosePathWithoutWindowStillRestoresTheDisplay) {
    EXPECT_TRUE(RunsToExit([] { WindowProc(kMessageClose, 0, 0); }));
    // No DestroyPlatformWindow without a window, but the display and cursor calls are made
    // although nothing was switched or hidden. The whole log is compared, as this test makes no
    // setup calls.
    std::vector<std::string> expected = {"RestoreDisplayMode", "SetCursorVisible(1)", "PostQuit(0)", kEnd};
    EXPECT_EQ(HeadlessCalls(), expected);
}

TEST_F(Shell, EscapeClosesOnlyWhenALaterPumpTakesThePostedClose) {
    ASSERT_TRUE(RegisterWindowClass("wobix", WindowProc));
    ASSERT_TRUE(CreateMainWindow("w", false));
    // Each pump takes one message: the queue goes from 2 to 1 with B, then Escape is taken and its
    // close is added, which leaves 1 again. Only the third pump reaches the close.
    HeadlessQueueMessage(kMessageKeyDown, 'B', 0);
    HeadlessQueueMessage(kMessageKeyDown, kKeyEscape, 0);
    EXPECT_TRUE(PumpOneMessage());  // B: nothing
    EXPECT_TRUE(PumpOneMessage());  // Escape: the close is queued behind
    EXPECT_FALSE(HeadlessExited());
    EXPECT_TRUE(MainWindowExists());
    EXPECT_EQ(HeadlessQueueLength(), 1u);
    EXPECT_TRUE(RunsToExit([] { PumpOneMessage(); }));
    EXPECT_EQ(HeadlessExitCode(), 0);
    EXPECT_FALSE(MainWindowExists());
    EXPECT_FALSE(RunsToExit([] { PumpOneMessage(); }));  // the queue is empty now
}

// Loading bar -----------------------------------------------------------------------------

TEST(LoadingBar, RightEndOfTheProgressPart) {
    // The expected values follow 50 + 700 * step / 22: step 11 gives 50 + 350 = 400, step 21 gives
    // 50 + 668.18. EXPECT_EQ compares the floats exactly, so reordering the arithmetic in
    // LoadingBarEnd can fail this test through rounding alone.
    EXPECT_EQ(LoadingBarEnd(0), 50.0f);         // the first frame shows an empty bar
    EXPECT_EQ(LoadingBarEnd(11), 400.0f);       // half way
    EXPECT_EQ(LoadingBarEnd(21), 718.181824f);  // the last frame: 21/22, never full
    EXPECT_EQ(LoadingBarEnd(22), 750.0f);       // a full bar would reach the track's end
    EXPECT_LT(LoadingBarEnd(kLoadingFrames - 1), 750.0f);
}

TEST_F(Shell, LoadingFramePumpsOneMessageSwapsOnceAndCountsTheStep) {
    HeadlessQueueMessage(kMessageKeyDown, 'A', 0);
    HeadlessQueueMessage(kMessageKeyDown, 'B', 0);
    // The step counter may already have been moved by an earlier test, so only the difference is
    // checked.
    int32_t before = LoadingStep();
    DrawLoadingFrame();
    EXPECT_EQ(LoadingStep(), before + 1);
    EXPECT_EQ(HeadlessQueueLength(), 1u);
    // Message A (65) is dispatched before the swap, and B is still waiting.
    std::vector<std::string> expected = {"Dispatch(0x0100,65,0)", "SwapMainBuffers"};
    EXPECT_EQ(HeadlessCalls(), expected);
}

// Start-up sequence -------------------------------------------------------------------------

// Resources of the listed sizes, all zero: enough for the decoders.
class StartUp : public Shell {
protected:
    void Add(uint16_t id, uint32_t size) {
        // The back end is given a pointer into this vector. When store grows, the inner vectors
        // are moved and keep their buffers, so pointers handed out earlier stay valid.
        store.emplace_back(size, 0);
        HeadlessAddResource(id, store.back().data(), size);
    }
    void AddPictures() {
        Add(kResourceBackground, LayoutSize(kResourceBackground));
        Add(kResourceMask, LayoutSize(kResourceMask));
        // Each picture gets exactly its LayoutSize; one byte less is already refused, as
        // ShortPhotoIsAFatalBoxAfterTheFirstLoadingFrame shows.
        for (uint16_t id : kPhotoSlotResource) Add(id, LayoutSize(id));
    }
    // A member, so the bytes last until the test body is over.
    std::vector<std::vector<uint8_t>> store;
};

TEST_F(StartUp, CancelEndsBeforeAnyWindow) {
    HeadlessSetBoxAnswer(BoxAnswer::Cancel);
    EXPECT_TRUE(RunsToExit([] { RunStartUp(); }));
    // The whole log: no class is registered and no window is created after Cancel.
    std::vector<std::string> expected = {kAsk, kEnd};
    EXPECT_EQ(HeadlessCalls(), expected);
}

struct PlacementCase {
    const char* name;
    int screenWidth, screenHeight;
    const char* placement;
};

// The test's name in listings instead of the record's bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

// The position is (screen - window) / 2 with integer division: (1024 - 800) / 2 = 112, and 225 / 2
// is 112 as well. On the small screen -161 / 2 gives -80 and -121 / 2 gives -60; a right shift
// would give -81 and -61.
const PlacementCase kPlacementCases[] = {
    {"Screen1024x768", 1024, 768, "PlaceMainWindowTopmost(112,84,800,600)"},
    {"OddSizesTruncate", 1025, 769, "PlaceMainWindowTopmost(112,84,800,600)"},
    {"ExactlyTheWindow", 800, 600, "PlaceMainWindowTopmost(0,0,800,600)"},
    {"SmallerScreenTruncatesTowardZero", 639, 479, "PlaceMainWindowTopmost(-80,-60,800,600)"},
};

class WindowedPlacement : public StartUp, public ::testing::WithParamInterface<PlacementCase> {};

// No: windowed, centred and topmost, the display mode and cursor left alone.
TEST_P(WindowedPlacement, NoGivesACentredTopmostWindow) {
    const PlacementCase& c = GetParam();
    HeadlessSetScreenSize(c.screenWidth, c.screenHeight);
    HeadlessSetBoxAnswer(BoxAnswer::No);
    EXPECT_TRUE(RunsToExit([] { RunStartUp(); }));  // ends at the missing background
    std::vector<std::string> expected = {kAsk, kRegister, kWindowed, c.placement, kContext};
    // Only the first five calls are compared, since the fatal box for the missing background
    // follows them. Fewer than five calls would make this range invalid.
    std::vector<std::string> start(HeadlessCalls().begin(), HeadlessCalls().begin() + 5);
    EXPECT_EQ(start, expected);
    EXPECT_FALSE(Logged(kSwitch));
    EXPECT_FALSE(Logged("SetCursorVisible(0)"));
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowedPlacement, ::testing::ValuesIn(kPlacementCases),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST_F(StartUp, YesHidesTheCursorThenSwitchesTheModeThenMakesTheContext) {
    HeadlessSetBoxAnswer(BoxAnswer::Yes);
    EXPECT_TRUE(RunsToExit([] { RunStartUp(); }));
    // The order matters here: the cursor is hidden before the mode switch, and the context is made
    // only after it. There is no placement call in between, unlike in the windowed start.
    std::vector<std::string> expected = {kAsk, kRegister, kFullScreen, "SetCursorVisible(0)", kSwitch, kContext};
    std::vector<std::string> start(HeadlessCalls().begin(), HeadlessCalls().begin() + 6);
    EXPECT_EQ(start, expected);
    EXPECT_FALSE(Logged("PlaceMainWindowTopmost(112,84,800,600)"));
}

// The window title: resource 140 when it holds a title make-greeting would
// write, the default otherwise.
struct TitleCase {
    const char* name;
    std::string resource;  // "" with present false: no resource at all
    bool present;
    // Null means the resource itself is the expected title.
    const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

// The limit counts bytes, not characters: 200 pass and 201 do not. An unusable title is replaced
// as a whole, never shortened or repaired. The last row gives its length explicitly, because a
// std::string built from the bare literal would stop at the zero byte.
const TitleCase kTitleCases[] = {
    {"Missing", "", false, "Happy Birthday 2 Zelmor and Gulve!"},
    {"Empty", "", true, "Happy Birthday 2 Zelmor and Gulve!"},
    {"Plain", "Happy 40th, Ann!", true, "Happy 40th, Ann!"},
    {"EmojiAndScripts", "\xF0\x9F\x8E\x82 \xE7\x94\x9F\xE6\x97\xA5 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", true,
     "\xF0\x9F\x8E\x82 \xE7\x94\x9F\xE6\x97\xA5 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
    {"ExactlyTwoHundredBytes", std::string(200, 'x'), true, nullptr},  // itself
    {"TwoHundredAndOneBytes", std::string(201, 'x'), true, "Happy Birthday 2 Zelmor and Gulve!"},
    {"InvalidUtf8", "caf\xE9", true, "Happy Birthday 2 Zelmor and Gulve!"},
    {"CutShortSequence", "ok \xE2\x98", true, "Happy Birthday 2 Zelmor and Gulve!"},
    {"TrailingNewline", "Hello\n", true, "Happy Birthday 2 Zelmor and Gulve!"},
    {"ZeroByteInside", std::string("Hel\0lo", 6), true, "Happy Birthday 2 Zelmor and Gulve!"},
};

class Title : public StartUp, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Title, WindowGetsTheResourceTitleOrTheDefault) {
    const TitleCase& c = GetParam();
    if (c.present)
        HeadlessAddResource(140, reinterpret_cast<const uint8_t*>(c.resource.data()), uint32_t(c.resource.size()));
    const std::string expected = c.title ? c.title : c.resource;
    // Checked twice: here as WindowTitle returns it, and below as it arrives in the window
    // creation call.
    EXPECT_EQ(WindowTitle(), expected);
    HeadlessSetBoxAnswer(BoxAnswer::No);
    EXPECT_TRUE(RunsToExit([] { RunStartUp(); }));  // ends at the missing background
    EXPECT_TRUE(Logged(("CreateMainWindow(" + expected + "|windowed)").c_str()));
}

INSTANTIATE_TEST_SUITE_P(Resource140, Title, ::testing::ValuesIn(kTitleCases),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

// The fail flags say which platform call is made to fail. lastStep is that call's own log line, as
// a failing call is logged too.
struct FatalCase {
    const char* name;
    BoxAnswer answer;
    int screenWidth, screenHeight;
    bool failClass, failWindow, failContext;
    const char* box;
    const char* lastStep;
    const char* why;  // the one stderr line
};

// The test's name in listings instead of the record's bytes.
void PrintTo(const FatalCase& c, std::ostream* os) {
    *os << c.name;
}

// The rows follow the start-up order. The box has no owner until the window exists, so the first
// two rows expect unowned. The display mode row sets no flag: answering Yes on a 640 x 480 screen
// is enough to make the switch fail.
const FatalCase kFatalCases[] = {
    {"ClassRegistration", BoxAnswer::No, 1024, 768, true, false, false, "ShowOkBox(OGL error :)|Damn|unowned)",
     kRegister, "wobix: cannot set up OpenGL: the window class was refused (made to fail by the test)\n"},
    {"WindowCreation", BoxAnswer::No, 1024, 768, false, true, false, "ShowOkBox(OGL error :)|Damn|unowned)", kWindowed,
     "wobix: cannot set up OpenGL: no GLX on this display (made to fail by the test)\n"},
    {"DisplayModeOnASmallerScreen", BoxAnswer::Yes, 640, 480, false, false, false, "ShowOkBox(OGL error :)|Damn|owned)",
     kSwitch, "wobix: cannot set up OpenGL: the display cannot switch to 800 x 600\n"},
    {"GlContext", BoxAnswer::No, 1024, 768, false, false, true, "ShowOkBox(OGL error :)|Damn|owned)", kContext,
     "wobix: cannot set up OpenGL: the GL context was refused (made to fail by the test)\n"},
};

class FatalWindowFailure : public StartUp, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalWindowFailure, ShowsTheDamnBoxAndEndsWithZero) {
    const FatalCase& c = GetParam();
    HeadlessSetBoxAnswer(c.answer);
    HeadlessSetScreenSize(c.screenWidth, c.screenHeight);
    if (c.failClass) HeadlessFailCall(HeadlessCall::RegisterWindowClass);
    if (c.failWindow) HeadlessFailCall(HeadlessCall::CreateMainWindow);
    if (c.failContext) HeadlessFailCall(HeadlessCall::CreateGlContext);
    // All pictures are present, so a missing resource cannot be what ends the start-up.
    AddPictures();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(RunsToExit([] { RunStartUp(); }));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.why) << "one line saying why, besides the box";
    EXPECT_EQ(HeadlessExitCode(), 0);
    std::vector<std::string> expected = {c.lastStep, c.box, kEnd};
    EXPECT_EQ(CallsFrom(c.lastStep), expected);  // nothing undone, nothing after
    EXPECT_FALSE(Logged("SwapMainBuffers"));
}

INSTANTIATE_TEST_SUITE_P(Steps, FatalWindowFailure, ::testing::ValuesIn(kFatalCases),
                         [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

TEST_F(StartUp, MissingBackgroundIsAFatalBoxNamingIt) {
    EXPECT_TRUE(RunsToExit([] { RunStartUp(); }));
    EXPECT_EQ(HeadlessExitCode(), 0);
    std::string box = std::string("ShowOkBox(") + AssetFailure() + "|Damn|owned)";
    // The failure text has to contain the resource number, so that the box tells which picture is
    // missing.
    EXPECT_NE(std::string(AssetFailure()).find("107"), std::string::npos) << AssetFailure();
    // The box comes right after the context: no loading frame is drawn before the background is
    // there.
    std::vector<std::string> expected = {kContext, box, kEnd};
    EXPECT_EQ(CallsFrom(kContext), expected);
}

TEST_F(StartUp, ShortPhotoIsAFatalBoxAfterTheFirstLoadingFrame) {
    Add(kResourceBackground, LayoutSize(kResourceBackground));
    Add(kResourceMask, LayoutSize(kResourceMask));
    // Every photo has its full size except 123, which is one byte short.
    for (uint16_t id : kPhotoSlotResource) Add(id, LayoutSize(id) - (id == 123 ? 1 : 0));
    EXPECT_TRUE(RunsToExit([] { RunStartUp(); }));
    EXPECT_EQ(HeadlessExitCode(), 0);
    EXPECT_NE(std::string(AssetFailure()).find("123"), std::string::npos) << AssetFailure();
    std::string box = std::string("ShowOkBox(") + AssetFailure() + "|Damn|owned)";
    // The list starts at the first swap and the box follows at once, so exactly one loading frame
    // was drawn before the photo was refused.
    std::vector<std::string> expected = {"SwapMainBuffers", box, kEnd};
    EXPECT_EQ(CallsFrom("SwapMainBuffers"), expected);
}

// Escape while the bar runs: the first loading frame takes the key and posts
// the close, the second one takes the close.
TEST_F(StartUp, EscapeDuringLoadingEndsInTheNextLoadingFrame) {
    AddPictures();
    HeadlessSetBoxAnswer(BoxAnswer::Yes);
    HeadlessQueueMessage(kMessageKeyDown, kKeyEscape, 0);
    int32_t before = LoadingStep();
    EXPECT_TRUE(RunsToExit([] { RunStartUp(); }));
    EXPECT_EQ(HeadlessExitCode(), 0);
    // Only the first loading frame is counted. The second ends the process while it pumps its
    // message, before it swaps or adds its step.
    EXPECT_EQ(LoadingStep(), before + 1);
    // Frame one dispatches Escape (27), which posts the close, and then swaps. Frame two
    // dispatches the close (0x0010), and the rest is the close path, with no second swap.
    std::vector<std::string> expected = {"Dispatch(0x0100,27,0)", kPostClose,           "SwapMainBuffers",
                                         "Dispatch(0x0010,0,0)",  "RestoreDisplayMode", "SetCursorVisible(1)",
                                         "DestroyPlatformWindow", "PostQuit(0)",        kEnd};
    EXPECT_EQ(CallsFrom("Dispatch(0x0100,27,0)"), expected);
    EXPECT_FALSE(HeadlessDisplaySwitched());
}

}  // namespace
