// assets: access to the embedded resources by id, the picture decoders into
// RGBA pixel buffers (row 0 the picture's bottom row), the procedural particle
// sprite and texture creation.
//
// Call order (start-up, main thread, GL context current for the texture
// calls): DecodeBackground -> DecodePhotos -> BuildParticleSprite ->
// DecodeStrips -> CreateBackgroundTexture -> CreatePhotoTexture(1..6) ->
// CreateStripTexture(1..10) (scene/'s PrepareScenePictures and
// CreateSceneTextures make these calls). The texture names are kept for the
// frame loop. The live preview (scene/live.cpp), after the platform has
// replaced resources, decodes them again (DecodeBackground, DecodePhotos,
// DecodeStrip) and remakes their textures under the same names
// (Refresh*Texture).
// A decoder that returns false has written nothing; AssetFailure() then holds
// one line for the fatal box, and the start-up must not go on to the textures.
//
// Glossary: a pixel buffer is width x height pixels of four bytes (red, green,
// blue, alpha), row-major, row 0 the picture's bottom row. A texture name is
// the number glGenTextures gives.
//
// The pure decoders (Decode*Pixels, BuildSpritePixels, CubicInterpolate,
// SingleSqrt) need neither GL nor the platform: tests call them on buffers in
// memory. They never read outside the (bytes, size) they are given.
// Threads: main thread only.
// Above assets/: scene/ (start-up, the live swap, the particles' SingleSqrt,
// the texture names), app/, music/ (the tune's bytes), the videos (the strip
// pictures for the natural length) and the frame renderer. The pure
// decoders, the payload layout, the decoded background and photos and
// CreateTexture, which only assets/'s own files and its tests use, are in
// assets/assets_internal.h.
// Not done here: drawing (scene/). Nothing is freed: buffers and textures
// live for the whole run.
#pragma once

#include <cstdint>

#include "assets/greeting_layout.h"  // kPhotoCount, kPhotoSize, the slots
#include "assets/resource_ids.h"     // kResourceTune, kResourceMask, ...

// Picture sizes and resource ids ------------------------------------------------------
enum : int {
    kBackgroundWidth = 800,
    kBackgroundHeight = 600,
    kSpriteSize = 64,
};

// Resource access --------------------------------------------------------------------
const uint8_t* LockRawData(uint16_t id);  // null when missing
uint32_t RawDataSize(uint16_t id);        // 0 when missing

// Start-up steps. A decoder returns false when a resource it needs is missing
// or shorter than its layout; AssetFailure then says which, in one line.
bool DecodeBackground();
bool DecodePhotos();
bool DecodeStrips();
void BuildParticleSprite();
void CreateBackgroundTexture();
void CreatePhotoTexture(int slot);  // 1..6; any other slot is ignored
void CreateStripTexture(int slot);  // 1..10; any other slot is ignored
const char* AssetFailure();         // "" while nothing has failed
// The live preview's swap (scene/live.cpp): one strip slot (1..10) decoded
// again alone, as DecodeStrips decodes it; false (its buffer untouched) when
// its resource is missing or short, or for another slot.
bool DecodeStrip(int slot);
// After a decoder has read changed resources again, the slot's texture is
// made anew from its buffer under the same name (so the frame loop's names
// stay). GL context required.
void RefreshBackgroundTexture();
void RefreshPhotoTexture(int slot);  // 1..6; any other slot is ignored
void RefreshStripTexture(int slot);  // 1..10; any other slot is ignored

// Texture names made at start-up.
struct TextureSet {
    uint32_t sprite;
    uint32_t background;
    uint32_t photos[6];
    uint32_t strips[10];
};
const TextureSet& Textures();

// A decoded strip's buffer; slots from 1.
const uint8_t* StripPixels(int slot);  // null for a slot outside 1..10

// Particle sprite -------------------------------------------------------------------------
// Square root in single precision: widened to double, rooted, rounded back.
float SingleSqrt(float value);
