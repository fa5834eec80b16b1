// The frame loop: three clocks, the photo cycle and the strip timeline.
#include "assets/assets.h"  // also the greeting layout: photo and strip slots
#include "platform/gl.h"
#include "platform/platform.h"  // PumpOneMessage, ClockMilliseconds, SwapMainBuffers
#include "scene/scene.h"
#include "scene/scene_internal.h"

// Constants -----------------------------------------------------------------------
static const int32_t kFadeMilliseconds = 2000;
static const int32_t kFullMilliseconds = 5000;  // fade-out starts here
// Equals kFullMilliseconds plus one fade of 2000 ms, so the alpha reaches exactly 0 here; change
// the three together.
static const int32_t kShownMilliseconds = 7000;
static const int32_t kPhotoCycleMilliseconds = 33000;
// scene/live.cpp keeps its own copies of this and kStripCycleEnd; they must stay equal, or a
// changed strip is brought to the wrong place.
static const double kStripMillisecondsPerPixel = 3.0;
static const double kStripCycleEnd = 43650.0;
static const uint32_t kStripLeadMilliseconds = 3000;
static const float kFieldOfView = 60.0f;

// Public functions ----------------------------------------------------------------
int32_t ElapsedMilliseconds(uint32_t reading, uint32_t origin) {
    // The unsigned difference stays right when the clock wraps: origin 0xFFFFFFFB and reading 5
    // give 10. The signed result makes an origin still ahead a negative time.
    return (int32_t)(reading - origin);
}

// The sum is formed in double and truncated to 32 bits, which is exactly the
// wrapping addition.
uint32_t StripOriginFor(uint32_t reading) {
    // The origin lies 3 s ahead, so strip time starts at -3000 and StripPosition at -1000, which
    // puts the strips 1000 pixels right of their base offsets.
    return reading + kStripLeadMilliseconds;
}

void StartFrameClocks(FrameClocks* clocks, uint32_t clockReading) {
    clocks->particleOrigin = clockReading;
    clocks->photoOrigin = clockReading;
    clocks->stripOrigin = StripOriginFor(clockReading);
}

// Writes alpha only when it returns true. With start 0, time 1000 gives 0.5, 2000 to 5000 gives 1
// and 6000 gives 0.5 again; time 0 and times past 7000 give false.
bool FadingPhotoAlpha(int32_t photoTime, int32_t start, float* alpha) {
    if (photoTime <= start) return false;
    if (photoTime <= start + kFadeMilliseconds) {
        *alpha = (float)((double)(photoTime - start) / (double)kFadeMilliseconds);
        return true;
    }
    if (photoTime <= start + kFullMilliseconds) {
        *alpha = 1.0f;
        return true;
    }
    if (photoTime <= start + kShownMilliseconds) {
        *alpha = (float)(1.0 - (double)(photoTime - start - kFullMilliseconds) / (double)kFadeMilliseconds);
        return true;
    }
    return false;
}

int PhotoWidth(int slot) {
    // Slots count from 1 while the tables count from 0; a slot out of range gets 0, here and in
    // the lookups below.
    return slot >= 1 && slot <= kPhotoCount ? kPhotoSize : 0;
}
int PhotoHeight(int slot) {
    return slot >= 1 && slot <= kPhotoCount ? kPhotoSlotDrawnHeight[slot - 1] : 0;
}
int32_t PhotoStart(int slot) {
    return slot >= 1 && slot <= kPhotoCount ? kPhotoSlotStart[slot - 1] : 0;
}
bool PhotoCycleEnds(int32_t photoTime) {
    return photoTime > kPhotoCycleMilliseconds;
}

double StripPosition(int32_t stripTime) {
    return (double)stripTime / kStripMillisecondsPerPixel;
}
int32_t StripBaseOffset(int slot) {
    return slot >= 1 && slot <= kStripCount ? kStripSlotOffset[slot - 1] : 0;
}
int StripX(int slot, double o) {
    // The cast truncates toward zero, so -0.5 and 0.5 both become 0.
    return (int)((double)StripBaseOffset(slot) - o);
}
bool StripCycleEnds(double o) {
    return o > kStripCycleEnd;
}

void DrawFadingPhoto(uint32_t texture, int width, int height, int32_t photoTime, int32_t start) {
    float alpha = 0.0f;
    if (FadingPhotoAlpha(photoTime, start, &alpha)) DrawPhoto(texture, width, height, alpha);
}

void DrawSceneBase(int32_t particleTime) {
    DrawBackground(Textures().background);
    // The background quad leaves depth 0.5; particles 50 units from the eye come out near 0.998
    // and would fail GL_LESS without this clear.
    glClear(GL_DEPTH_BUFFER_BIT);
    SetSceneCamera();
    DrawParticleField(particleTime);
}

void SetSceneCamera() {
    SetPerspectiveProjection(kFieldOfView);
    const Camera& camera = SceneCamera();
    // Multiplies onto the current matrix, so it relies on SetPerspectiveProjection having just
    // selected and reset the modelview.
    gluLookAt((double)camera.eye.x, (double)camera.eye.y, (double)camera.eye.z, (double)camera.centre.x,
              (double)camera.centre.y, (double)camera.centre.z, 0.0, 1.0, 0.0);
}

void DrawPhotoTimeline(int32_t photoTime) {
    for (int slot = 1; slot <= kPhotoCount; slot++) {
        DrawFadingPhoto(Textures().photos[slot - 1], PhotoWidth(slot), PhotoHeight(slot), photoTime, PhotoStart(slot));
    }
}

void DrawStripTimeline(double o) {
    for (int slot = 1; slot <= kStripCount; slot++) DrawStrip(Textures().strips[slot - 1], StripX(slot, o), 0);
}

void RunOneFrame(FrameClocks* clocks) {
    PumpOneMessage();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    int32_t particleTime = ElapsedMilliseconds(ClockMilliseconds(), clocks->particleOrigin);
    int32_t photoTime = ElapsedMilliseconds(ClockMilliseconds(), clocks->photoOrigin);
    int32_t stripTime = ElapsedMilliseconds(ClockMilliseconds(), clocks->stripOrigin);
    DrawSceneBase(particleTime);
    DrawPhotoTimeline(photoTime);
    // Tested after drawing, so the new cycle shows from the next frame; the fresh reading drops
    // the overshoot past 33000 ms.
    if (PhotoCycleEnds(photoTime)) clocks->photoOrigin = ClockMilliseconds();
    double o = StripPosition(stripTime);
    DrawStripTimeline(o);
    // Going through StripOriginFor gives the new cycle the 3 s lead again.
    if (StripCycleEnds(o)) clocks->stripOrigin = StripOriginFor(ClockMilliseconds());
    SwapMainBuffers();
}

void RunFrameLoop(uint32_t clockReading) {
    FrameClocks clocks;
    StartFrameClocks(&clocks, clockReading);
    // The pointer to this local is kept in scene/live.cpp; it stays valid because the loop below
    // never returns.
    StartLiveChanges(&clocks);
    for (;;) RunOneFrame(&clocks);
}
