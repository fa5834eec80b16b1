// offscreen: the demo's scene made ready to draw in an offscreen
// 800 x 600 Mesa (OSMesa) context, with no display: the pictures from a data
// folder or the built-in data, the shell's initial GL state and the start-up's
// preparation (decoders, sprite, particle field, textures). The frame renderer
// and the greeting video both draw through it, with the scene's own routines.
//
// Call order: OpenOffscreenScene once, then any number of frames drawn with
// scene/ (RunOneFrame over the headless clock, or the drawing steps with
// chosen times), glFinish, and OffscreenColour() holds the frame.
// Threads: one thread, the one that opened it (the context is current there).
// Not done here: writing images or video; the headless back end's clock and
// log belong to the caller.
#pragma once

#include <cstdint>
#include <string>

enum : int { kOffscreenWidth = 800, kOffscreenHeight = 600 };

// Registers the folder's pictures with the headless back end (<id>.tga /
// <id>.raw; a missing file is left missing so the decoders name it; null: the
// resources the caller has registered), makes the context current and
// prepares the scene. False with one line in *error (no context, or a picture
// missing or short).
bool OpenOffscreenScene(const char* folder, std::string* error);
// The colour buffer: kOffscreenWidth x kOffscreenHeight RGBA pixels, bottom
// row first, as GL drew it (call glFinish first).
const uint8_t* OffscreenColour();
