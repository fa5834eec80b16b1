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

// Registers the folder's pictures with the headless back end (the data
// folder's file names, ResourceFileName in greeting/; a missing file is left
// missing so the decoders name it; null: the resources the caller has
// registered), makes the context current and prepares the scene. False with
// one line in *error (a picture unreadable, too large, missing or short; no
// context).
bool OpenOffscreenScene(const char* folder, std::string* error);
// The first step of OpenOffscreenScene alone: the folder's pictures as the
// headless back end's resources (kept until the next call). False with one
// line in *error when a picture is there but cannot be read or is too large.
bool RegisterDataFolder(const std::string& folder, std::string* error);
// The colour buffer: kOffscreenWidth x kOffscreenHeight RGBA pixels, bottom
// row first, as GL drew it (call glFinish first).
const uint8_t* OffscreenColour();
