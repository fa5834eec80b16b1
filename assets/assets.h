// assets: access to the embedded resources by id, the picture decoders into
// RGBA pixel buffers (row 0 the picture's bottom row), the procedural particle
// sprite and texture creation.
//
// Call order (start-up, main thread, GL context current for the texture
// calls): DecodeBackground -> DecodePhotos -> BuildParticleSprite ->
// DecodeStrips -> CreateBackgroundTexture -> CreatePhotoTexture(1..6) ->
// CreateStripTexture(1..10). The texture names are kept for the frame loop.
// Threads: main thread only.
// Not done here: drawing (scene/). Nothing is freed: buffers and textures
// live for the whole run.
#pragma once

#include <cstdint>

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
void CreatePhotoTexture(int slot);  // 1..6
void CreateStripTexture(int slot);  // 1..10
const char* AssetFailure();

// Texture names made at start-up.
struct TextureSet {
    uint32_t sprite;
    uint32_t background;
    uint32_t photos[6];
    uint32_t strips[10];
};
const TextureSet& Textures();
