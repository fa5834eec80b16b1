// The ten strips of lettering: white text whose coverage is the grey level,
// one greeting line per strip, in any language the installed fonts cover.
//
// A line goes through four steps: the bidirectional algorithm gives each
// character its embedding level (Arabic and Hebrew run right to left inside
// a left-to-right line and the other way round); each character gets the
// first font of the chain that has it (DejaVu Sans Bold, then Debian's Noto
// fonts, then Symbola for emoji and symbols); runs of one level, script and
// font are shaped into positioned glyphs and laid out in visual order; the
// glyph outlines are rasterised unhinted at their exact 1/64-pixel positions.
// Everything is integer 26.6 maths and fixed font files, so the same line
// gives the same bytes on every machine with the same Debian packages.
#include <fribidi.h>  // the bidirectional algorithm: embedding levels
#include <ft2build.h>
#include FT_FREETYPE_H  // outlines and their rasteriser
#include FT_OUTLINE_H   // moving an outline by a fraction of a pixel
#include <hb.h>         // shaping: glyphs and their positions for a run of text

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/make-greeting/greeting.h"

// The letters' size: the first font's ascent to descent spans kLetterHeight
// of the strip's 60 rows (greeting_rules.h, as the baseline kStripBaseline);
// every fallback font is drawn at the same em size.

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

// The fallback fonts after the first one, in the order they are asked for a
// character; a file that is missing is skipped (its characters are then
// refused by name). A ".ttc" collection uses its first face.
static const char* const kFallbackFonts[] = {
    "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansHebrew-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansArmenian-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansGeorgian-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansBengali-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansTamil-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansThai-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansEthiopic-Bold.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/truetype/noto/NotoSansSymbols-Bold.ttf",
    "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
};

// One font of the chain, opened on first use.
struct FontFace {
    std::string path;
    bool opened;  // tried already
    bool usable;
    std::vector<uint8_t> bytes;
    FT_Face ftFace;
    hb_blob_t* blob;
    hb_face_t* hbFace;
    hb_font_t* hbFont;
};

struct Font {
    FT_Library library;
    std::vector<FontFace> faces;  // faces[0]: the first font, always usable
    int emSize64;                 // pixels per em in 1/64 pixel, the same for every face
};

// ---- helpers: fonts

static std::string CodePointName(uint32_t codePoint) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(codePoint));
    return name;
}

