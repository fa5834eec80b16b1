// Live changes: resources the platform replaces while the frame loop runs
// (the maker's preview) taken up between two frames: see scene.h.
#include "assets/assets.h"      // the decoders and the textures' refill
#include "platform/platform.h"  // RegisterResourceChange, ClockMilliseconds
#include "scene/scene.h"
#include "scene/scene_internal.h"

// Constants -----------------------------------------------------------------------
static const int32_t kFadeInMilliseconds = 2000;  // a photo is fully shown from start + this
static const double kStripMillisecondsPerPixel = 3.0;
static const double kStripCycleEnd = 43650.0;  // StripCycleEnds beyond this

// State ---------------------------------------------------------------------------
static struct {
    FrameClocks* clocks;  // the frame loop's, while it runs
} live;

// Helpers -------------------------------------------------------------------------
static int PhotoSlotOf(uint16_t id) {
    for (int slot = 0; slot < kPhotoCount; slot++) {
        if (kPhotoSlotResource[slot] == id) return slot + 1;
    }
    return 0;
}

static int StripSlotOf(uint16_t id) {
    for (int slot = 0; slot < kStripCount; slot++) {
        if (kStripSlotResource[slot] == id) return slot + 1;
    }
    return 0;
}

// Public functions ----------------------------------------------------------------
uint32_t PhotoOriginShowing(int slot, uint32_t reading) {
    return reading - (uint32_t)(PhotoStart(slot) + kFadeInMilliseconds);
}

uint32_t StripOriginShowing(int slot, int letteringLeft, uint32_t reading) {
    // x = base offset - O puts the strip's column 0 at x; its lettering then
    // starts at x + letteringLeft.
    double o = (double)StripBaseOffset(slot) - (double)(kLineEntryX - letteringLeft);
    if (o > kStripCycleEnd) o = kStripCycleEnd;
    int32_t stripTime = (int32_t)(o * kStripMillisecondsPerPixel);
    return reading - (uint32_t)stripTime;
}

int LetteringLeft(const uint8_t* stripPixels) {
    if (!stripPixels) return 0;
    for (int column = 0; column < kStripWidth; column++) {
        for (int row = 0; row < kStripHeight; row++) {
            if (stripPixels[4 * ((size_t)row * kStripWidth + column) + 3] != 0) return column;
        }
    }
    return 0;
}

void TakeChangedResources(const uint16_t* ids, int count) {
    bool background = false, mask = false;
    bool photos[kPhotoCount + 1] = {};
    bool strips[kStripCount + 1] = {};
    bool anyPhoto = false, anyStrip = false;
    for (int i = 0; i < count; i++) {
        if (ids[i] == kResourceBackground) background = true;
        if (ids[i] == kResourceMask) mask = true;
        if (int slot = PhotoSlotOf(ids[i])) photos[slot] = anyPhoto = true;
        if (int slot = StripSlotOf(ids[i])) strips[slot] = anyStrip = true;
    }
    if (background && DecodeBackground()) RefreshBackgroundTexture();
    int shownPhoto = 0;
    if ((anyPhoto || mask) && DecodePhotos()) {
        for (int slot = 1; slot <= kPhotoCount; slot++) {
            if (!photos[slot] && !mask) continue;
            RefreshPhotoTexture(slot);
            if (shownPhoto == 0 && photos[slot]) shownPhoto = slot;
        }
    }
    int shownStrip = 0;
    for (int slot = 1; anyStrip && slot <= kStripCount; slot++) {
        if (!strips[slot] || !DecodeStrip(slot)) continue;
        RefreshStripTexture(slot);
        if (shownStrip == 0) shownStrip = slot;
    }
    if (!live.clocks) return;
    if (shownPhoto) live.clocks->photoOrigin = PhotoOriginShowing(shownPhoto, ClockMilliseconds());
    if (shownStrip) {
        live.clocks->stripOrigin =
            StripOriginShowing(shownStrip, LetteringLeft(StripPixels(shownStrip)), ClockMilliseconds());
    }
}

void StartLiveChanges(FrameClocks* clocks) {
    live.clocks = clocks;
    RegisterResourceChange(TakeChangedResources);
}
