// scene: projections and textured quads, the frame loop with its clocks and
// timelines, and the particle field.
//
// Call order: InitParticleField (start-up) -> RunFrameLoop(clock reading),
// which never returns; only the window procedure's close path ends the process.
// One frame: PumpOneMessage, clear, three clock readings (particle, photo,
// strip time), DrawSceneBase (background, perspective, camera, particle pass),
// DrawPhotoTimeline, the photo origin reset, DrawStripTimeline, the strip
// origin reset, SwapMainBuffers. RunFrameLoop first registers the live
// changes with the platform: resources it replaces while the program runs
// (the maker's preview) are taken up between two frames, inside
// SwapMainBuffers (see scene/scene_internal.h). Programs that draw the scene
// elsewhere (the offscreen scene, the videos, the frame bench) call
// PrepareScenePictures and, with their GL context current,
// CreateSceneTextures, then StartFrameClocks and RunOneFrame at the times
// they choose; the frame renderer tool calls the drawing steps with chosen
// times.
//
// Glossary: a clock reading is ClockMilliseconds(), an unsigned 32-bit count
// that wraps; an elapsed time is (int32)(reading - origin). Photo time drives
// the 33-second photo cycle, strip time the scrolling strips (one pixel per
// 3 ms), particle time the particle field (never reset).
//
// The pure functions (timelines, quads, particle motion, generator) need no
// GL: the tests call them directly. Drawing needs the GL context current and
// the textures of assets/ made.
// Threads: main thread only.
// What only scene/'s own files and its tests use (the drawing primitives
// and quads, the timeline tables, the particle motion and generator, the
// live changes' swap) is in scene/scene_internal.h.
// Not done here: the pictures' decoding and textures (assets/), the window
// and the clock (platform/), the sound (music/).
#pragma once

#include <cstdint>

// Records ---------------------------------------------------------------------------
// The three origins of the frame loop's clocks.
struct FrameClocks {
    uint32_t particleOrigin;
    uint32_t photoOrigin;
    uint32_t stripOrigin;
};

// Projections and quads -----------------------------------------------------------------
// The GL state every later step relies on, set once the context is made, in
// this order: viewport 800 x 600, perspective 45 at 4/3 (near 0.1, far 100),
// black clear colour, depth test with LESS, no culling, alpha blending.
void SetInitialGlState();
void SetScreenProjection();
void DrawBackground(uint32_t texture);

// Frame loop and timelines -------------------------------------------------------------------
[[noreturn]] void RunFrameLoop(uint32_t clockReading);
// One frame of the loop, in the order given above.
void RunOneFrame(FrameClocks* clocks);
void StartFrameClocks(FrameClocks* clocks, uint32_t clockReading);

// Steps 4 to 8: background, depth clear, perspective 60, camera, particle pass.
void DrawSceneBase(int32_t particleTime);
// Steps 6 and 7 alone: the perspective 60 and the camera looking at the field
// (what the particle pass is drawn in).
void SetSceneCamera();
// The six photo slots at this photo time.
void DrawPhotoTimeline(int32_t photoTime);
// The ten strips at strip position o (strip time / 3).
void DrawStripTimeline(double o);

// Strip position O = strip time / 3.0, and a slot's base offset (its x is
// base offset - O, truncated).
double StripPosition(int32_t stripTime);
int32_t StripBaseOffset(int slot);  // slot 1..10

// Preparation ---------------------------------------------------------------------------------
// The start-up's preparation without its loading bar, for programs that draw
// the scene elsewhere (the offscreen scene, the frame bench), in the start-up's
// order: the decoders, the particle sprite and the particle field; false with
// AssetFailure() when a picture is missing or short.
bool PrepareScenePictures();
// Then, with the GL context current: the 17 textures (background, photos, strips).
void CreateSceneTextures();

// Particle field ---------------------------------------------------------------------------
// Sets the camera and the 500 particles: the generator's first 2000 draws
// from state 1, the same on every call.
void InitParticleField();
// The particle pass at this particle time: additive sprites, depth writes off.
void DrawParticleField(int32_t particleTime);
