// The TGA layouts of the greeting's pictures.
#include "greeting/greeting_tga.h"

static void PutU16(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t((value >> 8) & 0xFF));
}

// The 18-byte TGA header; origin bottom left, no image id.
static void PutTgaHeader(std::vector<uint8_t>& out, int imageType, bool colourMap, int width, int height,
                         int bitsPerPixel) {
    out.push_back(0);                   // image id length
    out.push_back(colourMap ? 1 : 0);   // colour map type
    out.push_back(uint8_t(imageType));  // 1 colour-mapped, 2 true colour, 3 grey
    PutU16(out, 0);                     // first colour map entry
    PutU16(out, colourMap ? 256 : 0);   // colour map length
    out.push_back(colourMap ? 24 : 0);  // colour map entry size
    PutU16(out, 0);                     // x origin
    PutU16(out, 0);                     // y origin
    PutU16(out, width);
    PutU16(out, height);
    out.push_back(uint8_t(bitsPerPixel));
    out.push_back(0);  // descriptor: no alpha bits, rows bottom first, columns left first
}

static uint8_t ToByte(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 255.0) return 255;
    return uint8_t(value + 0.5);
}

std::vector<uint8_t> TrueColourTga(const Picture& picture) {
    std::vector<uint8_t> out;
    out.reserve(kTgaHeaderSize + size_t(picture.width) * picture.height * 3);
    PutTgaHeader(out, 2, false, picture.width, picture.height, 24);
    for (int row = picture.height - 1; row >= 0; --row) {
        const double* pixel = &picture.rgb[size_t(row) * picture.width * 3];
        for (int column = 0; column < picture.width; ++column, pixel += 3) {
            out.push_back(ToByte(pixel[2]));
            out.push_back(ToByte(pixel[1]));
            out.push_back(ToByte(pixel[0]));
        }
    }
    return out;
}

std::vector<uint8_t> GreyTga(const std::vector<uint8_t>& grey, int width, int height, bool colourMapped) {
    std::vector<uint8_t> out;
    out.reserve(kTgaHeaderSize + 768 + size_t(width) * height + kTgaFooterSize);
    PutTgaHeader(out, colourMapped ? 1 : 3, colourMapped, width, height, 8);
    if (colourMapped)  // the identity grey ramp, blue, green, red
        for (int i = 0; i < 256; ++i) out.insert(out.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    for (int row = height - 1; row >= 0; --row)
        out.insert(out.end(), grey.begin() + size_t(row) * width, grey.begin() + size_t(row + 1) * width);
    if (!colourMapped) {  // TGA 2.0 footer: no extension area, no developer area
        out.insert(out.end(), 8, 0);
        const char signature[] = "TRUEVISION-XFILE.";
        out.insert(out.end(), signature, signature + sizeof signature);  // with its terminating zero
    }
    return out;
}
