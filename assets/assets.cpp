// Resource access by id and the picture decoders into RGBA pixel buffers.
#include "assets/assets.h"

#include <cstdio>   // snprintf for the failure line
#include <cstring>  // memset

#include "assets/assets_internal.h"
#include "platform/platform.h"  // FindRawData

// Constants -----------------------------------------------------------------------

static const uint32_t kHeaderSize = 18;
// The palette counts only toward sizes and offsets. Its bytes are never read, so a palette index
// in the payload is used directly as a grey value.
static const uint32_t kPaletteSize = 768;
// The strip decoder never reads the footer, but LayoutSize counts it, so an unpaletted strip cut
// off just after its pixels is still refused.
static const uint32_t kStripFooterSize = 26;

static const uint32_t kBackgroundBytes = kBackgroundWidth * kBackgroundHeight * 4;
static const uint32_t kPhotoBytes = kPhotoSize * kPhotoSize * 4;
static const uint32_t kStripBytes = kStripWidth * kStripHeight * 4;

// State ---------------------------------------------------------------------------
// The buffers are static: allocated once with the program, never per frame.
static struct {
    uint8_t background[kBackgroundBytes];
    // Indexed from 0, while the functions that take a slot count from 1 and subtract one.
    uint8_t photos[kPhotoCount][kPhotoBytes];
    uint8_t strips[kStripCount][kStripBytes];
    // Static storage makes this "" at first. A later success does not clear it, so the text
    // belongs to the last RequireResource failure, not necessarily to the last call.
    char failure[160];
} state;

// Helpers -------------------------------------------------------------------------
// What the failure line calls a resource.
static void DescribeResource(uint16_t id, char* text, size_t size) {
    if (id == kResourceBackground) {
        snprintf(text, size, "background");
        return;
    }
    if (id == kResourceMask) {
        snprintf(text, size, "photo alpha mask");
        return;
    }
    // The number shown is the slot's place in display order, not the id's: 121 sits at index 0 and
    // reads "photo 1", while 120 reads "photo 2".
    for (int slot = 0; slot < kPhotoCount; slot++) {
        if (kPhotoSlotResource[slot] == id) {
            snprintf(text, size, "photo %d", slot + 1);
            return;
        }
    }
    for (int slot = 0; slot < kStripCount; slot++) {
        if (kStripSlotResource[slot] == id) {
            snprintf(text, size, "strip %d", slot + 1);
            return;
        }
    }
    snprintf(text, size, "resource");
}

// The resource's bytes when it is there with at least its layout's size;
// otherwise null, with the reason in the failure line.
static const uint8_t* RequireResource(uint16_t id, uint32_t* size) {
    // The caller's size is written only on success, so the lookup fills a local first.
    uint32_t found = 0;
    const uint8_t* bytes = FindRawData(id, &found);
    char role[32];
    DescribeResource(id, role, sizeof role);
    if (!bytes) {
        snprintf(state.failure, sizeof state.failure, "resource %u (%s) is missing", (unsigned)id, role);
        return nullptr;
    }
    // An id without a known layout needs 0 bytes, so it passes the next test at whatever size it
    // has. Resources longer than their layout pass too.
    uint32_t needed = LayoutSize(id);
    if (found < needed) {
        snprintf(state.failure, sizeof state.failure, "resource %u (%s) has %u bytes; it needs %u", (unsigned)id, role,
                 (unsigned)found, (unsigned)needed);
        return nullptr;
    }
    *size = found;
    return bytes;
}

// Public functions ----------------------------------------------------------------
uint32_t PayloadOffset(uint16_t id) {
    // For the paletted strip this gives 18 + 768 = 786. The mask has no header, and its reader
    // uses it from byte 0 without asking here.
    return id == kResourcePalettedStrip ? kHeaderSize + kPaletteSize : kHeaderSize;
}

uint32_t LayoutSize(uint16_t id) {
    if (id == kResourceMask) return kPhotoSize * kPhotoSize;
    if (id == kResourceBackground) return kHeaderSize + kBackgroundWidth * kBackgroundHeight * 3;
    for (uint16_t photo : kPhotoSlotResource) {
        if (photo == id) return kHeaderSize + kPhotoSize * kPhotoSize * 3;
    }
    // This test must stay ahead of the strip loop: 131 is also in kStripSlotResource, and the loop
    // would give it 300044 bytes instead of 300786.
    if (id == kResourcePalettedStrip) return kHeaderSize + kPaletteSize + kStripWidth * kStripHeight;
    for (uint16_t strip : kStripSlotResource) {
        if (strip == id) return kHeaderSize + kStripWidth * kStripHeight + kStripFooterSize;
    }
    return 0;
}

const uint8_t* LockRawData(uint16_t id) {
    uint32_t size = 0;
    // The size is dropped here. A caller that reads through the pointer needs RawDataSize for the
    // same id to know where to stop.
    return FindRawData(id, &size);
}

uint32_t RawDataSize(uint16_t id) {
    uint32_t size = 0;
    return FindRawData(id, &size) ? size : 0;
}

