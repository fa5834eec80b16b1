// assets: access to the embedded resources by id, the picture decoders into
// RGBA pixel buffers (row 0 the picture's bottom row), the procedural particle
// sprite and texture creation.
//
// Call order (start-up, main thread, GL context current for the texture
// calls): DecodeBackground -> DecodePhotos -> BuildParticleSprite ->
// DecodeStrips -> CreateBackgroundTexture -> CreatePhotoTexture(1..6) ->
// CreateStripTexture(1..10). The texture names are kept for the frame loop.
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
// Byte offset of a picture's pixel payload: 786 for resource 131, 18 otherwise.
uint32_t PayloadOffset(uint16_t id);
// The size a resource's layout needs: 65536, 1440018, 196626, 300044 or 300786.
uint32_t LayoutSize(uint16_t id);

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
// After a decoder has read changed
// resources again, the slot's texture is made anew from its buffer under the
// same name (so the frame loop's names stay). GL context required.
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

// The decoded buffers (for the frame renderer and the tests); slots from 1.
const uint8_t* BackgroundPixels();
const uint8_t* PhotoPixels(int slot);  // null for a slot outside 1..6
const uint8_t* StripPixels(int slot);  // null for a slot outside 1..10

// Pure decoders ------------------------------------------------------------------------
// Bottom-row-first blue, green, red at offset 18 -> (red, green, blue, alpha);
// alpha is mask[width * row + column], or 255 when mask is null. False (and
// nothing written) when bytes holds less than 18 + width * height * 3 bytes or
// the mask less than width * height.
bool DecodeBgrPixels(const uint8_t* bytes, uint32_t size, const uint8_t* mask, uint32_t maskSize, int width, int height,
                     uint8_t* pixels);
// Grey bytes at payloadOffset -> (255, 255, 255, grey) for columns 0 to
// width - 2; the last column and anything unwritten are (0, 0, 0, 0). False
// (nothing written) when bytes ends before the last byte the decoder reads.
bool DecodeGreyStripPixels(const uint8_t* bytes, uint32_t size, uint32_t payloadOffset, int width, int height,
                           uint8_t* pixels);

// Particle sprite and texture creation ------------------------------------------------------
// Square root in single precision: widened to double, rooted, rounded back.
float SingleSqrt(float value);
// The cubic through p0..p3 between p1 (x = 0) and p2 (x = n), truncated and
// clamped to 0..255.
int CubicInterpolate(float p0, float p1, float p2, float p3, float x, float n);
// The 64 x 64 glow, four equal bytes per pixel (kSpriteSize^2 * 4 bytes).
void BuildSpritePixels(uint8_t* pixels);
// Mipmapped RGBA8 texture (mag linear, min trilinear) from an RGBA buffer;
// the texture stays bound. GL context required.
uint32_t CreateTexture(const uint8_t* pixels, int width, int height);
