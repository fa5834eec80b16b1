// The ten strips of lettering: white text whose coverage is the grey level,
// rendered from a TrueType font, one greeting line per strip.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/make-greeting/greeting.h"

// stb_truetype rasterises the glyphs; kept static to this file.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

const int kStripSlotResource[kStripCount] = {135, 126, 127, 128, 129, 130, 131, 132, 133, 134};
const int kStripSlotOffset[kStripCount] = {0, 4750, 8750, 13250, 17750, 21250, 24450, 29450, 34250, 39450};

// The letters' size: ascent to descent spans this many of the strip's 60 rows.
static const float kPixelHeight = 56.0f;
// The baseline, in rows from the strip's top.
static const int kBaseline = 46;

const char* const kDefaultLines[kStripCount] = {
    // slot 1 (135), room 4750
    "\u2605  Happy Birthday, Zelmor and Gulve!  \u2605  Two wonderful people, one big day: tonight every light, "
    "every note and every letter here is just for you.",
    // slot 2 (126), room 4000
    "May your cake be enormous, your candles burn bright and every wish you make come true long before the "
    "last crumb is gone.",
    // slot 3 (127), room 4500
    "Thank you for the laughs, the long talks, the midnight snacks, the crazy ideas and all the ordinary days "
    "you turned into little adventures for us.",
    // slot 4 (128), room 4500
    "Here is to another year of good friends, great music, silly jokes, bold plans, sunny weekends and just "
    "enough sleep to enjoy every bit of it.",
    // slot 5 (129), room 3500
    "Zelmor: may your code compile on the first try, your coffee stay warm and your favourite tunes never stop.  "
    "\u266B",
    // slot 6 (130), room 3200
    "Gulve: may your days be sunny, your trips be long and every road lead somewhere lovely.  \u2600",
    // slot 7 (131), room 4999
    "Balloons up, party hats on, music loud!  Let the whole street know that the two best people in town are "
    "celebrating today, and everybody is invited to join in!",
    // slot 8 (132), room 4800
    "We wish you health, happiness, surprises that make you smile, adventures worth retelling, and friends "
    "who will always be there to share them with you.",
    // slot 9 (133), room 4999
    "So blow out the candles, make a wish, take a big bite of cake, and dance until the stars come out, "
    "because this whole wonderful night belongs to the two of you.",
    // slot 10 (134), room 4999
    "\u2665  Happy Birthday once more, Zelmor and Gulve, with love from all of us!  Many happy returns of "
    "the day, and see you both at the next big party!  \u2665",
};

struct Font {
    std::vector<uint8_t> bytes;
    stbtt_fontinfo info;
    float scale;
};

int StripRoom(int slot) {
    const int gap = slot + 1 < kStripCount ? kStripSlotOffset[slot + 1] - kStripSlotOffset[slot] : kStripShownColumns;
    return gap < kStripShownColumns ? gap : kStripShownColumns;
}

Font* LoadFont(const std::string& path, std::string* error) {
    Font* font = new Font{};
    if (!ReadWholeFile(path, &font->bytes, error)) {
        delete font;
        return nullptr;
    }
    const int offset = stbtt_GetFontOffsetForIndex(font->bytes.data(), 0);
    if (font->bytes.size() < 12 || offset < 0 || !stbtt_InitFont(&font->info, font->bytes.data(), offset)) {
        *error = path + ": not a TrueType font";
        delete font;
        return nullptr;
    }
    font->scale = stbtt_ScaleForPixelHeight(&font->info, kPixelHeight);
    return font;
}

void FreeFont(Font* font) {
    delete font;
}

bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* codePoints) {
    codePoints->clear();
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t lead = uint8_t(text[i]);
        int extra;
        uint32_t value;
        if (lead < 0x80)
            extra = 0, value = lead;
        else if ((lead & 0xE0) == 0xC0)
            extra = 1, value = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0)
            extra = 2, value = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0)
            extra = 3, value = lead & 0x07;
        else
            return false;
        if (i + extra >= text.size()) return false;  // cut short at the end
        for (int k = 1; k <= extra; ++k) {
            const uint8_t next = uint8_t(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (value < smallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        codePoints->push_back(value);
        i += size_t(extra) + 1;
    }
    return true;
}

static std::string CodePointName(uint32_t codePoint) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(codePoint));
    return name;
}

// Each glyph with its pen position in pixels, measured with kerning.
struct PlacedGlyph {
    int glyph;
    float x;
};