// Rows are copied in the order they are stored, without a flip, so the bottom row stays first. The
// caller must supply width * height * 4 writable bytes, because the size of pixels is not checked.
bool DecodeBgrPixels(const uint8_t* bytes, uint32_t size, const uint8_t* mask, uint32_t maskSize, int width, int height,
                     uint8_t* pixels) {
    if (!bytes || width <= 0 || height <= 0) return false;
    // Widened before multiplying, so that large dimensions cannot overflow int and slip past the
    // two size checks below. For 800 x 600 the picture needs 18 + 480000 * 3 = 1440018 bytes.
    uint64_t count = (uint64_t)width * (uint64_t)height;
    if ((uint64_t)size < kHeaderSize + count * 3) return false;
    if (mask && (uint64_t)maskSize < count) return false;
    for (int row = 0; row < height; row++) {
        // The size_t factor comes first so that the whole product is computed in that type, not in
        // int.
        const uint8_t* source = bytes + kHeaderSize + (size_t)3 * width * row;
        uint8_t* target = pixels + (size_t)4 * width * row;
        const uint8_t* alpha = mask ? mask + (size_t)width * row : nullptr;
        for (int column = 0; column < width; column++) {
            target[4 * column + 0] = source[3 * column + 2];  // red
            target[4 * column + 1] = source[3 * column + 1];  // green
            target[4 * column + 2] = source[3 * column + 0];  // blue
            target[4 * column + 3] = alpha ? alpha[column] : 255;
        }
    }
    return true;
}

bool DecodeGreyStripPixels(const uint8_t* bytes, uint32_t size, uint32_t payloadOffset, int width, int height,
                           uint8_t* pixels) {
    if (!bytes || width <= 0 || height <= 0) return false;
    // The last byte read is row height - 1, column width - 2.
    uint64_t end = (uint64_t)payloadOffset + (uint64_t)width * (uint64_t)(height - 1) + (uint64_t)(width - 1);
    // The end is one past the last byte read, so a size equal to it is enough. For 5000 x 60 at
    // offset 18 it is 18 + 5000 * 59 + 4999 = 300017.
    if ((uint64_t)size < end) return false;
    // Clearing the whole buffer is what leaves the last column transparent, since the loop below
    // never writes it.
    memset(pixels, 0, (size_t)4 * width * height);
    for (int row = 0; row < height; row++) {
        const uint8_t* source = bytes + payloadOffset + (size_t)width * row;
        uint8_t* target = pixels + (size_t)4 * width * row;
        // The last column stays (0, 0, 0, 0): its source holds a faint line that must not show.
        for (int column = 0; column < width - 1; column++) {
            // Colour is constant white and the grey value goes only into alpha, so the lettering's
            // shape lives entirely in the alpha channel.
            target[4 * column + 0] = 255;
            target[4 * column + 1] = 255;
            target[4 * column + 2] = 255;
            target[4 * column + 3] = source[column];
        }
    }
    return true;
}

bool DecodeBackground() {
    uint32_t size = 0;
    const uint8_t* bytes = RequireResource(kResourceBackground, &size);
    if (!bytes) return false;
    // With no mask, every background pixel gets alpha 255.
    return DecodeBgrPixels(bytes, size, nullptr, 0, kBackgroundWidth, kBackgroundHeight, state.background);
}

bool DecodePhotos() {
    // Every resource is checked before any buffer is written.
    uint32_t maskSize = 0;
    // One mask serves all six photos, so a missing or short mask fails the whole step.
    const uint8_t* mask = RequireResource(kResourceMask, &maskSize);
    if (!mask) return false;
    // The pointers are collected in one loop and used in the next, so each must stay valid while
    // the other resources are looked up.
    const uint8_t* photos[kPhotoCount];
    uint32_t sizes[kPhotoCount];
    for (int slot = 0; slot < kPhotoCount; slot++) {
        photos[slot] = RequireResource(kPhotoSlotResource[slot], &sizes[slot]);
        if (!photos[slot]) return false;
    }
    for (int slot = 0; slot < kPhotoCount; slot++) {
        // The result can be ignored: RequireResource has already ensured 196626 bytes per photo
        // and 65536 for the mask, which is exactly what this decoder checks for.
        DecodeBgrPixels(photos[slot], sizes[slot], mask, maskSize, kPhotoSize, kPhotoSize, state.photos[slot]);
    }
    return true;
}

bool DecodeStrips() {
    const uint8_t* strips[kStripCount];
    uint32_t sizes[kStripCount];
    // All ten strips are checked before the first is decoded, so a failure leaves every strip
    // buffer as it was.
    for (int slot = 0; slot < kStripCount; slot++) {
        strips[slot] = RequireResource(kStripSlotResource[slot], &sizes[slot]);
        if (!strips[slot]) return false;
    }
    for (int slot = 0; slot < kStripCount; slot++) {
        // The offset is chosen per resource because the strip in slot index 6 (id 131) starts its
        // pixels at 786, the others at 18.
        DecodeGreyStripPixels(strips[slot], sizes[slot], PayloadOffset(kStripSlotResource[slot]), kStripWidth,
                              kStripHeight, state.strips[slot]);
    }
    return true;
}

bool DecodeStrip(int slot) {
    // A slot out of range returns false without setting a failure line, so AssetFailure then still
    // holds whatever it held before.
    if (slot < 1 || slot > kStripCount) return false;
    uint32_t size = 0;
    const uint8_t* bytes = RequireResource(kStripSlotResource[slot - 1], &size);
    if (!bytes) return false;
    return DecodeGreyStripPixels(bytes, size, PayloadOffset(kStripSlotResource[slot - 1]), kStripWidth, kStripHeight,
                                 state.strips[slot - 1]);
}

const char* AssetFailure() {
    // This points at the shared buffer, so the next failure overwrites the text a caller is
    // holding.
    return state.failure;
}

const uint8_t* BackgroundPixels() {
    return state.background;
}

const uint8_t* PhotoPixels(int slot) {
    if (slot < 1 || slot > kPhotoCount) return nullptr;
    // The address of a slot's buffer never changes. Decoding again replaces the bytes behind a
    // pointer obtained earlier.
    return state.photos[slot - 1];
}

const uint8_t* StripPixels(int slot) {
    if (slot < 1 || slot > kStripCount) return nullptr;
    return state.strips[slot - 1];
}
