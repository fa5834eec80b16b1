// A greeting page's data: gzip, base64 and the data element in the HTML.
#include "greeting/greeting_page.h"

#include <zlib.h>  // gzip at level 9, as the page's DecompressionStream reads it

#include <cstring>

// Constants -------------------------------------------------------------------------
const char kPageDataStart[] = "<script type=\"application/octet-stream\" id=\"wobix-data\">";
// The element's text ends at the first occurrence of this tag. Base64 text can't contain it, since
// "<" is not in the alphabet.
const char kPageDataEnd[] = "</script>";
const char kPageDataBase64Sentence[] = "the data block is not base64 text";
const char kPageDataPackedSentence[] = "the data block's gzip stream is cut short or damaged";
// A character's place is its 6-bit value; Base64 and DecodeBase64 both work from this one table,
// so they can't drift apart.
static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Helpers ---------------------------------------------------------------------------

// gzip as Python's gzip.compress(data, 9, mtime=0) writes it: zlib's own gzip
// wrapper (window bits 15 + 16), level 9, the default memory level 8.
static bool Gzip(const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
    z_stream stream = {};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // deflate is called just once, so the buffer must hold the whole result from the start;
    // deflateBound gives the worst case for this stream's settings.
    output->resize(deflateBound(&stream, uLong(input.size())) + 64);
    stream.next_in = const_cast<Bytef*>(input.data());
    // The cast loses nothing for a block from EncodeDataBlock, which stays within
    // kDataBlockMaxBytes.
    stream.avail_in = uInt(input.size());
    stream.next_out = output->data();
    stream.avail_out = uInt(output->size());
    const int result = deflate(&stream, Z_FINISH);
    output->resize(stream.total_out);
    deflateEnd(&stream);
    // Anything but Z_STREAM_END means the output is not a complete gzip stream.
    return result == Z_STREAM_END;
}

// Unpacks one gzip member and nothing after it, at most limit bytes.
static bool Gunzip(const std::vector<uint8_t>& input, size_t limit, std::vector<uint8_t>* output, std::string* error) {
    z_stream stream = {};
    // 15 + 16 makes zlib accept the gzip wrapper alone, so a bare zlib stream is refused.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        *error = kPageDataPackedSentence;
        return false;
    }
    output->clear();
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = uInt(input.size());
    uint8_t chunk[65536];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        const size_t got = sizeof chunk - stream.avail_out;
        // Checked before the chunk is appended, so a small input that unpacks enormously never
        // makes the output grow past the limit.
        if (output->size() + got > limit) {
            inflateEnd(&stream);
            output->clear();
            *error = PageDataTooLargeSentence(limit);
            return false;
        }
        output->insert(output->end(), chunk, chunk + got);
        if (result == Z_BUF_ERROR && got > 0) result = Z_OK;  // more room was all it needed
    }
    // Input left over after the stream's end counts as damage. A stream cut short never reaches
    // Z_STREAM_END: inflate runs out of input, makes no progress and ends the loop.
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) {
        output->clear();
        *error = kPageDataPackedSentence;
        return false;
    }
    return true;
}

static std::string Base64(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Every started group of three bytes takes four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes form 24 bits, with missing ones left 0, and are split into four 6-bit
        // values. The single byte 77 gives 19 and 16, then padding: "TQ==".
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return text;
}

