// headless: the controls of the test back end (platform/headless), which
// implements platform.h without any window system, GL context or sound card.
//
// Use: link wobix_platform_headless instead of a real back end; call
// HeadlessReset at the start of each test, set what the test needs (box
// answers, screen size, resources, clock, failing calls), run the code under
// test, then read what happened (the call log, the message queue, the exit).
//
// Window side (platform/headless/platform.cpp):
// - There is no window and no GL context: CreateMainWindow and CreateGlContext
//   succeed (unless a test makes them fail) and make nothing current, so GL
//   calls made afterwards go to the GL library's no-op dispatch.
// - Posted messages and messages the test queues share one FIFO queue;
//   PumpOneMessage takes the oldest one and dispatches it to the registered
//   window procedure.
// - EndProcess records the exit code and, when the test has given a jump
//   buffer with HeadlessCatchExit, longjmps to it; otherwise the process
//   really exits. Code under test between setjmp and the jump must not own
//   objects with destructors.
// Threads: main thread only (the test's thread).
// Not done here: the audio device (platform/headless/audio.cpp, section below).
#pragma once

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// Window-side calls that a test can make fail.
enum class HeadlessCall { RegisterWindowClass, CreateMainWindow, CreateGlContext };

// Everything back to its start: empty queue, log and resources, clock 0,
// screen 1024 x 768, box answer No, no failing calls, no exit caught.
void HeadlessReset();

// Inputs -----------------------------------------------------------------------
// The answers AskYesNoCancel gives, in order; the last one repeats.
void HeadlessSetBoxAnswer(BoxAnswer answer);
// The screen (desktop) size; SwitchDisplayMode fails for a mode larger than it.
void HeadlessSetScreenSize(int width, int height);
void HeadlessFailCall(HeadlessCall call);
void HeadlessSetClock(uint32_t milliseconds);
// Registers a resource for FindRawData; the bytes must outlive the test.
void HeadlessAddResource(uint16_t id, const uint8_t* bytes, uint32_t size);
// Calls what RegisterResourceChange registered with these ids, as a platform
// does once it has replaced those resources (change the bytes the test added
// in place first).
void HeadlessChangeResources(const uint16_t* ids, int count);
// Queues a message as if the user had caused it (a key press, a close click).
void HeadlessQueueMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

// Observations ----------------------------------------------------------------
// Every window-side call that changes something, in order, one line each, e.g.
// "AskYesNoCancel(Fullscreen?|Do you want...)", "CreateMainWindow(title|windowed)",
// "PlaceMainWindowTopmost(112,84,800,600)", "SwitchDisplayMode(800,600,32)",
// "CreateGlContext(32,32)", "SetCursorVisible(0)", "Dispatch(0x0100,27,0)",
// "PostMainWindowMessage(0x0010,0,0)", "SwapMainBuffers", "RestoreDisplayMode",
// "DestroyPlatformWindow", "PostQuit(0)", "ShowOkBox(OGL error :)|Damn|owned)",
// "EndProcess(0)".
const std::vector<std::string>& HeadlessCalls();
// How many times the log holds exactly this line.
int HeadlessCallCount(const char* line);
// The messages waiting in the queue.
size_t HeadlessQueueLength();
bool HeadlessDisplaySwitched();
bool HeadlessCursorVisible();

// Process end ----------------------------------------------------------------
// From now on EndProcess longjmps here (value 1) instead of exiting.
void HeadlessCatchExit(jmp_buf* jump);
// True once EndProcess was called; its code.
bool HeadlessExited();
int HeadlessExitCode();

// Audio device (platform/headless/audio.cpp) ---------------------------------
// It plays nothing by itself: the test moves its position with
// HeadlessAudioAdvance, which "plays" the bytes (copies them from the looping
// buffer into the capture) and then publishes the new position, as a real
// device does after it has read them; without threads it then calls the
// registered refill, as the page's audio callback does. Threads: HeadlessAudioAdvance may run on
// any one thread (a test's player thread) while the mixing thread polls
// AudioPosition and calls AudioCommit; the other controls on the test's thread
// while no mixing thread runs.
// Closed, position 0, nothing captured, opens succeed, counts 0, threads on,
// no refill registered.
void HeadlessAudioReset();
// Off: the back end behaves as a platform without threads (the web page):
// PlatformHasThreads says false, and HeadlessAudioAdvance calls the refill
// registered with RegisterAudioRefill after each advance, on the test's thread.
void HeadlessAudioUseThreads(bool on);
// How many times the back end has called the registered refill.
int HeadlessAudioRefills();
// AudioOpen refuses from now on (no sound card, or a refused format).
void HeadlessAudioFailOpen(bool fail);
// Plays bytes more of the looping buffer (nothing while not playing).
void HeadlessAudioAdvance(uint64_t bytes);
// Every byte played so far, in order.
std::vector<uint8_t> HeadlessAudioCaptured();
bool HeadlessAudioOpen();
int32_t HeadlessAudioRate();
bool HeadlessAudioPlaying();
uint32_t HeadlessAudioBufferBytes();
int HeadlessAudioResets();
uint64_t HeadlessAudioCommits();