// The character as UTF-8 (a valid code point: the line was decoded from UTF-8).
static std::string Utf8Of(uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// Opens a face of the chain from its file; false when it cannot be used.
static bool OpenFace(Font* font, FontFace* face) {
    if (face->opened) return face->usable;
    face->opened = true;
    std::string ignored;
    if (!ReadFileLimited(face->path, kFontMaxBytes, &face->bytes, &ignored) || face->bytes.size() < 12) return false;
    if (FT_New_Memory_Face(font->library, face->bytes.data(), FT_Long(face->bytes.size()), 0, &face->ftFace) != 0) {
        face->ftFace = nullptr;
        return false;
    }
    if (!FT_IS_SCALABLE(face->ftFace) || FT_Set_Char_Size(face->ftFace, 0, font->emSize64, 72, 72) != 0) return false;
    face->blob = hb_blob_create(reinterpret_cast<const char*>(face->bytes.data()), unsigned(face->bytes.size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face->hbFace = hb_face_create(face->blob, 0);
    face->hbFont = hb_font_create(face->hbFace);
    // Positions come out in 1/64 pixel, unhinted: the design's own advances.
    hb_font_set_scale(face->hbFont, font->emSize64, font->emSize64);
    face->usable = true;
    return true;
}

static void CloseFace(FontFace* face) {
    if (face->hbFont) hb_font_destroy(face->hbFont);
    if (face->hbFace) hb_face_destroy(face->hbFace);
    if (face->blob) hb_blob_destroy(face->blob);
    if (face->ftFace) FT_Done_Face(face->ftFace);
}

static bool FaceHas(Font* font, int index, uint32_t codePoint) {
    FontFace& face = font->faces[size_t(index)];
    return OpenFace(font, &face) && FT_Get_Char_Index(face.ftFace, codePoint) != 0;
}

// Characters that are drawn as nothing when a font lacks them (joiners,
// variation selectors, direction marks, soft hyphen, tags).
static bool IsDefaultIgnorable(uint32_t c) {
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5) ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
           (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

static bool IsMark(uint32_t c) {
    const hb_unicode_general_category_t category = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// ---- helpers: laying out a line

// A run of characters with one embedding level, script and font.
struct Run {
    size_t start, length;
    int level;
    hb_script_t script;
    int face;
};

struct PlacedGlyph {
    int face;
    unsigned glyph;
    int x64, y64;  // pen position plus the shaper's offsets, 1/64 pixel, y up
    size_t cluster;
};

// Gives each character its font: the first face that has it; marks and
// invisible characters stay with the character before them. False with a
// message naming the first character that is none (unassigned, private use)
// or that no face has.
static bool ChooseFaces(Font* font, const std::vector<uint32_t>& text, std::vector<int>* faces, std::string* error) {
    faces->assign(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = text[i];
        // Not a character at all: refused whatever a font maps it to (as the maker refuses it).
        const hb_unicode_general_category_t category = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
        if (category == HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED || category == HB_UNICODE_GENERAL_CATEGORY_PRIVATE_USE) {
            *error = CodePointName(c) + " is not a character (" +
                     (category == HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED ? "unassigned" : "private use") + ")";
            return false;
        }
        if (i > 0 && (IsDefaultIgnorable(c) || (IsMark(c) && FaceHas(font, (*faces)[i - 1], c)))) {
            (*faces)[i] = (*faces)[i - 1];
            continue;
        }
        int chosen = -1;
        for (int f = 0; f < int(font->faces.size()) && chosen < 0; ++f)
            if (FaceHas(font, f, c)) chosen = f;
        if (chosen < 0 && IsDefaultIgnorable(c)) chosen = 0;
        if (chosen < 0) {
            *error = "no font here draws " + Utf8Of(c) + " (" + CodePointName(c) + ")";
            return false;
        }
        (*faces)[i] = chosen;
    }
    return true;
}

// The script of each character; common ones (spaces, digits, punctuation)
// and marks take the script around them.
static std::vector<hb_script_t> Scripts(const std::vector<uint32_t>& text) {
    std::vector<hb_script_t> scripts(text.size(), HB_SCRIPT_COMMON);
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    hb_script_t last = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < text.size(); ++i) {
        const hb_script_t script = hb_unicode_script(unicode, text[i]);
        if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) last = script;
        scripts[i] = last;
    }
    hb_script_t next = HB_SCRIPT_LATIN;  // a line of only common characters
    for (size_t i = text.size(); i-- > 0;) {
        if (scripts[i] == HB_SCRIPT_COMMON)
            scripts[i] = next;
        else
            next = scripts[i];
    }
    return scripts;
}

// The line's glyphs left to right with their positions, and its width in
// 1/64 pixel. False with a message when a character has no font.
static bool LayOut(Font* font, const std::vector<uint32_t>& text, std::vector<PlacedGlyph>* placed, int* width64,
                   std::string* error) {
    placed->clear();
    *width64 = 0;
    if (text.empty()) return true;
    const FriBidiStrIndex count = FriBidiStrIndex(text.size());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    std::vector<FriBidiChar> characters(text.begin(), text.end());
    fribidi_get_bidi_types(characters.data(), count, types.data());
    fribidi_get_bracket_types(characters.data(), count, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong character
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &direction, levels.data()) == 0) {
        *error = "the text's direction cannot be worked out";
        return false;
    }
    std::vector<int> faces;
    if (!ChooseFaces(font, text, &faces, error)) return false;
    const std::vector<hb_script_t> scripts = Scripts(text);

    std::vector<Run> runs;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!runs.empty() && runs.back().level == levels[i] && runs.back().script == scripts[i] &&
            runs.back().face == faces[i]) {
            ++runs.back().length;
        } else {
            runs.push_back({i, 1, levels[i], scripts[i], faces[i]});
        }
    }
    // Visual order: from the highest level down to the lowest odd one,
    // reverse every stretch of runs at that level or higher.
    int highest = 0, lowestOdd = 255;
    for (const Run& run : runs) {
        highest = std::max(highest, run.level);
        if (run.level % 2) lowestOdd = std::min(lowestOdd, run.level);
    }
    for (int level = highest; level >= lowestOdd; --level)
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < runs.size() && runs[end].level >= level) ++end;
            std::reverse(runs.begin() + long(i), runs.begin() + long(end));
            i = end;
        }

    hb_buffer_t* buffer = hb_buffer_create();
    int pen = 0;
    for (const Run& run : runs) {
        hb_buffer_clear_contents(buffer);
        // The whole line as context, so letters join across run boundaries.
        hb_buffer_add_utf32(buffer, text.data(), int(text.size()), unsigned(run.start), int(run.length));
        hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, run.script);
        hb_buffer_set_language(buffer, hb_language_from_string("en", -1));  // never the machine's locale
        hb_shape(font->faces[size_t(run.face)].hbFont, buffer, nullptr, 0);
        unsigned glyphCount = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &glyphCount);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &glyphCount);
        for (unsigned g = 0; g < glyphCount; ++g) {
            placed->push_back({run.face, infos[g].codepoint, pen + positions[g].x_offset, positions[g].y_offset,
                               size_t(infos[g].cluster)});
            pen += positions[g].x_advance;
        }
    }
    hb_buffer_destroy(buffer);
    *width64 = pen;
    return true;
}

