// greeting_rules: the rules a greeting's parts follow, for every maker of a
// greeting (make-greeting here, the maker page compiled with emscripten):
// where the ten strips of lettering stand and how wide a line may be, how
// one to ten lines repeat over the strips, the six photo slots' shapes and
// how a photo is cropped for one (centred, or moved by dragging), how one to
// six photos repeat over the slots, and which tunes the demo's loader takes.
//
// Pure functions, no state, any thread; except CheckTune, which runs the
// demo's own loader through the memory stream (stream/) and must not run while
// another load uses that stream. The page calls the C functions at the end
// (plain ints, doubles and bytes; names start with Greeting).
// Not done here: drawing letters or decoding pictures (the tool or the page
// does it with its own libraries), writing files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/greeting_layout.h"  // the photo and strip slots

// The strips of lettering -------------------------------------------------------------
// kStripCount, kStripWidth, kStripHeight, kStripSlotResource and
// kStripSlotOffset: assets/greeting_layout.h.
enum : int {
    kStripShownColumns = 4999,  // the demo never shows column 4999
    kStripMargin = 60,          // blank columns kept at each end of a strip's room
    kMaxLines = 10,             // a greeting has 1 to 10 lines, one per strip, repeated
    kStripBaseline = 46,        // the lettering's baseline, in rows from the strip's top
    kLetterHeight = 56,         // the first font's ascender to descender, in pixels
};
// The columns slot 0..9 may letter before the next slot's strip starts (the
// last ones: the shown width).
int StripRoom(int slot);
// The widest line slot 0..9 takes, in pixels: its room less both margins.
int StripLineRoom(int slot);
// The line (0-based) a strip slot shows when the greeting has lineCount lines
// (1..10): the lines repeat from the first to fill the ten strips.
int LineForStrip(int slot, int lineCount);
// The column a line width64 / 64 pixels wide starts at in slot 0..9: centred
// in the slot's room, on a whole pixel (so every strip of the same text looks
// the same).
int StripLineLeft(int slot, int width64);
// True when a line width pixels wide fits slot 0..9; else false with
// "it is W px wide, but its strip has room for R px" (W rounded up).
bool CheckStripLine(int slot, double width, std::string* error);

// The photo slots ---------------------------------------------------------------------
// kPhotoCount, kPhotoSize, kPhotoSlotResource and kPhotoSlotDrawnHeight:
// assets/greeting_layout.h.
// The photo (0-based) slot 0..5 shows when the greeting has photoCount photos
// (1..6): the photos repeat in order to fill the six slots.
int PhotoForSlot(int slot, int photoCount);

// A rectangle of a source picture, in its pixels (fractions allowed).
struct CropRect {
    double left, top, width, height;
};
// The largest part of a sourceWidth x sourceHeight picture with the shape
// width : shownHeight, centred, then moved by (shiftX, shiftY) source pixels
// and kept inside the picture.
CropRect CoverCrop(int sourceWidth, int sourceHeight, int width, int shownHeight, double shiftX = 0, double shiftY = 0);
// The crop of photo slot 0..5 for a source picture, moved by a shift.
CropRect PhotoSlotCrop(int sourceWidth, int sourceHeight, int slot, double shiftX = 0, double shiftY = 0);
// The shift after the photo shown in slot 0..5 is dragged by (dragX, dragY)
// pixels of the slot as drawn (256 wide, kPhotoSlotDrawnHeight high): the
// picture follows the pointer, so the crop moves the other way, and the shift
// stays within what CoverCrop can use.
void DragPhotoShift(int sourceWidth, int sourceHeight, int slot, double dragX, double dragY, double* shiftX,
                    double* shiftY);

// Whole pictures -------------------------------------------------------------------
enum : int {
    kBackgroundWidth = 800,
    kBackgroundHeight = 600,
    kLargestPictureSide = 50000,  // the largest picture taken, on either side
};
// ... and in pixels: a sane limit well above any camera (a header claiming
// more would only make a run crawl through gigabytes).
inline constexpr double kLargestPicturePixels = 300e6;
// True when a width x height picture is larger than a greeting takes.
bool PictureTooLarge(int width, int height);
// What is taken, for the sentence about one too large: "at most 50000 on a
// side and 300 megapixels are taken".
std::string PictureLimit();

// The tune --------------------------------------------------------------------------
struct TuneCheck {
    std::string name;     // the module's title (may be empty)
    int channelCount;     // 1..32
    int patternCount;     // patterns in the file
    int orderCount;       // the song's length in orders
    std::string warning;  // where the module is cut short ("pattern 5"), or empty
};
// True when the demo's loader takes the bytes as a module; a module cut short
// is taken too and plays as far as it goes (info->warning says where). Else
// false with a sentence: "not an XM module (...)", "the module loader refuses
// it: ...".
bool CheckTune(const uint8_t* bytes, size_t size, TuneCheck* info, std::string* error);
