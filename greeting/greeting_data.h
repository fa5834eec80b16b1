// greeting_data: the greeting's data as every program sees it: the data
// folder's file names and resource ids, the window title's rule, reading a
// file with a size limit, and the data block a greeting page carries.
//
// A greeting is twenty resources, one file each in a data folder (data/ in
// the source tree) named "<id>.<ext>" (see ResourceFileName). The programs
// embed them (the demo), read them at run time (the video, the frame
// renderer), write them (make-greeting) or carry them inside a web page as
// one data block (the page, make-greeting --web and --from-page, the maker).
//
// The data block (docs/data-block.md): "WBXD", a little-endian 32-bit count,
// count pairs of 32-bit id and size, then the resources' bytes back to back in
// the same order (ascending id when written here). EncodeDataBlock and
// DecodeDataBlock are its one C++ writer and reader; greeting/data_block.js is
// its one JavaScript codec; greeting/greeting_page.h adds the gzip and base64
// a page stores it in (native tools only: it needs zlib).
//
// Everything here is plain C++ with no library beyond the standard one, so it
// also compiles with emscripten into the page. Functions return false (or -1,
// or an empty string) on failure and put one sentence in *error, naming the
// file when there is one; nothing is thrown. No state: any thread may call
// anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/resource_ids.h"  // the resource ids, shared with the demo

// Resource ids: assets/resource_ids.h (kResourceTune, kResourceTitle, ...) -------------

// Every resource id of a greeting, ascending.
const std::vector<int32_t>& KnownResourceIds();
// True for an id of KnownResourceIds.
bool IsKnownResource(int32_t id);
// True for an id a data block may hold: KnownResourceIds and the maker's
// record (kResourceMakerRecord, greeting/maker_record.h), which only a page
// carries (it has no file in a data folder).
bool IsBlockResource(int32_t id);
// The file name of a resource in the data folder ("102.xm", "120.tga",
// "140.txt"); empty for an unknown id.
std::string ResourceFileName(int32_t id);
// The resource id of a data folder's file name (exactly as ResourceFileName
// writes it, without a folder), or -1.
int32_t ResourceIdFromFileName(std::string_view name);

// The window title ------------------------------------------------------------------
// The title a greeting has when it names none.
inline constexpr char kDefaultTitle[] = "Happy Birthday 2 Zelmor and Gulve!";
enum : size_t { kTitleMaxBytes = 200 };
// True when the text can be the window title: 1 to 200 bytes of UTF-8 with no
// control character (C0, DEL or C1; so no line break). Else false with a
// sentence such as "the title is empty".
bool CheckTitle(std::string_view title, std::string* error);

// UTF-8 text as code points; false at the first invalid byte (an overlong
// form, a surrogate, a sequence cut short).
bool DecodeUtf8(std::string_view text, std::vector<uint32_t>* codePoints);

// Files -----------------------------------------------------------------------------
// Size limits of what the programs read (each a sane bound well above any
// real file of its kind).
enum : size_t {
    kTuneMaxBytes = size_t(16) << 20,       // an XM tune: 16 MiB
    kTextMaxBytes = size_t(1) << 20,        // a lines file: 1 MiB
    kFontMaxBytes = size_t(64) << 20,       // a font file (a CJK collection is 20 MB)
    kResourceMaxBytes = size_t(16) << 20,   // any one resource file of a data folder
    kDataBlockMaxBytes = size_t(24) << 20,  // a whole data block: the largest greeting
                                            // (5.7 MB of pictures and lettering, a
                                            // 16 MiB tune) with room to spare
    kPageMaxBytes = size_t(64) << 20,       // a greeting page (HTML)
};
// The maker's record in a page (greeting/maker_record.h): 4 MiB.
enum : size_t { kMakerRecordMaxBytes = size_t(4) << 20 };
// Reads the whole file. False with a sentence naming the file when it cannot
// be opened or read, is a folder, or is larger than limit bytes (then it reads
// no more than limit + 1 bytes).
bool ReadFileLimited(const std::string& path, size_t limit, std::vector<uint8_t>* bytes, std::string* error);
// The last part of a path ("a/b/song.xm" -> "song.xm"; "a/b/" -> ""); on
// Windows "\\" separates too.
std::string BaseName(std::string_view path);

// The data block --------------------------------------------------------------------
struct DataEntry {
    int32_t id;
    std::vector<uint8_t> bytes;
};
// The block of the entries, in ascending id order whatever their order here.
// False with a sentence when an id is unknown or given twice, or the block
// would be larger than kDataBlockMaxBytes.
bool EncodeDataBlock(const std::vector<DataEntry>& entries, std::vector<uint8_t>* block, std::string* error);
// The entries of a block, in its order. False with a sentence (and no entries)
// when it does not start with "WBXD", is cut short, holds bytes after its last
// resource, an unknown id or an id twice.
bool DecodeDataBlock(const uint8_t* block, size_t size, std::vector<DataEntry>* entries, std::string* error);
// The sentences the readers refuse with (C++ and JavaScript say the same).
std::string DataBlockUnknownIdSentence(int64_t id);
std::string DataBlockDuplicateIdSentence(int64_t id);
extern const char kDataBlockCutSentence[];
extern const char kDataBlockMagicSentence[];
extern const char kDataBlockTrailingSentence[];

// What a greeting is ------------------------------------------------------------------
// The one rule every reader of a greeting follows (the page, the maker's open
// and save, make-greeting --from-page and --web): each resource is a known id
// (or the maker's record, at most kMakerRecordMaxBytes)
// no larger than the largest file of its kind (the tune kTuneMaxBytes, the
// mask 256 x 256 bytes, the pictures their TGA layout with a footer, the
// title kTitleMaxBytes), and the title obeys CheckTitle. What is smaller than
// its layout is left to the demo's decoders, which show "Damn" for it.
// The largest size a resource of the id may have; 0 for an unknown id.
size_t ResourceMaxBytes(int32_t id);
// True when the resource may be part of a greeting; else false with one
// sentence: "the tune is 18874368 bytes, more than 16777216", "the title is
// not valid UTF-8", ...
bool CheckGreetingResource(int32_t id, const uint8_t* bytes, size_t size, std::string* error);
// CheckGreetingResource for every entry, in their order; the first refusal's sentence.
bool CheckGreetingEntries(const std::vector<DataEntry>& entries, std::string* error);

// The data folder -------------------------------------------------------------------
// The resources in a data folder: every file with a resource's name, ascending
// id; other files are left out. False with a sentence naming the file when one
// cannot be read or is larger than kResourceMaxBytes, when a file looks like a
// resource ("<digits>.<ext>") but has no resource's name, or when the folder
// holds none.
bool ReadDataFolder(const std::string& folder, std::vector<DataEntry>* entries, std::string* error);

// The C surface, for the pages (the greeting page's program exports it,
// cmake/web.cmake; the maker asks through maker/rules.cpp) -----------------------------
extern "C" {
// 1 when CheckGreetingResource takes the resource, else 0 with its sentence
// in message (NUL-terminated, cut to messageSize).
int GreetingCheckResource(int id, const uint8_t* bytes, int size, char* message, int messageSize);
}