// ---- public functions

Font* LoadFont(const std::string& path, std::string* error) {
    Font* font = new Font{};
    if (FT_Init_FreeType(&font->library) != 0) {
        *error = "the font rasteriser cannot start";
        delete font;
        return nullptr;
    }
    font->faces.push_back(FontFace{path, false, false, {}, nullptr, nullptr, nullptr, nullptr});
    for (const char* fallback : kFallbackFonts)
        font->faces.push_back(FontFace{fallback, false, false, {}, nullptr, nullptr, nullptr, nullptr});
    // The em size from the first font's ascent and descent, as the strips
    // have always been measured.
    FontFace& first = font->faces[0];
    font->emSize64 = 64 * 64;  // for opening only: replaced below
    std::vector<uint8_t> bytes;
    if (!ReadFileLimited(path, kFontMaxBytes, &bytes, error)) {
        FreeFont(font);
        return nullptr;
    }
    if (!OpenFace(font, &first) || first.ftFace->ascender - first.ftFace->descender <= 0) {
        *error = path + ": not a TrueType font";
        FreeFont(font);
        return nullptr;
    }
    const long span = long(first.ftFace->ascender) - long(first.ftFace->descender);
    font->emSize64 = int((long(kLetterHeight) * 64 * first.ftFace->units_per_EM + span / 2) / span);
    FT_Set_Char_Size(first.ftFace, 0, font->emSize64, 72, 72);
    hb_font_set_scale(first.hbFont, font->emSize64, font->emSize64);
    return font;
}

void FreeFont(Font* font) {
    if (!font) return;
    for (FontFace& face : font->faces) CloseFace(&face);
    if (font->library) FT_Done_FreeType(font->library);
    delete font;
}

bool MeasureLine(Font* font, const std::vector<uint32_t>& codePoints, double* width, std::string* error) {
    std::vector<PlacedGlyph> placed;
    int width64 = 0;
    if (!LayOut(font, codePoints, &placed, &width64, error)) return false;
    *width = width64 / 64.0;
    return true;
}

bool LayOutLine(Font* font, const std::string& line, std::vector<LineGlyph>* glyphs, double* width,
                std::string* error) {
    std::vector<uint32_t> codePoints;
    if (!DecodeUtf8(line, &codePoints)) {
        *error = "it is not valid UTF-8";
        return false;
    }
    std::vector<PlacedGlyph> placed;
    int width64 = 0;
    if (!LayOut(font, codePoints, &placed, &width64, error)) return false;
    glyphs->clear();
    for (const PlacedGlyph& g : placed) glyphs->push_back({g.cluster, g.x64 / 64.0, g.face});
    *width = width64 / 64.0;
    return true;
}

bool RenderStrip(Font* font, const std::string& line, int slot, std::vector<uint8_t>* coverage, std::string* error) {
    coverage->assign(size_t(kStripWidth) * kStripHeight, 0);
    std::vector<uint32_t> codePoints;
    if (!DecodeUtf8(line, &codePoints)) {
        *error = "it is not valid UTF-8";
        return false;
    }
    for (uint32_t& c : codePoints)
        if (c == '\t') c = ' ';
    std::vector<PlacedGlyph> placed;
    int width64 = 0;
    if (!LayOut(font, codePoints, &placed, &width64, error)) return false;
    if (!CheckStripLine(slot, width64 / 64.0, error)) return false;
    const int left64 = 64 * StripLineLeft(slot, width64);
    for (const PlacedGlyph& g : placed) {
        FT_Face face = font->faces[size_t(g.face)].ftFace;
        if (FT_Load_Glyph(face, g.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
        const int x64 = left64 + g.x64;
        const int whole = x64 >= 0 ? x64 / 64 : -((63 - x64) / 64);
        FT_Outline_Translate(&face->glyph->outline, x64 - whole * 64, g.y64);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
        const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
        for (int row = 0; row < int(bitmap.rows); ++row) {
            const int y = kStripBaseline - face->glyph->bitmap_top + row;
            if (y < 0 || y >= kStripHeight) continue;
            for (int column = 0; column < int(bitmap.width); ++column) {
                const int sx = whole + face->glyph->bitmap_left + column;
                if (sx < 0 || sx >= kStripShownColumns) continue;
                uint8_t& out = (*coverage)[size_t(y) * kStripWidth + size_t(sx)];
                const int sum =
                    out + bitmap.buffer[size_t(row) * size_t(pitch) + size_t(column)];  // touching glyphs add up
                out = uint8_t(sum > 255 ? 255 : sum);
            }
        }
    }
    return true;
}

bool ReadLines(const std::string& path, std::vector<std::string>* lines, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadFileLimited(path, kTextMaxBytes, &bytes, error)) return false;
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
