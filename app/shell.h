// app: the application shell. It asks whether to run full screen, makes the
// 800 x 600 window with its GL context, prepares the assets while a loading
// bar fills, starts the music and hands over to the scene's frame loop.
//
// Call order: main -> StartPlatform -> RunStartUp (never returns). Inside:
// AskYesNoCancel -> CreateGlWindow -> the decoders, the sprite, the particle
// field and the 17 textures, with DrawLoadingFrame after each step (22 in all)
// -> StartMusic(102) -> RunFrameLoop. WindowProc runs inside PumpOneMessage,
// once per loading frame and once per rendered frame; its close path
// (StopMusic, RestoreDisplay, DestroyMainWindow, EndProcess(0)) is the only way out.
// Fatal start-up failures show one box captioned "Damn" and end with exit
// code 0; when the window or its OpenGL context cannot be made, one line on
// stderr first says why (the platform's reason).
// Threads: main thread only; the music's mixing thread is never waited for.
// Not done here: drawing the scene (scene/), pictures and textures (assets/),
// the player (music/), the window system (platform/).
#pragma once

#include <cstdint>

enum : int32_t { kLoadingFrames = 22 };

// The start-up sequence: question, window, preparation with the loading bar,
// music, frame loop. Never returns.
[[noreturn]] void RunStartUp();
// Class, window, display mode (full screen), GL context and the initial GL
// state. Returns only on success; every failure ends the process.
void CreateGlWindow(bool fullScreen);
intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Back to the desktop's display mode and the cursor shown, in either mode.
void RestoreDisplay();
// Destroys the main window if it exists.
void DestroyMainWindow();
// One loading-bar frame: one message, the bar at the current step, swap; then
// the step goes up by one.
void DrawLoadingFrame();
int32_t LoadingStep();
// The main window's title: resource 140 (UTF-8, 1 to 200 bytes, no control
// characters), else "Happy Birthday 2 Zelmor and Gulve!".
const char* WindowTitle();
// The right end of the white progress part for a step: step / 22 * 700 + 50
// in double, rounded to single precision.
float LoadingBarEnd(int32_t step);
