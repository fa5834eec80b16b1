// Texture creation, the procedural particle sprite and the single-precision
// helpers it shares with the particle field.
#include <cmath>  // sqrt

#include "assets/assets.h"
#include "assets/assets_internal.h"
#include "platform/gl.h"

// Constants -----------------------------------------------------------------------
static const int kSpriteRadiusSquared = 1024;  // 32 pixels: the disc's edge
// With indices 0 to 63, row 0 and column 0 lie 32 away from the centre and so are fully zero,
// while row and column 63 lie only 31 away.
static const int kSpriteCentre = 32;           // row and column of the brightest pixel

// State ---------------------------------------------------------------------------
static struct {
    // Names are 0 until their texture is created, which RefillTexture relies on to recognise a
    // slot with nothing to refresh.
    TextureSet textures;
    uint8_t sprite[kSpriteSize * kSpriteSize * 4];
} state;

// Helpers -------------------------------------------------------------------------
// The texture's pixels and mipmaps replaced; its parameters stay.
static void RefillTexture(uint32_t name, const uint8_t* pixels, int width, int height) {
    // Name 0 is OpenGL's default texture, so going on would overwrite that one instead.
    if (name == 0 || !pixels) return;
    glBindTexture(GL_TEXTURE_2D, name);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

// Public functions ----------------------------------------------------------------
float SingleSqrt(float value) {
    return (float)sqrt((double)value);
}

// The curve passes through p1 at t = 0 and p2 at t = 1, where a + b + c + p1 reduces to p2. The
// outer points p0 and p3 only shape the slope. Each coefficient is rounded to single precision
// before the sum, so regrouping the arithmetic can change the truncated result.
int CubicInterpolate(float p0, float p1, float p2, float p3, float x, float n) {
    float t = (float)((double)x / (double)n);
    float a = (float)(((double)p3 - (double)p2) - ((double)p0 - (double)p1));
    float b = (float)(((double)p0 - (double)p1) - (double)a);
    float c = (float)((double)p2 - (double)p0);
    double s =
        (((double)b * (double)t * (double)t + (double)a * (double)t * (double)t * (double)t) + (double)c * (double)t) +
        (double)p1;
    // Clamp before converting: a truncation would otherwise be undefined for
    // values far out of range (and for NaN, which gives 0).
    if (!(s >= 0.0)) return 0;
    if (s >= 256.0) return 255;
    return (int)s;
}

void BuildSpritePixels(uint8_t* pixels) {
    for (int y = 0; y < kSpriteSize; y++) {
        for (int x = 0; x < kSpriteSize; x++) {
            int a = y - kSpriteCentre;
            int b = x - kSpriteCentre;
            int d2 = a * a + b * b;
            uint8_t value = 0;
            if (d2 < kSpriteRadiusSquared) {
                // Truncating the distance makes rings of equal brightness. Inside the disc r is 0
                // to 31, so v runs from 32 at the centre down to 1 at the edge.
                int r = (int)SingleSqrt((float)d2);
                int v = 32 - r;
                // At the centre t = 1 gives 255. At r = 16, t = 0.5 and the sum is 7.5 - 1.875 +
                // 120 = 125.625, stored as 125. The outermost ring (v = 1) gets 7, and beyond it
                // the value is 0.
                value = (uint8_t)CubicInterpolate(15.0f, 0.0f, 255.0f, 255.0f, (float)v, 32.0f);
            }
            uint8_t* pixel = pixels + 4 * (y * kSpriteSize + x);
            pixel[0] = pixel[1] = pixel[2] = pixel[3] = value;
        }
    }
}

uint32_t CreateTexture(const uint8_t* pixels, int width, int height) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // This filter needs a complete set of mipmap levels, which the gluBuild2DMipmaps call below
    // supplies.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return name;
}

void BuildParticleSprite() {
    BuildSpritePixels(state.sprite);
    state.textures.sprite = CreateTexture(state.sprite, kSpriteSize, kSpriteSize);
}

void CreateBackgroundTexture() {
    // DecodeBackground must have run first, since the buffer is all zeros until then.
    state.textures.background = CreateTexture(BackgroundPixels(), kBackgroundWidth, kBackgroundHeight);
}

void CreatePhotoTexture(int slot) {
    const uint8_t* pixels = PhotoPixels(slot);
    // The null check also guards the index below, because PhotoPixels returns null for slots
    // outside 1 to 6.
    if (!pixels) return;
    state.textures.photos[slot - 1] = CreateTexture(pixels, kPhotoSize, kPhotoSize);
}

void CreateStripTexture(int slot) {
    const uint8_t* pixels = StripPixels(slot);
    if (!pixels) return;
    state.textures.strips[slot - 1] = CreateTexture(pixels, kStripWidth, kStripHeight);
}

void RefreshBackgroundTexture() {
    RefillTexture(state.textures.background, BackgroundPixels(), kBackgroundWidth, kBackgroundHeight);
}

void RefreshPhotoTexture(int slot) {
    // The range test cannot be left to RefillTexture's null check, because photos[slot - 1] is
    // read before that call begins.
    if (slot < 1 || slot > kPhotoCount) return;
    RefillTexture(state.textures.photos[slot - 1], PhotoPixels(slot), kPhotoSize, kPhotoSize);
}

void RefreshStripTexture(int slot) {
    if (slot < 1 || slot > kStripCount) return;
    RefillTexture(state.textures.strips[slot - 1], StripPixels(slot), kStripWidth, kStripHeight);
}

const TextureSet& Textures() {
    // A reference to the live set, so names created after this call show up through it.
    return state.textures;
}
