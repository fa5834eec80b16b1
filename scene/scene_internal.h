// scene/scene_internal.h: for scene/'s own files and its tests, not for the layers above.
#pragma once

#include <cstdint>

#include "scene/scene.h"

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

enum : int { kParticleCount = 500 };

// Projections and quads -----------------------------------------------------------------
// Perspective with the mirroring aspect -4/3 (single precision), near 0.1, far 5000.
void SetPerspectiveProjection(float fovy);
void DrawPhoto(uint32_t texture, int width, int height, float alpha);
void DrawStrip(uint32_t texture, int x, int y);
void DrawParticle(const Particle& particle, float angleX, float angleY);

Quad BackgroundQuad();
Quad PhotoQuad(int width, int height);  // centred on (600, 400)
Quad StripQuad(int x, int y);
Quad ParticleQuad();  // 6 x 6 units around the particle, no translation

// Frame loop and timelines -------------------------------------------------------------------
// (int32)(reading - origin): right across the 2^32 wrap.
int32_t ElapsedMilliseconds(uint32_t reading, uint32_t origin);
// reading + 3000, wrapping at 2^32.
uint32_t StripOriginFor(uint32_t reading);

void DrawFadingPhoto(uint32_t texture, int width, int height, int32_t photoTime, int32_t start);

// Whether a photo is shown at this photo time, and its alpha when it is.
bool FadingPhotoAlpha(int32_t photoTime, int32_t start, float* alpha);
// Photo slot table (slot 1..6): drawn size and start.
int PhotoWidth(int slot);
int PhotoHeight(int slot);
int32_t PhotoStart(int slot);
bool PhotoCycleEnds(int32_t photoTime);  // photo time > 33000
// A strip slot's x at strip position o (base offset - O, truncated).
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

// Particle field ---------------------------------------------------------------------------
// The generator: state = state * 214013 + 2531011; yields (state >> 16) & 0x7FFF.
uint32_t NextRandom(uint32_t* state);
// Four draws per particle: dx, dy, dz, phase.
void InitParticles(Particle* particles, int count, uint32_t* randomState);
// Position and alpha at N = particle time / 50.
void PlaceParticle(Particle* particle, double n);
void BillboardAngles(const Camera& camera, float* angleX, float* angleY);
const Particle* Particles();
const Camera& SceneCamera();
