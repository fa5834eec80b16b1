// video platform: the browser's second back end of the platform contract
// (platform/platform.h), as the web video's WebAssembly (webvideo/) needs it:
// no window, no messages, no sound card; a clock the video sets to each
// picture's scene time, the greeting's resources handed over by the page,
// and a WebGL context on the page's video canvas drawn through GL 1.1 (gl11.h).
//
// Call order: VideoResourceBuffer for each resource -> StartVideoCanvas ->
// SetVideoClock before each frame; the scene's calls (FindRawData,
// ClockMilliseconds, SwapMainBuffers, ...) go through platform.h.
// Threads: the page's one thread.
// Not done here: the boxes, the window and the audio device of the greeting
// page (platform/web), which a video has no use for.
#pragma once

#include <cstdint>

// Room for one resource, kept until the module ends; null when there is no
// memory or no room for another id.
uint8_t* VideoResourceBuffer(uint16_t id, uint32_t size);
// The WebGL 1 context on the canvas the page put in Module.videoCanvas, made
// current, with the GL 1.1 layer started. False when the browser refuses.
bool StartVideoCanvas();
void SetVideoClock(uint32_t milliseconds);
