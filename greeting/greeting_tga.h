// greeting_tga: the TGA layouts of a greeting's pictures, written from pixels
// in memory, for every maker of a greeting (make-greeting, the maker page
// compiled with emscripten). The demo's decoders rely on these layouts:
//   true colour   image type 2, 24 bits, bottom row first, BGR (background, photos)
//   grey          image type 3, 8 bits, bottom row first, with a TGA 2.0 footer
//   colour-mapped image type 1, 8 bits, the identity grey ramp (strip 131)
//
//   std::vector<uint8_t> file = TrueColourTga(picture);
//
// Pure functions, any thread. Not done here: decoding or scaling pictures,
// writing files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum : int {
    kTgaHeaderSize = 18,
    kTgaFooterSize = 26,
};

// An RGB picture with double channels 0..255, row 0 at the top.
struct Picture {
    int width;
    int height;
    std::vector<double> rgb;  // width * height * 3
};

// Image type 2: each channel rounded to the nearest byte and clamped to 0..255.
std::vector<uint8_t> TrueColourTga(const Picture& picture);
// Image type 3 (or 1 when colourMapped) from width x height grey bytes, row 0 at the top.
std::vector<uint8_t> GreyTga(const std::vector<uint8_t>& grey, int width, int height, bool colourMapped);
