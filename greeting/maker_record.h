// maker_record: the maker's record, the optional resource 150
// (kResourceMakerRecord) a page saved by the maker carries so that the maker
// can edit the greeting again: the person's words as text (a JSON object:
// lines, title, name, occasion, language, each photo's and the background's
// crop, which parts are built in) and the pictures themselves, shrunk (a
// JPEG each) so that a crop can be moved again. The greeting program and the
// native tools need none of it: make-greeting --from-page leaves it out.
//
// Layout (docs/data-block.md), numbers unsigned 32-bit little-endian:
//   "WBXM", count (1 + pictures, at most kMakerRecordMaxParts), count sizes,
//   then the parts back to back: part 0 the UTF-8 text, parts 1.. the pictures.
// At most kMakerRecordMaxBytes (greeting_data.h) in all. The JavaScript codec
// is greeting/data_block.js (encodeMakerRecord, decodeMakerRecord); both
// refuse the same things with the same sentence (JavaScript also parses the
// text as JSON; here it is only checked to be UTF-8).
//
// No state: any thread may call anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "greeting/greeting_data.h"  // kMakerRecordMaxBytes, DecodeUtf8

enum : size_t {
    kMakerRecordMaxParts = 8,                     // the text, six photos and the background
    kMakerRecordTextMaxBytes = size_t(64) << 10,  // the text: 64 KiB
};

struct MakerRecord {
    std::string text;                            // the JSON object, UTF-8
    std::vector<std::vector<uint8_t>> pictures;  // JPEG files, in the text's order
};

// The record's bytes. False with a sentence when it has too many pictures,
// its text is not UTF-8 or larger than kMakerRecordTextMaxBytes, or the whole
// is larger than kMakerRecordMaxBytes.
bool EncodeMakerRecord(const MakerRecord& record, std::vector<uint8_t>* bytes, std::string* error);
// The record in the bytes. False with a sentence (and the record emptied)
// when they do not start with "WBXM", are cut short, have bytes after the last
// part, hold no part or more than kMakerRecordMaxParts, a text that is not
// UTF-8 or too large, or are larger than kMakerRecordMaxBytes.
bool DecodeMakerRecord(const uint8_t* bytes, size_t size, MakerRecord* record, std::string* error);
