// slots: where the maker's rules reach the greeting's layout: the photo and
// strip slots (make-greeting's tables) and the TGA writers make-greeting
// writes its files with (tools/make-greeting/common.cpp, linked as it is).
#pragma once

#include <cstdint>
#include <vector>

enum : int {
    kPhotoSize = 256,
    kPhotoCount = 6,
    kStripWidth = 5000,
    kStripHeight = 60,
    kStripCount = 10,
    kStripMargin = 60,
    kBackgroundWidth = 800,
    kBackgroundHeight = 600,
    kStripBaseline = 46,  // the lettering's baseline, rows from the top
    kLetterHeight = 56,   // the first font's ascender to descender, in pixels
};
extern const int kPhotoSlotResource[kPhotoCount];
extern const int kPhotoSlotDrawnHeight[kPhotoCount];
extern const int kStripSlotResource[kStripCount];
int StripRoom(int slot);

// As tools/make-greeting/greeting.h declares them.
struct Picture {
    int width;
    int height;
    std::vector<double> rgb;
};
std::vector<uint8_t> TrueColourTga(const Picture& picture);
std::vector<uint8_t> GreyTga(const std::vector<uint8_t>& grey, int width, int height, bool colourMapped);
