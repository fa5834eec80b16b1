// assets/assets_internal.h: for assets/'s own files and its tests, not for the layers above.
#pragma once

#include <cstdint>

#include "assets/assets.h"

// Picture layouts -----------------------------------------------------------------------
// Byte offset of a picture's pixel payload: 786 for resource 131, 18 otherwise.
uint32_t PayloadOffset(uint16_t id);
// The size a resource's layout needs: 65536, 1440018, 196626, 300044 or 300786.
uint32_t LayoutSize(uint16_t id);

// The decoded buffers; slots from 1.
const uint8_t* BackgroundPixels();
const uint8_t* PhotoPixels(int slot);  // null for a slot outside 1..6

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
// The cubic through p0..p3 between p1 (x = 0) and p2 (x = n), truncated and
// clamped to 0..255.
int CubicInterpolate(float p0, float p1, float p2, float p3, float x, float n);
// The 64 x 64 glow, four equal bytes per pixel (kSpriteSize^2 * 4 bytes).
void BuildSpritePixels(uint8_t* pixels);
// Mipmapped RGBA8 texture (mag linear, min trilinear) from an RGBA buffer;
// the texture stays bound. GL context required.
uint32_t CreateTexture(const uint8_t* pixels, int width, int height);
