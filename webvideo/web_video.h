// web video: the greeting made into a video inside a web page. This is the
// WebAssembly side: it draws the scene into the page's WebGL canvas at exact
// scene times and renders the tune with our own player at 48000 Hz, exactly
// as the native greeting-video does (video/video.h); the page's
// JavaScript (webvideo/*.js) encodes the pictures and the sound into an MP4.
//
// Call order (from JavaScript, the module's exported functions):
//   WebVideoResourceBuffer(id, size) for each of the greeting's resources
//     (pictures, lettering, tune: the ids of the data folder), filled by the
//     page -> WebVideoPrepare() (the WebGL context on Module.videoCanvas, the
//     scene's pictures and textures) -> WebVideoPlan(seconds) (the length:
//     seconds, or 0 for the natural length) -> WebVideoTitle() ->
//     any number of WebVideoDrawFrame(n) (any order) and WebVideoNextSound(count)
//     (the sound in order); WebVideoFailure() names the problem after a failed call.
// The video's numbers (WebVideoWidth, WebVideoHeight, WebVideoFps,
// WebVideoSoundRate) may be asked at any time: the page's JavaScript takes
// them from here and keeps no copies of its own.
// Picture n is drawn at n * 1000 / 30 ms on all three scene clocks, the first
// picture already in the scene; the last two seconds fade picture and sound
// out to black and silence, as the native tool does.
// Threads: the page's one thread.
// Not done here: encoding, the MP4 file, anything shown to a person.
#pragma once

#include <cstdint>

extern "C" {
// Room for one resource of size bytes, which the page then fills; null when
// there is no memory for it (or too many resources). Replaces an earlier one
// with the same id.
uint8_t* WebVideoResourceBuffer(int32_t id, int32_t size);
// Makes the WebGL context on the page's canvas and prepares the scene from
// the resources. 1, or 0 with WebVideoFailure set.
int32_t WebVideoPrepare();
// Loads the tune (resource 102) and fixes the length: seconds when above 0,
// else the natural length (video.h's VideoSoundFrames: once through the
// song, every photo and every line shown once, at most 3 minutes). Returns the
// number of sound frames at 48000 Hz, or 0 with WebVideoFailure set.
double WebVideoPlan(double seconds);
// The pictures that cover the planned sound at 30 per second.
int32_t WebVideoFrameCount();
// 1 when the planned natural length gave up looking for the song's end.
int32_t WebVideoNoEndFound();
// Draws picture n into the canvas, faded as its time asks. Pictures are drawn
// in order from 0 (the scene's photo and strip clocks restart as they run).
void WebVideoDrawFrame(int32_t n);
// The next count frames of the planned sound (from its start, in order) as
// interleaved 32-bit float stereo (the 16-bit samples / 32768), faded; null
// when they would run past the planned sound. The pointer is valid until the
// next call.
const float* WebVideoNextSound(int32_t count);
// Why the last failed call failed, in one sentence ("" before any failure).
const char* WebVideoFailure();
// The video's title, as greeting-video gives it: the greeting's title
// resource when it keeps the title rule, else the demo's default title.
const char* WebVideoTitle();
// The video's numbers, the one home the page's JavaScript reads them from:
// the picture's size in pixels (800 x 600), the pictures per second (30, as
// greeting-video's default) and the sound's rate (48000 Hz, video.h's).
int32_t WebVideoWidth();
int32_t WebVideoHeight();
int32_t WebVideoFps();
int32_t WebVideoSoundRate();
}