static bool PlaceGlyphs(Font* font, const std::vector<uint32_t>& codePoints, std::vector<PlacedGlyph>* placed,
                        float* width, std::string* error) {
    placed->clear();
    float pen = 0;
    int previous = 0;
    for (uint32_t codePoint : codePoints) {
        if (codePoint == '\t') codePoint = ' ';
        const int glyph = stbtt_FindGlyphIndex(&font->info, int(codePoint));
        if (glyph == 0) {
            *error = "the font has no letter " + CodePointName(codePoint);
            return false;
        }
        if (previous) pen += font->scale * float(stbtt_GetGlyphKernAdvance(&font->info, previous, glyph));
        placed->push_back({glyph, pen});
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font->info, glyph, &advance, &bearing);
        pen += font->scale * float(advance);
        previous = glyph;
    }
    *width = pen;
    return true;
}

bool MeasureLine(Font* font, const std::vector<uint32_t>& codePoints, double* width, std::string* error) {
    std::vector<PlacedGlyph> placed;
    float pen = 0;
    if (!PlaceGlyphs(font, codePoints, &placed, &pen, error)) return false;
    *width = pen;
    return true;
}

bool RenderStrip(Font* font, const std::string& line, int slot, std::vector<uint8_t>* coverage, std::string* error) {
    coverage->assign(size_t(kStripWidth) * kStripHeight, 0);
    std::vector<uint32_t> codePoints;
    if (!DecodeUtf8(line, &codePoints)) {
        *error = "it is not valid UTF-8";
        return false;
    }
    std::vector<PlacedGlyph> placed;
    float width = 0;
    if (!PlaceGlyphs(font, codePoints, &placed, &width, error)) return false;
    const int room = StripRoom(slot) - 2 * kStripMargin;
    if (width > float(room)) {
        *error = "it is " + std::to_string(int(std::ceil(width))) + " px wide, but its strip has room for " +
                 std::to_string(room) + " px";
        return false;
    }
    // Centred in the room, starting on a whole pixel so every strip of the
    // same text looks the same.
    const float left = float(kStripMargin + int((float(room) - width) / 2));
    std::vector<uint8_t> glyphBitmap;
    for (const PlacedGlyph& g : placed) {
        const float x = left + g.x;
        const int whole = int(std::floor(x));
        const float shift = x - float(whole);
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBoxSubpixel(&font->info, g.glyph, font->scale, font->scale, shift, 0, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) continue;
        glyphBitmap.assign(size_t(w) * h, 0);
        stbtt_MakeGlyphBitmapSubpixel(&font->info, glyphBitmap.data(), w, h, w, font->scale, font->scale, shift, 0,
                                      g.glyph);
        for (int row = 0; row < h; ++row) {
            const int y = kBaseline + y0 + row;
            if (y < 0 || y >= kStripHeight) continue;
            for (int column = 0; column < w; ++column) {
                const int sx = whole + x0 + column;
                if (sx < 0 || sx >= kStripShownColumns) continue;
                uint8_t& out = (*coverage)[size_t(y) * kStripWidth + sx];
                const int sum = out + glyphBitmap[size_t(row) * w + column];  // touching glyphs add up
                out = uint8_t(sum > 255 ? 255 : sum);
            }
        }
    }
    return true;
}

bool ReadLines(const std::string& path, std::vector<std::string>* lines, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes, error)) return false;
    std::string text(bytes.begin(), bytes.end());
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a byte-order mark
    if (text.find('\0') != std::string::npos) {
        *error = path + ": a text file was expected (it holds zero bytes)";
        return false;
    }
    std::vector<std::string> read;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        read.push_back(line);
        start = end + 1;
    }
    while (!read.empty() && read.back().find_first_not_of(" \t") == std::string::npos) read.pop_back();
    if (read.empty()) {
        *error = path + ": no lines of text in it";
        return false;
    }
    if (read.size() > size_t(kStripCount)) {
        *error = path + ": " + std::to_string(read.size()) + " lines, at most " + std::to_string(kStripCount) +
                 " fit the scroll";
        return false;
    }
    for (size_t i = 0; i < read.size(); ++i) {
        std::vector<uint32_t> codePoints;
        if (!DecodeUtf8(read[i], &codePoints)) {
            *error = path + ": line " + std::to_string(i + 1) + " is not valid UTF-8";
            return false;
        }
    }
    *lines = read;
    return true;
}