static bool IsHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Base64 with ASCII white space anywhere and one or two '=' at the end only;
// false for anything else.
static bool DecodeBase64(std::string_view text, std::vector<uint8_t>* bytes) {
    int8_t value[256];
    // Setting every byte to 0xFF makes each int8_t entry -1, the mark for a character outside the
    // alphabet. "=" keeps that mark, so padding anywhere but the end is refused.
    std::memset(value, -1, sizeof value);
    for (int i = 0; i < 64; ++i) value[uint8_t(kAlphabet[i])] = int8_t(i);
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!IsHtmlSpace(c)) clean += c;
    // White space is already gone, so only the real characters count. Unpadded base64 fails here.
    if (clean.size() % 4 != 0) return false;
    size_t padding = 0;
    while (padding < 2 && padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
    bytes->clear();
    bytes->reserve(clean.size() / 4 * 3);
    uint32_t group = 0;
    for (size_t i = 0; i < clean.size() - padding; ++i) {
        const int8_t v = value[uint8_t(clean[i])];
        if (v < 0) return false;
        // After four characters the group holds exactly 24 bits, and it is reset then so that old
        // bits don't reach the next group.
        group = group << 6 | uint32_t(v);
        if (i % 4 == 3) {
            bytes->push_back(uint8_t(group >> 16));
            bytes->push_back(uint8_t(group >> 8));
            bytes->push_back(uint8_t(group));
            group = 0;
        }
    }
    // Two characters left 12 bits, of which the top 8 are the byte: "TQ==" gives 19 * 64 + 16 =
    // 1232, and 1232 >> 4 = 77.
    if (padding == 2) bytes->push_back(uint8_t(group >> 4));
    // Three characters left 18 bits, which hold two bytes above 2 spare bits: "TWE=" gives 79236,
    // and the shifts by 10 and 2 yield 77 and 97.
    if (padding == 1) {
        bytes->push_back(uint8_t(group >> 10));
        bytes->push_back(uint8_t(group >> 2));
    }
    return true;
}

// Where the data element's text starts and ends in the page.
static bool FindDataText(std::string_view html, size_t* start, size_t* end) {
    *start = html.find(kPageDataStart);
    // The start tag must match character for character; other spacing or attribute order in the
    // page counts as no data element.
    if (*start == std::string_view::npos) return false;
    *start += std::strlen(kPageDataStart);
    *end = html.find(kPageDataEnd, *start);
    return *end != std::string_view::npos;
}

// Text for inside an HTML element: the five characters with a meaning there escaped.
static std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Public functions --------------------------------------------------------------------

std::string PageDataTooLargeSentence(size_t limit) {
    return "the data block unpacks to more than " + std::to_string(limit) + " bytes";
}

bool EncodePageData(const std::vector<DataEntry>& entries, std::string* text, std::string* error) {
    std::vector<uint8_t> block, packed;
    // EncodeDataBlock has already put its own sentence in the error, so it is passed on untouched.
    if (!EncodeDataBlock(entries, &block, error)) return false;
    if (!Gzip(block, &packed)) {
        *error = "the data block cannot be compressed";
        return false;
    }
    *text = Base64(packed);
    return true;
}

bool DecodePageData(std::string_view text, size_t limit, std::vector<DataEntry>* entries, std::string* error) {
    entries->clear();
    std::vector<uint8_t> packed, block;
    if (!DecodeBase64(text, &packed)) {
        *error = kPageDataBase64Sentence;
        return false;
    }
    // The limit applies to the unpacked block, not to the text. Both this step and DecodeDataBlock
    // write their own sentences and leave the entries empty on failure.
    if (!Gunzip(packed, limit, &block, error)) return false;
    return DecodeDataBlock(block.data(), block.size(), entries, error);
}

bool PageDataText(std::string_view html, std::string* text) {
    size_t start = 0, end = 0;
    if (!FindDataText(html, &start, &end)) return false;
    while (start < end && IsHtmlSpace(html[start])) ++start;
    while (end > start && IsHtmlSpace(html[end - 1])) --end;
    text->assign(html.substr(start, end - start));
    return true;
}

bool ReplacePageDataText(std::string* html, std::string_view text) {
    size_t start = 0, end = 0;
    if (!FindDataText(*html, &start, &end)) return false;
    // The text goes in unescaped, so it must not contain the closing script tag; what
    // EncodePageData makes meets that.
    html->replace(start, end - start, text);
    return true;
}

bool ReplacePageTitle(std::string* html, std::string_view title) {
    const size_t start = html->find("<title>");
    // Without a start tag the end becomes npos as well, so the one test that follows covers both
    // missing tags.
    const size_t end = start == std::string::npos ? start : html->find("</title>", start);
    if (end == std::string::npos) return false;
    // 7 is the length of "<title>", so both tags stay in place. Escaping keeps a title that itself
    // holds "</title>" from closing the element early.
    html->replace(start + 7, end - start - 7, EscapeHtml(title));
    return true;
}
