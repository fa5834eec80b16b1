// scene: projections and textured quads, the frame loop with its clocks and
// timelines, and the particle field.
//
// Call order: InitParticleField (start-up) -> RunFrameLoop(clock reading),
// which never returns; only the window procedure's close path ends the process.
// One frame: PumpOneMessage, clear, three clock readings (particle, photo,
// strip time), DrawSceneBase (background, perspective, camera, particle pass),
// DrawPhotoTimeline, the photo origin reset, DrawStripTimeline, the strip
// origin reset, SwapMainBuffers. The frame renderer tool calls the same
// drawing steps with chosen times.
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
#pragma once

#include <cstdint>

// Records ---------------------------------------------------------------------------
struct Particle {
    float x, y, z;     // position in world units; z is always 0
    float dx, dy, dz;  // ray direction factors, -1 to 0.99993896484375 (dz unused)
    uint32_t phase;    // starting offset along the ray, 0 to 32767
    float alpha;       // opacity for this frame
};

struct Point3 {
    float x, y, z;
};

struct Camera {
    Point3 eye;
    Point3 centre;
};

// One textured quad: a translation, then four corners in the order lower
// left, upper left, upper right, lower right.
struct Quad {
    float translateX, translateY;
    float s[4], t[4];
    float x[4], y[4];
};

// The three origins of the frame loop's clocks.
struct FrameClocks {
    uint32_t particleOrigin;
    uint32_t photoOrigin;
    uint32_t stripOrigin;
};

enum : int { kParticleCount = 500 };

// Projections and quads -----------------------------------------------------------------
// The GL state every later step relies on, set once the context is made, in
// this order: viewport 800 x 600, perspective 45 at 4/3 (near 0.1, far 100),
// black clear colour, depth test with LESS, no culling, alpha blending.
void SetInitialGlState();
void SetScreenProjection();
// Perspective with the mirroring aspect -4/3 (single precision), near 0.1, far 5000.
void SetPerspectiveProjection(float fovy);
void DrawBackground(uint32_t texture);
void DrawPhoto(uint32_t texture, int width, int height, float alpha);
void DrawStrip(uint32_t texture, int x, int y);
void DrawParticle(const Particle& particle, float angleX, float angleY);

Quad BackgroundQuad();
Quad PhotoQuad(int width, int height);  // centred on (600, 400)
Quad StripQuad(int x, int y);
Quad ParticleQuad();  // 6 x 6 units around the particle, no translation

// Frame loop and timelines -------------------------------------------------------------------
[[noreturn]] void RunFrameLoop(uint32_t clockReading);
// One frame of the loop, in the order given above.
void RunOneFrame(FrameClocks* clocks);
void StartFrameClocks(FrameClocks* clocks, uint32_t clockReading);
// (int32)(reading - origin): right across the 2^32 wrap.
int32_t ElapsedMilliseconds(uint32_t reading, uint32_t origin);
// reading + 3000, wrapping at 2^32.
uint32_t StripOriginFor(uint32_t reading);

// Steps 4 to 8: background, depth clear, perspective 60, camera, particle pass.
void DrawSceneBase(int32_t particleTime);
// Steps 6 and 7 alone: the perspective 60 and the camera looking at the field
// (what the particle pass is drawn in).
void SetSceneCamera();
// The six photo slots at this photo time.
void DrawPhotoTimeline(int32_t photoTime);
// The ten strips at strip position o (strip time / 3).
void DrawStripTimeline(double o);
void DrawFadingPhoto(uint32_t texture, int width, int height, int32_t photoTime, int32_t start);

// Whether a photo is shown at this photo time, and its alpha when it is.
bool FadingPhotoAlpha(int32_t photoTime, int32_t start, float* alpha);
// Photo slot table (slot 1..6): drawn size and start.
int PhotoWidth(int slot);
int PhotoHeight(int slot);
int32_t PhotoStart(int slot);
bool PhotoCycleEnds(int32_t photoTime);  // photo time > 33000
// Strip position O = strip time / 3.0 and a slot's x (base offset - O, truncated).
double StripPosition(int32_t stripTime);
int32_t StripBaseOffset(int slot);  // slot 1..10
int StripX(int slot, double o);
bool StripCycleEnds(double o);  // O > 43650

// Live changes (scene/live.cpp) ---------------------------------------------------------------
// Where the platform hands the running program new resources (the maker's
// preview), the frame loop takes them up: RunFrameLoop registers the swap
// with the platform, which calls it between frames. Changed pictures (the
// background, a photo or the mask, a strip) are decoded again and their
// textures refilled; the photo clock jumps to the first changed photo's time
// (fully faded in) and the strip clock to the first changed strip's lettering
// entering the screen. A picture that does not decode keeps what it showed.
// The tune is music/'s, the title the page's.
void StartLiveChanges(FrameClocks* clocks);
// The swap itself, for these ids (what the platform calls).
void TakeChangedResources(const uint16_t* ids, int count);
// The photo origin that makes this reading show photo slot 1..6 fully faded in.
uint32_t PhotoOriginShowing(int slot, uint32_t reading);
// The strip origin that puts the lettering of strip slot 1..10, which starts
// letteringLeft columns into the strip, at x = kLineEntryX at this reading
// (kept inside one strip cycle).
uint32_t StripOriginShowing(int slot, int letteringLeft, uint32_t reading);
enum : int { kLineEntryX = 560 };
// The first column of a strip's RGBA buffer (kStripWidth x kStripHeight) with
// any coverage; 0 for an empty strip.
int LetteringLeft(const uint8_t* stripPixels);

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

// The generator: state = state * 214013 + 2531011; yields (state >> 16) & 0x7FFF.
uint32_t NextRandom(uint32_t* state);
// Four draws per particle: dx, dy, dz, phase.
void InitParticles(Particle* particles, int count, uint32_t* randomState);
// Position and alpha at N = particle time / 50.
void PlaceParticle(Particle* particle, double n);
void BillboardAngles(const Camera& camera, float* angleX, float* angleY);
const Particle* Particles();
const Camera& SceneCamera();
