// greeting_layout: where the greeting's parts go, the one list that the
// demo's pictures (assets/), its frame loop (scene/), the greeting's data
// folder and page (greeting/) and the tools share: which resource fills each
// photo and strip slot, the shape each photo slot is drawn in, when each
// photo fades in and where each strip starts along the scroll. Header only,
// no dependencies.
#pragma once

#include <cstdint>

enum : int32_t {
    kPhotoCount = 6,
    kPhotoSize = 256,  // every photo (and its mask) is 256 x 256 pixels
    kStripCount = 10,
    kStripWidth = 5000,  // every strip of lettering is 5000 x 60 pixels
    kStripHeight = 60,
};

// The resource of each photo slot (slot 0 shown first).
inline constexpr uint16_t kPhotoSlotResource[kPhotoCount] = {121, 120, 122, 123, 124, 125};
// The height each photo slot is drawn at (all are kPhotoSize wide): slots 0
// and 5 are squashed, so their photos are cropped to 256 x 192 and 256 x 165
// shapes and then stretched to 256 rows.
inline constexpr int32_t kPhotoSlotDrawnHeight[kPhotoCount] = {192, 256, 256, 256, 256, 165};
// When each photo slot starts to fade in, in milliseconds of the photo cycle.
inline constexpr int32_t kPhotoSlotStart[kPhotoCount] = {1000, 6000, 11000, 16000, 21000, 26000};

// The resource of each strip slot, in scroll order (slot 0 scrolls in first).
inline constexpr uint16_t kStripSlotResource[kStripCount] = {135, 126, 127, 128, 129, 130, 131, 132, 133, 134};
// Where each strip slot starts along the scroll, in pixels.
inline constexpr int32_t kStripSlotOffset[kStripCount] = {0,     4750,  8750,  13250, 17750,
                                                          21250, 24450, 29450, 34250, 39450};
