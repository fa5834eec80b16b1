// Asset preparation: resource access, the three picture decoders (pure and
// through the headless back end's resources), the particle sprite and the
// cubic interpolation.
#include "assets/assets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "assets/assets_internal.h"
#include "platform/headless/headless.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// A TGA-like resource: 18 header bytes, then the payload.
Bytes WithHeader(const Bytes& payload, uint32_t headerSize = 18) {
    // The header bytes are 0xEE so that a decoder starting at the wrong offset would deliver 238
    // where a test expects one of its own values.
    Bytes bytes(headerSize, 0xEE);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

struct Pixel {
    uint8_t r, g, b, a;
};

Pixel PixelAt(const uint8_t* pixels, int width, int row, int column) {
    // Rows are packed without padding, four bytes to a pixel: at width 4, row 1, column 2 starts
    // at byte 4 * (1 * 4 + 2) = 24. Nothing is range checked, so row and column must lie inside
    // the picture.
    const uint8_t* p = pixels + 4 * (row * width + column);
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult IsPixel(Pixel p, int r, int g, int b, int a) {
    // The expected channels are ints, so a value outside 0 to 255 fails to match instead of
    // wrapping to a byte that might.
    if (p.r == r && p.g == g && p.b == b && p.a == a) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << (int)p.r << ", " << (int)p.g << ", " << (int)p.b << ", "
                                         << (int)p.a << "), expected (" << r << ", " << g << ", " << b << ", " << a
                                         << ")";
}
// A macro, not a function, so that a failure is reported at the calling line and the caller can
// stream extra context onto it with <<.
#define EXPECT_PIXEL(pixel, R, G, B, A) EXPECT_TRUE(IsPixel((pixel), (R), (G), (B), (A)))

// ---------------------------------------------------------------------------
// Pure decoders on small pictures.

TEST(BgrDecoder, FourByTwoPictureKeepsRowOrderAndSwapsToRgba) {
    // Stored bottom row first: row 0 red, row 1 blue (bytes blue, green, red).
    Bytes payload;
    for (int column = 0; column < 4; column++) payload.insert(payload.end(), {0, 0, 255});
    for (int column = 0; column < 4; column++) payload.insert(payload.end(), {255, 0, 0});
    Bytes bytes = WithHeader(payload);
    uint8_t pixels[4 * 2 * 4];
    // With a null mask and mask size 0 the decoder has no alpha source, and the checks below
    // expect 255 for each pixel.
    ASSERT_TRUE(DecodeBgrPixels(bytes.data(), (uint32_t)bytes.size(), nullptr, 0, 4, 2, pixels));
    for (int column = 0; column < 4; column++) {
        EXPECT_PIXEL(PixelAt(pixels, 4, 0, column), 255, 0, 0, 255);
        EXPECT_PIXEL(PixelAt(pixels, 4, 1, column), 0, 0, 255, 255);
    }
}

TEST(BgrDecoder, MaskGivesAlphaPerRowAndColumn) {
    Bytes payload(4 * 2 * 3, 0);
    // The pixel starts at payload byte 3 * (4 * 1 + 2) = 18. Three different values make a swapped
    // channel or a shifted row visible.
    payload[3 * (4 * 1 + 2) + 0] = 10;  // row 1, column 2: blue 10, green 20, red 30
    payload[3 * (4 * 1 + 2) + 1] = 20;
    payload[3 * (4 * 1 + 2) + 2] = 30;
    Bytes bytes = WithHeader(payload);
    // One byte per pixel, in the same row order as the picture and without a header: index 4 * 1 +
    // 2 = 6 holds the 128 expected at row 1, column 2.
    Bytes mask = {0, 1, 2, 3, 4, 5, 128, 7};
    uint8_t pixels[4 * 2 * 4];
    ASSERT_TRUE(DecodeBgrPixels(bytes.data(), (uint32_t)bytes.size(), mask.data(), 8, 4, 2, pixels));
    EXPECT_PIXEL(PixelAt(pixels, 4, 1, 2), 30, 20, 10, 128);
    EXPECT_EQ(PixelAt(pixels, 4, 0, 1).a, 1);
    EXPECT_EQ(PixelAt(pixels, 4, 1, 3).a, 7);
}

TEST(GreyStripDecoder, WhiteLetteringWithCoverageInAlpha) {
    // 4 x 2 strip, every source byte set; the last column must stay clear.
    Bytes payload = {0, 255, 75, 75, 9, 8, 7, 75};
    // The payload has one byte per pixel. Bytes 3 and 7 belong to the last column and are 75, so a
    // decoder that copied them would show up as alpha 75 instead of 0.
    Bytes bytes = WithHeader(payload);
    uint8_t pixels[4 * 2 * 4];
    // The buffer starts out as 0xAB, so the zeros expected in the last column must have been
    // written by the decoder.
    memset(pixels, 0xAB, sizeof pixels);
    ASSERT_TRUE(DecodeGreyStripPixels(bytes.data(), (uint32_t)bytes.size(), 18, 4, 2, pixels));
    EXPECT_PIXEL(PixelAt(pixels, 4, 0, 0), 255, 255, 255, 0);
    EXPECT_PIXEL(PixelAt(pixels, 4, 0, 1), 255, 255, 255, 255);
    EXPECT_PIXEL(PixelAt(pixels, 4, 0, 2), 255, 255, 255, 75);
    EXPECT_PIXEL(PixelAt(pixels, 4, 1, 0), 255, 255, 255, 9);
    EXPECT_PIXEL(PixelAt(pixels, 4, 1, 2), 255, 255, 255, 7);
    EXPECT_PIXEL(PixelAt(pixels, 4, 0, 3), 0, 0, 0, 0);
    EXPECT_PIXEL(PixelAt(pixels, 4, 1, 3), 0, 0, 0, 0);
}

TEST(GreyStripDecoder, PayloadOffsetSkipsThePalette) {
    // Resource 131 has 768 more bytes before its pixels than the other two: 786 - 18 = 768.
    EXPECT_EQ(PayloadOffset(131), 786u);
    EXPECT_EQ(PayloadOffset(135), 18u);
    EXPECT_EQ(PayloadOffset(107), 18u);
    Bytes payload = {11, 22, 33, 44, 55, 66, 77, 88};
    Bytes bytes = WithHeader(payload, 786);
    uint8_t pixels[4 * 2 * 4];
    ASSERT_TRUE(DecodeGreyStripPixels(bytes.data(), (uint32_t)bytes.size(), 786, 4, 2, pixels));
    // Alpha 11 is payload byte 0 and alpha 77 is payload byte 4 * 1 + 2 = 6. Starting at 18
    // instead of 786 would read the 0xEE filler.
    EXPECT_EQ(PixelAt(pixels, 4, 0, 0).a, 11);
    EXPECT_EQ(PixelAt(pixels, 4, 1, 2).a, 77);
}

// Short sources: each decoder refuses, writes nothing and reads nothing past
// the end (the vectors are exactly as long as given, so AddressSanitizer
// sees any over-read).
struct ShortCase {
    const char* name;
    uint32_t size;      // bytes of the source
    uint32_t maskSize;  // BGR with mask only
    bool accepted;
};

TEST(BgrDecoder, ShortSourcesAndMasksAreRefused) {
    // A 4 x 2 picture needs 18 + 4 * 2 * 3 = 42 source bytes and 8 mask bytes. Surplus bytes in
    // the source are accepted; one missing byte in either buffer is not.
    const ShortCase cases[] = {
        {"exact", 18 + 24, 8, true}, {"one byte short", 18 + 23, 8, false}, {"header only", 18, 8, false},
        {"empty", 0, 8, false},      {"mask one byte short", 42, 7, false}, {"longer than needed", 100, 8, true},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(c.size, 1);
        Bytes mask(c.maskSize, 2);
        uint8_t pixels[4 * 2 * 4];
        memset(pixels, 0xAB, sizeof pixels);
        // The empty case passes a null pointer, so the size has to be checked before the source is
        // touched.
        bool ok = DecodeBgrPixels(c.size ? bytes.data() : nullptr, c.size, mask.data(), c.maskSize, 4, 2, pixels);
        EXPECT_EQ(ok, c.accepted);
        if (!ok) {
            // A decoded pixel here would be 1, 1, 1, 2, so a partial write cannot pass for the
            // 0xAB fill. ASSERT stops at the first changed byte instead of reporting up to 32 of
            // them.
            for (uint8_t byte : pixels) ASSERT_EQ(byte, 0xAB);
        }
    }
}

TEST(GreyStripDecoder, ShortSourcesAreRefused) {
    // The last byte read is offset + 4 * 1 + 2: a source of offset + 7 bytes is enough.
    const ShortCase cases[] = {
        {"exact", 18 + 7, 0, true},
        {"one byte short", 18 + 6, 0, false},
        {"no payload", 18, 0, false},
        {"empty", 0, 0, false},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // In the empty case the decoder therefore gets a valid pointer with size 0, where the BGR
        // test passes null.
        Bytes bytes(c.size + 1, 5);  // the extra byte is never passed on
        uint8_t pixels[4 * 2 * 4];
        memset(pixels, 0xAB, sizeof pixels);
        bool ok = DecodeGreyStripPixels(bytes.data(), c.size, 18, 4, 2, pixels);
        EXPECT_EQ(ok, c.accepted);
        if (!ok) {
            for (uint8_t byte : pixels) ASSERT_EQ(byte, 0xAB);
        }
    }
}

// ---------------------------------------------------------------------------
// Sprite and cubic interpolation.

TEST(CubicInterpolate, SpriteCurveAndClamping) {
    struct Case {
        const char* name;
        float p0, p1, p2, p3, x, n;
        int expected;
    };
    // The position between p1 and p2 is t = x / n. The sprite rows fit -15t^3 + 30t^2 + 240t: at x
    // = 16, n = 32, t is 0.5 and the sum is -1.875 + 7.5 + 120 = 125.625, which truncates to 125.
    // A straight line would give 127. The rows with 1e30 need the clamp to come before the
    // conversion to int, because converting a float outside the int range is undefined.
    const Case cases[] = {
        {"sprite centre v=32", 15, 0, 255, 255, 32, 32, 255},
        {"sprite v=16", 15, 0, 255, 255, 16, 32, 125},
        {"sprite v=8", 15, 0, 255, 255, 8, 32, 61},
        {"sprite v=1", 15, 0, 255, 255, 1, 32, 7},
        {"at t=0 the result is p1", 1, 42.9f, 3, 4, 0, 1, 42},
        {"curve above 255 clamps to 255", 0, 300, 0, 0, 0, 1, 255},
        {"exactly 256 clamps to 255", 0, 256, 0, 0, 0, 1, 255},
        {"255.9 truncates to 255", 0, 255.9f, 0, 0, 0, 1, 255},
        {"negative curve gives 0", 0, -10, 0, 0, 0, 1, 0},
        {"-0.5 truncates to 0", 0, -0.5f, 0, 0, 0, 1, 0},
        {"far out of range clamps", 0, 1e30f, 0, 0, 0, 1, 255},
        {"far below range clamps", 0, -1e30f, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CubicInterpolate(c.p0, c.p1, c.p2, c.p3, c.x, c.n), c.expected) << c.name;
    }
}

TEST(SingleSqrt, RoundsToSinglePrecision) {
    EXPECT_EQ(SingleSqrt(961.0f), 31.0f);
    // Exact equality is intended: the result must be the double root narrowed to float, not merely
    // something close to it.
    EXPECT_EQ(SingleSqrt(1023.0f), (float)sqrt(1023.0));
    // The root is about 31.98. Its integer part must stay 31, so rounding to single precision may
    // not lift it to 32.
    EXPECT_EQ((int)SingleSqrt(1023.0f), 31);
    EXPECT_EQ(SingleSqrt(2.0f), 1.41421354f);
}

TEST(ParticleSprite, TexelsFollowTheCubicGlow) {
    static uint8_t pixels[kSpriteSize * kSpriteSize * 4];
    BuildSpritePixels(pixels);
    struct Case {
        const char* name;
        int row, column;
        uint8_t value;
    };
    // With d2 = (row - 32)^2 + (column - 32)^2 and r its truncated root, the cubic is taken at v =
    // 32 - r. Row 32, column 1 gives d2 = 961, r = 31, v = 1 and so 7; row 8, column 32 gives r =
    // 24, v = 8 and so 61. From d2 = 1024 on the texel is 0, as at the corner 63, 63 with 31^2 +
    // 31^2 = 1922.
    const Case cases[] = {
        {"centre", 32, 32, 255},
        {"corner d2=2048", 0, 0, 0},
        {"edge d2=1024 is outside", 32, 0, 0},
        {"outermost ring d2=961", 32, 1, 7},
        {"v=16 (r=16)", 32, 16, 125},
        {"v=8 (r=24)", 8, 32, 61},
        {"last row and column", 63, 63, 0},
    };
    for (const Case& c : cases) {
        EXPECT_PIXEL(PixelAt(pixels, kSpriteSize, c.row, c.column), c.value, c.value, c.value, c.value) << c.name;
    }
    std::set<uint8_t> distinct;
    for (int i = 0; i < kSpriteSize * kSpriteSize; i++) {
        // Colour and alpha carry the same value across the whole sprite, not just at the texels
        // listed above.
        ASSERT_EQ(pixels[4 * i], pixels[4 * i + 3]);
        distinct.insert(pixels[4 * i]);
    }
    // The whole radii 0 to 31 give v = 32 down to 1, which are 32 different brightness values, and
    // the texels outside the circle add 0. A radius that kept its fraction would produce more.
    EXPECT_EQ(distinct.size(), 33u);
}

// ---------------------------------------------------------------------------
// Public decoders over the headless back end's resources.

class Resources : public ::testing::Test {
protected:
    // A reset empties the resource table, so a test can count on resources being missing until it
    // adds them. The decoded pixel buffers survive it, which the failure tests below use to
    // compare old pixels.
    void SetUp() override { HeadlessReset(); }
    void Add(uint16_t id, Bytes bytes) {
        store.push_back(std::move(bytes));
        // The back end keeps this pointer and makes no copy, so a test may still edit the bytes in
        // store after adding them. It must not resize them, and must call HeadlessReset before
        // clearing store, or the table would point at freed memory.
        HeadlessAddResource(id, store.back().data(), (uint32_t)store.back().size());
    }
    // Every photo resource with its full layout, and the mask.
    void AddPhotos() {
        // The mask goes in first and takes store[0], so the photo of slot s, counted from 1, is
        // store[s] and is filled with s - 1.
        Add(106, Bytes(65536, 200));
        for (int slot = 0; slot < kPhotoCount; slot++) Add(kPhotoSlotResource[slot], Bytes(196626, (uint8_t)slot));
    }
    void AddStrips() {
        // No mask comes before the strips, so slot s, counted from 1, is store[s - 1] and is
        // filled with 9 + s: slot 1 holds 10, slot 7 holds 16.
        for (int slot = 0; slot < kStripCount; slot++) {
            uint16_t id = kStripSlotResource[slot];
            Add(id, Bytes(LayoutSize(id), (uint8_t)(10 + slot)));
        }
    }
    // When the outer vector grows it moves its elements, and a moved vector keeps its heap block,
    // so pointers already handed out stay valid.
    std::vector<Bytes> store;  // a list keeps every resource at its address
};

TEST_F(Resources, LockRawDataAndSize) {
    Add(102, Bytes(12082, 7));
    EXPECT_EQ(RawDataSize(102), 12082u);
    ASSERT_NE(LockRawData(102), nullptr);
    // The very pointer that was registered comes back, which shows that no copy lies in between.
    EXPECT_EQ(LockRawData(102), store.back().data());
    EXPECT_EQ(LockRawData(103), nullptr);
    EXPECT_EQ(RawDataSize(103), 0u);
}

TEST_F(Resources, LayoutSizes) {
    // The mask is 256 * 256 bytes with no header. The background is 18 + 800 * 600 * 3 and a photo
    // 18 + 256 * 256 * 3. Resource 131 is 786 + 5000 * 60, while the other strips checked here are
    // 26 bytes longer than 18 + 5000 * 60.
    EXPECT_EQ(LayoutSize(106), 65536u);
    EXPECT_EQ(LayoutSize(107), 1440018u);
    EXPECT_EQ(LayoutSize(120), 196626u);
    EXPECT_EQ(LayoutSize(125), 196626u);
    EXPECT_EQ(LayoutSize(126), 300044u);
    EXPECT_EQ(LayoutSize(131), 300786u);
    EXPECT_EQ(LayoutSize(135), 300044u);
}

TEST_F(Resources, BackgroundFirstStoredRowBecomesRowZero) {
    Bytes bytes(1440018, 0);
    for (int column = 0; column < 800; column++) {
        // A stored row is 800 * 3 = 2400 bytes, with blue at +0, green at +1 and red at +2. The
        // ramp wraps at column 256, which leaves column 77 with green 77.
        bytes[18 + 3 * column + 2] = 255;                           // first stored row red
        bytes[18 + 2400 * 599 + 3 * column + 0] = 255;              // last stored row blue
        bytes[18 + 2400 * 300 + 3 * column + 1] = (uint8_t)column;  // a green ramp in row 300
    }
    Add(107, bytes);
    ASSERT_TRUE(DecodeBackground());
    EXPECT_PIXEL(PixelAt(BackgroundPixels(), 800, 0, 0), 255, 0, 0, 255);
    EXPECT_PIXEL(PixelAt(BackgroundPixels(), 800, 0, 799), 255, 0, 0, 255);
    EXPECT_PIXEL(PixelAt(BackgroundPixels(), 800, 599, 0), 0, 0, 255, 255);
    EXPECT_PIXEL(PixelAt(BackgroundPixels(), 800, 300, 77), 0, 77, 0, 255);
}

TEST_F(Resources, PhotosInSlotOrderWithTheSharedMask) {
    AddPhotos();
    // Resource 120 is slot 2: a marked pixel at row 3, column 5 under mask 128.
    Bytes& photo120 = store[2];
    // A photo row is 256 * 3 = 768 bytes, so the pixel starts at 18 + 2304 + 15 = 2337. The
    // resource is already registered, but the decoder reads this same memory and sees the change.
    photo120[18 + 768 * 3 + 3 * 5 + 0] = 10;
    photo120[18 + 768 * 3 + 3 * 5 + 1] = 20;
    photo120[18 + 768 * 3 + 3 * 5 + 2] = 30;
    // The mask has no header, so its index is simply row * 256 + column = 773.
    store[0][256 * 3 + 5] = 128;
    ASSERT_TRUE(DecodePhotos());
    EXPECT_PIXEL(PixelAt(PhotoPixels(2), 256, 3, 5), 30, 20, 10, 128);
    for (int slot = 1; slot <= kPhotoCount; slot++) {
        // Slot s holds the bytes of the resource added with fill value index (121 first).
        uint8_t fill = (uint8_t)(slot - 1);
        // Row 255, column 255 uses the last three bytes of the photo and the last byte of the
        // mask, so the check covers the far end of both.
        EXPECT_PIXEL(PixelAt(PhotoPixels(slot), 256, 255, 255), fill, fill, fill, 200) << "slot " << slot;
    }
    EXPECT_EQ(PhotoPixels(0), nullptr);
    EXPECT_EQ(PhotoPixels(7), nullptr);
}

TEST_F(Resources, StripsInSlotOrderWithClearLastColumn) {
    AddStrips();
    Bytes& strip131 = store[6];
    // The index is 786 + 295000 + 4998 = 300784, the last but one of the 300786 bytes. The byte
    // after it belongs to the last column, which is not decoded.
    strip131[786 + 5000 * 59 + 4998] = 201;  // last row, last decoded column
    strip131[18 + 5000 * 59 + 4998] = 99;    // where it would be without the palette
    ASSERT_TRUE(DecodeStrips());
    EXPECT_PIXEL(PixelAt(StripPixels(7), 5000, 59, 4998), 255, 255, 255, 201);
    for (int slot = 1; slot <= kStripCount; slot++) {
        uint8_t fill = (uint8_t)(9 + slot);
        EXPECT_PIXEL(PixelAt(StripPixels(slot), 5000, 0, 0), 255, 255, 255, fill) << "slot " << slot;
        for (int row = 0; row < 60; row++) {
            // The source bytes of this column hold the strip's non-zero fill, so a zero here comes
            // from the decoder clearing it.
            ASSERT_EQ(PixelAt(StripPixels(slot), 5000, row, 4999).a, 0) << "slot " << slot << " row " << row;
            ASSERT_EQ(PixelAt(StripPixels(slot), 5000, row, 4999).r, 0);
        }
    }
    EXPECT_EQ(StripPixels(11), nullptr);
}

// One strip decoded again alone (the live preview): that slot's buffer from
// its resource's new bytes, every other slot as it was.
TEST_F(Resources, OneStripDecodesAloneAndLeavesTheOthers) {
    struct Case {
        const char* name;
        int slot;
        uint32_t payload;  // where the slot's pixels start
    };
    const Case cases[] = {
        {"slot 1 (resource 135)", 1, 18},
        {"slot 7, the paletted one (resource 131)", 7, 786},
        {"slot 10 (resource 134)", 10, 18},
    };
    for (const Case& c : cases) {
        // The reset comes before the clear so that the table never refers to released bytes. Each
        // case then starts from fresh strips, because the previous one changed their sources.
        HeadlessReset();
        store.clear();
        AddStrips();
        ASSERT_TRUE(DecodeStrips()) << c.name;
        store[c.slot - 1][c.payload + 5000 * 2 + 3] = 250;  // row 2, column 3 of the changed strip
        // Every strip's first pixel changes; only the decoded one may show it.
        for (int slot = 1; slot <= kStripCount; slot++) store[slot - 1][PayloadOffset(kStripSlotResource[slot - 1])] = 1;
        ASSERT_TRUE(DecodeStrip(c.slot)) << c.name;
        EXPECT_PIXEL(PixelAt(StripPixels(c.slot), 5000, 2, 3), 255, 255, 255, 250) << c.name;
        EXPECT_PIXEL(PixelAt(StripPixels(c.slot), 5000, 0, 0), 255, 255, 255, 1) << c.name;
        for (int slot = 1; slot <= kStripCount; slot++) {
            if (slot == c.slot) continue;
            // The sources of these slots now begin with 1, while their fills run from 10 to 19, so
            // a slot that was decoded again by mistake is told apart from one left alone.
            EXPECT_EQ(PixelAt(StripPixels(slot), 5000, 0, 0).a, (uint8_t)(9 + slot)) << c.name << ", slot " << slot;
        }
    }
    EXPECT_FALSE(DecodeStrip(0));
    EXPECT_FALSE(DecodeStrip(11));
    // A short resource: false, named, the buffer as it was.
    HeadlessReset();
    store.clear();
    AddStrips();
    ASSERT_TRUE(DecodeStrips());
    HeadlessReset();
    for (int slot = 1; slot <= kStripCount; slot++) {
        uint16_t id = kStripSlotResource[slot - 1];
        // The memory stays complete and just the reported size of 127 shrinks. 300043 bytes would
        // still cover the last pixel read, at index 18 + 295000 + 4998 = 300016, so the refusal
        // has to come from the full layout size, not from the pixel decoder's own minimum.
        HeadlessAddResource(id, store[slot - 1].data(), id == 127 ? 300043 : (uint32_t)store[slot - 1].size());
    }
    EXPECT_FALSE(DecodeStrip(3));
    EXPECT_STREQ(AssetFailure(), "resource 127 (strip 3) has 300043 bytes; it needs 300044");
    EXPECT_EQ(PixelAt(StripPixels(3), 5000, 0, 0).a, 12);
}

// Missing and short resources: false, one line naming the resource, buffers untouched.
TEST_F(Resources, MissingOrShortResourcesFailWithOneLine) {
    EXPECT_FALSE(DecodeBackground());
    EXPECT_STREQ(AssetFailure(), "resource 107 (background) is missing");

    Add(107, Bytes(1000, 1));
    EXPECT_FALSE(DecodeBackground());
    EXPECT_STREQ(AssetFailure(), "resource 107 (background) has 1000 bytes; it needs 1440018");

    EXPECT_FALSE(DecodePhotos());
    // The photos are missing as well, so this message also fixes the order: the mask is checked
    // before them.
    EXPECT_STREQ(AssetFailure(), "resource 106 (photo alpha mask) is missing");

    EXPECT_FALSE(DecodeStrips());
    // With no strip present the first slot is the one reported, and slot 1 is resource 135.
    EXPECT_STREQ(AssetFailure(), "resource 135 (strip 1) is missing");
}

TEST_F(Resources, FailingPhotoLeavesEveryPhotoBufferAsItWas) {
    AddPhotos();
    ASSERT_TRUE(DecodePhotos());
    // This copy is needed because PhotoPixels points at the live buffer, which the second decode
    // could overwrite.
    Bytes before(PhotoPixels(1), PhotoPixels(1) + 256 * 256 * 4);
    HeadlessReset();
    store.clear();
    Add(106, Bytes(65536, 9));
    Add(121, Bytes(196626, 77));
    Add(120, Bytes(196626, 77));
    // Slots 1 and 2 are valid and differ from the old pixels, and the fault sits in slot 3.
    // Decoding slot by slot would have overwritten slot 1 before reaching it, so the sizes of all
    // photos must be checked before the first write.
    Add(122, Bytes(196625, 77));  // one byte short
    EXPECT_FALSE(DecodePhotos());
    EXPECT_STREQ(AssetFailure(), "resource 122 (photo 3) has 196625 bytes; it needs 196626");
    EXPECT_EQ(memcmp(before.data(), PhotoPixels(1), before.size()), 0);
}

TEST_F(Resources, ShortPalettedStripIsNamed) {
    AddStrips();
    HeadlessReset();
    for (size_t i = 0; i < store.size(); i++) {
        uint16_t id = kStripSlotResource[i];
        // 300044 is enough for the other strips but 742 bytes short of the 300786 that this one
        // needs, so a single size shared by all strips would let it through.
        uint32_t size = id == 131 ? 300044 : (uint32_t)store[i].size();  // 131 without room for its palette
        HeadlessAddResource(id, store[i].data(), size);
    }
    EXPECT_FALSE(DecodeStrips());
    EXPECT_STREQ(AssetFailure(), "resource 131 (strip 7) has 300044 bytes; it needs 300786");
}

}  // namespace

// ---------------------------------------------------------------------------
// Texture creation in an offscreen Mesa context.
#ifdef WOBIX_OSMESA
#include "platform/gl.h"
#include "tests/offscreen_gl.h"

namespace {

// The context draws into this memory while it is current, so the buffer has to outlive the test
// that created it.
uint8_t offscreen[64 * 64 * 4];

bool OffscreenContext() {
    return MakeOffscreenContext(offscreen, 64, 64);
}

int LevelParameter(int level, GLenum name) {
    // A failed GL query leaves its output alone, so -1 marks a level that could not be read. The
    // query applies to whichever texture is bound, and thus depends on CreateTexture leaving its
    // own bound.
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

TEST(CreateTexture, MipmappedRgba8WithLinearAndTrilinearFilters) {
    ASSERT_TRUE(OffscreenContext());
    struct Case {
        const char* name;
        int width, height;
        int levelZeroWidth, levelZeroHeight, lastLevel;
    };
    // The last level is the base 2 logarithm of the longer side. 5000 x 60 becomes 4096 x 64, both
    // powers of two; the height is down to 1 at level 6 and stays there while the width keeps
    // halving until level 12.
    const Case cases[] = {
        {"sprite 64 x 64", 64, 64, 64, 64, 6},
        {"photo 256 x 256", 256, 256, 256, 256, 8},
        {"strip 5000 x 60 is rescaled", 5000, 60, 4096, 64, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels((size_t)c.width * c.height * 4);
        // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so
        // rescaling in place would disturb the caller's buffer visibly.
        for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (uint8_t)(i * 7);
        Bytes before = pixels;
        uint32_t name = CreateTexture(pixels.data(), c.width, c.height);
        ASSERT_NE(name, 0u);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((uint32_t)bound, name);
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        // GL_REPEAT is also the initial GL value, so this holds whether the wrap mode is set
        // explicitly or left alone.
        EXPECT_EQ(wrap, GL_REPEAT);
        EXPECT_EQ(LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
        EXPECT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), c.levelZeroWidth);
        EXPECT_EQ(LevelParameter(0, GL_TEXTURE_HEIGHT), c.levelZeroHeight);
        // The trilinear filter needs the chain to reach 1 x 1; with a level missing, GL treats the
        // texture as incomplete and does not sample it.
        EXPECT_EQ(LevelParameter(c.lastLevel, GL_TEXTURE_WIDTH), 1);
        EXPECT_EQ(LevelParameter(c.lastLevel, GL_TEXTURE_HEIGHT), 1);
        EXPECT_TRUE(pixels == before) << "the caller's buffer changed";
    }
}

TEST(CreateTexture, SlotsOutsideTheTablesAreIgnored) {
    ASSERT_TRUE(OffscreenContext());
    // A copy, not a reference, because the comparison below needs the names as they were before
    // the calls. Slots count from 1, so 0, 7 for photos and 11 for strips lie just outside the
    // tables.
    TextureSet before = Textures();
    CreatePhotoTexture(0);
    CreatePhotoTexture(7);
    CreateStripTexture(0);
    CreateStripTexture(11);
    EXPECT_EQ(memcmp(&before, &Textures(), sizeof before), 0);
    BuildParticleSprite();
    EXPECT_NE(Textures().sprite, 0u);
    GLint width = 0;
    // The width is read from the bound texture, so this relies on BuildParticleSprite leaving the
    // sprite bound.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 64);
}

}  // namespace
#endif
