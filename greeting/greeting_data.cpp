// The greeting's names and ids, the title rule, limited file reading, the
// data block's writer and reader, and the data folder.
#include "greeting/greeting_data.h"

#include <dirent.h>    // listing a data folder
#include <sys/stat.h>  // a path that is a folder

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Constants -------------------------------------------------------------------------
static const char kDataBlockMagic[4] = {'W', 'B', 'X', 'D'};
// DecodeDataBlock gives this sentence wherever the block ends too soon: inside the magic, the
// count, the table or the bytes of a resource.
const char kDataBlockCutSentence[] = "the data block is cut short";
const char kDataBlockMagicSentence[] = "the data block does not start with WBXD";
const char kDataBlockTrailingSentence[] = "the data block has bytes after its last resource";
// The largest file of each picture layout (greeting_tga.h): the 18-byte
// header, a colour map of 256 grey entries (only strip 131 has one), the
// pixels and the 26-byte TGA 2.0 footer.
enum : size_t {
    kTgaHeaderBytes = 18,
    kTgaColourMapBytes = 256 * 3,
    kTgaFooterBytes = 26,
    kMaskBytes = 256 * 256,
    // The sums come to 1440044 bytes for the background (18 + 1440000 + 26), 196652 for a photo
    // and 300812 for a strip. The mask is raw, so its limit has no header or footer in it.
    kBackgroundMaxBytes = kTgaHeaderBytes + 800 * 600 * 3 + kTgaFooterBytes,
    kPhotoMaxBytes = kTgaHeaderBytes + 256 * 256 * 3 + kTgaFooterBytes,
    kStripMaxBytes = kTgaHeaderBytes + kTgaColourMapBytes + 5000 * 60 + kTgaFooterBytes,
};

// Helpers ---------------------------------------------------------------------------

static void PutLittle32(std::vector<uint8_t>* out, uint32_t value) {
    // The lowest byte goes first whatever the processor's own byte order: 0x0102 is written as 02
    // 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) out->push_back(uint8_t(value >> shift));
}

// Reads four bytes without checking, so the caller must know they are there. Each byte is widened
// before its shift, because a byte of 0x80 or more shifted by 24 would not fit a signed int.
static uint32_t ReadLittle32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

static std::string MegabytesText(size_t bytes) {
    // Whole mebibytes alone are shortened, so the sentence states the exact limit: 2097152 gives
    // "2 MiB", 2097153 gives "2097153 bytes".
    if (bytes % (size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// The extension of each resource's file.
static const char* Extension(int32_t id) {
    if (id == kResourceTune) return ".xm";
    if (id == kResourceMask) return ".raw";
    if (id == kResourceTitle) return ".txt";
    // Any id not named above ends here, an unknown one too, so ResourceFileName checks the id
    // before it calls this.
    return ".tga";
}

// True for a name "<digits>.<letters and digits>": it looks like a resource.
static bool LooksLikeResource(std::string_view name) {
    // This is the first dot, and the extension's check below refuses a second one, so "102.xm.bak"
    // and "102.xm~" are not taken for resources.
    const size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == name.size()) return false;
    for (size_t i = 0; i < dot; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    for (size_t i = dot + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// Public functions: names and ids ---------------------------------------------------

const std::vector<int32_t>& KnownResourceIds() {
    // The list is built once, on the first call. IsKnownResource searches it by halves, so the ids
    // must be added in ascending order; a new id has to go in at its place by value.
    static const std::vector<int32_t> ids = [] {
        std::vector<int32_t> list = {kResourceTune, kResourceMask, kResourceBackground};
        for (int32_t i = 0; i < kResourcePhotoCount; ++i) list.push_back(kResourcePhotoFirst + i);
        for (int32_t i = 0; i < kResourceStripCount; ++i) list.push_back(kResourceStripFirst + i);
        list.push_back(kResourceTitle);
        return list;
    }();
    return ids;
}

bool IsKnownResource(int32_t id) {
    const std::vector<int32_t>& ids = KnownResourceIds();
    return std::binary_search(ids.begin(), ids.end(), id);
}

// The maker's record may stand in a data block though KnownResourceIds leaves it out. It therefore
// has no file name, and ReadDataFolder does not take it from a folder.
bool IsBlockResource(int32_t id) {
    return IsKnownResource(id) || id == kResourceMakerRecord;
}

std::string ResourceFileName(int32_t id) {
    // The empty string tells ReadDataFolder that a number has no proper file name.
    if (!IsKnownResource(id)) return "";
    return std::to_string(id) + Extension(id);
}

int32_t ResourceIdFromFileName(std::string_view name) {
    // The whole name must match, letter case and leading zeros included: "0102.xm" gives -1 even
    // where "102.xm" is known. ReadDataFolder relies on this to point out misnamed files.
    for (int32_t id : KnownResourceIds())
        if (name == ResourceFileName(id)) return id;
    return -1;
}

// Public functions: text ------------------------------------------------------------

bool DecodeUtf8(std::string_view text, std::vector<uint32_t>* codePoints) {
    // On a refusal the code points decoded so far stay in the list, so a caller must look at the
    // result first.
    codePoints->clear();
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t lead = uint8_t(text[i]);
        // The lead byte's high bits tell how many bytes follow, and its low bits start the value.
        // A stray continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above matches no case and
        // is refused.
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
            // Each following byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
            // 0x20AC.
            value = (value << 6) | (next & 0x3F);
        }
        // Indexed by the number of following bytes: a value below the entry would have fitted a
        // shorter form. C0 80 decodes to 0 but needs at least 0x80, so it is refused, as are
        // surrogates and values past 0x10FFFF.
        static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (value < smallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        codePoints->push_back(value);
        i += size_t(extra) + 1;
    }
    return true;
}

bool CheckTitle(std::string_view title, std::string* error) {
    if (title.empty()) {
        *error = "the title is empty";
        return false;
    }
    // The limit counts bytes, not characters, so a title with accented letters reaches it sooner.
    // Checking it before decoding also bounds the work below.
    if (title.size() > kTitleMaxBytes) {
        *error = "the title is " + std::to_string(title.size()) + " bytes long, at most 200 fit";
        return false;
    }
    std::vector<uint32_t> codePoints;
    if (!DecodeUtf8(title, &codePoints)) {
        *error = "the title is not valid UTF-8";
        return false;
    }
    // Line ends count as control characters, so a title file that ends in a newline is refused
    // with U+000A.
    for (uint32_t c : codePoints)
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", unsigned(c));
            *error = std::string("the title holds the control character ") + name;
            return false;
        }
    return true;
}

// Public functions: files -----------------------------------------------------------

bool ReadFileLimited(const std::string& path, size_t limit, std::vector<uint8_t>* bytes, std::string* error) {
    bytes->clear();
    struct stat info;
    // On some systems a folder opens like a file and fails at the first read, so it is caught here
    // for a clearer sentence. When stat itself fails, fopen below meets the trouble and gives the
    // reason.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = path + ": cannot read it: a folder, not a file";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    uint8_t buffer[65536];
    size_t count;
    // Asks for at most one byte beyond the limit, which is enough to tell that a file is too large
    // without reading the rest. With a limit of 10, a file of 11 bytes is refused, while one of 10
    // gives 10 and then 0, which ends the loop. The size is at most the limit at each new pass, so
    // the subtraction does not wrap.
    while ((count = std::fread(buffer, 1, std::min(sizeof buffer, limit + 1 - bytes->size()), file)) > 0) {
        bytes->insert(bytes->end(), buffer, buffer + count);
        if (bytes->size() > limit) {
            std::fclose(file);
            bytes->clear();
            *error = path + ": larger than " + MegabytesText(limit);
            return false;
        }
    }
    // fread gives 0 both at the end of the file and on an error. The stream must be asked which it
    // was before fclose ends its life.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        bytes->clear();
        *error = path + ": cannot read it";
        return false;
    }
    return true;
}

std::string BaseName(std::string_view path) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");  // either separator
#else
    const size_t slash = path.find_last_of('/');
#endif
    // A path without a separator comes back whole, and one that ends in a separator gives an empty
    // name.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Public functions: the data block --------------------------------------------------

std::string DataBlockUnknownIdSentence(int64_t id) {
    // The id is 64 bits wide so that an unsigned 32-bit id read from a block is printed as it
    // stands, not as a negative number.
    return "the data block holds resource " + std::to_string(id) + ", which no greeting has";
}

std::string DataBlockDuplicateIdSentence(int64_t id) {
    return "the data block holds resource " + std::to_string(id) + " twice";
}

// Lays out the magic, the count, a table of id and length pairs, then the resources' bytes in the
// table's order. One entry of 3 bytes makes 8 + 8 + 3 = 19 bytes. All checks come before the first
// write, so a refusal leaves the block empty.
bool EncodeDataBlock(const std::vector<DataEntry>& entries, std::vector<uint8_t>* block, std::string* error) {
    block->clear();
    std::vector<const DataEntry*> sorted;
    size_t total = 8;
    for (const DataEntry& entry : entries) {
        if (!IsBlockResource(entry.id)) {
            *error = DataBlockUnknownIdSentence(entry.id);
            return false;
        }
        // These pointers lead into the caller's entries, which spares a copy of each resource;
        // they hold as long as that vector is unchanged.
        sorted.push_back(&entry);
        total += 8 + entry.bytes.size();
    }
    // Sorting makes the block independent of the order the entries came in, and puts equal ids
    // side by side for the duplicate check below.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DataEntry* a, const DataEntry* b) { return a->id < b->id; });
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i]->id == sorted[i - 1]->id) {
            *error = DataBlockDuplicateIdSentence(sorted[i]->id);
            return false;
        }
    if (total > kDataBlockMaxBytes) {
        *error = "the data block would be " + std::to_string(total) + " bytes, more than " +
                 std::to_string(size_t(kDataBlockMaxBytes));
        return false;
    }
    block->reserve(total);
    block->insert(block->end(), kDataBlockMagic, kDataBlockMagic + 4);
    PutLittle32(block, uint32_t(sorted.size()));
    for (const DataEntry* entry : sorted) {
        PutLittle32(block, uint32_t(entry->id));
        PutLittle32(block, uint32_t(entry->bytes.size()));
    }
    for (const DataEntry* entry : sorted) block->insert(block->end(), entry->bytes.begin(), entry->bytes.end());
    return true;
}

// Checks the block from front to back and reads no field before it knows the field is inside. The
// entries keep the table's order, which need not be ascending. On a refusal the list is empty.
bool DecodeDataBlock(const uint8_t* block, size_t size, std::vector<DataEntry>* entries, std::string* error) {
    entries->clear();
    for (size_t i = 0; i < 4; ++i) {
        // The magic is compared byte by byte so that a block holding just "WB" counts as cut
        // short, while one starting with another letter gets the magic sentence.
        if (i >= size) {
            *error = kDataBlockCutSentence;
            return false;
        }
        if (block[i] != uint8_t(kDataBlockMagic[i])) {
            *error = kDataBlockMagicSentence;
            return false;
        }
    }
    if (size < 8) {
        *error = kDataBlockCutSentence;
        return false;
    }
    // Kept in 64 bits so that the largest 32-bit count times 8 cannot wrap and slip past the size
    // check.
    const uint64_t count = ReadLittle32(block + 4);
    if (8 + count * 8 > size) {
        *error = kDataBlockCutSentence;
        return false;
    }
    // Every id first: an unknown or repeated one is the clearer sentence.
    std::vector<int64_t> seen;
    for (uint64_t i = 0; i < count; ++i) {
        // An id of 0xFFFFFFFF stays 4294967295 here, and the range test below refuses it before
        // the cast to int32_t.
        const int64_t id = ReadLittle32(block + 8 + 8 * i);
        if (id > INT32_MAX || !IsBlockResource(int32_t(id))) {
            *error = DataBlockUnknownIdSentence(id);
            return false;
        }
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
            *error = DataBlockDuplicateIdSentence(id);
            return false;
        }
        // Holds known ids without repeats, so it stays short however large the count is: a table
        // with more entries than there are ids is refused on the way.
        seen.push_back(id);
    }
    uint64_t offset = 8 + count * 8;
    std::vector<DataEntry> read;
    for (uint64_t i = 0; i < count; ++i) {
        // Entry i starts at 8 + 8 * i with its id, and its length follows four bytes later.
        const uint64_t length = ReadLittle32(block + 12 + 8 * i);
        // The offset is at most size here and the length is below 2^32, so the 64-bit sum cannot
        // wrap. In a 19-byte block with one entry, the offset is 16 and a length of 4 is refused.
        if (offset + length > size) {
            *error = kDataBlockCutSentence;
            return false;
        }
        read.push_back({int32_t(seen[i]), std::vector<uint8_t>(block + offset, block + offset + length)});
        offset += length;
    }
    // The resources must fill the block exactly.
    if (offset != size) {
        *error = kDataBlockTrailingSentence;
        return false;
    }
    *entries = std::move(read);
    return true;
}

// Public functions: what a greeting is ----------------------------------------------

size_t ResourceMaxBytes(int32_t id) {
    if (id == kResourceTune) return kTuneMaxBytes;
    if (id == kResourceMask) return kMaskBytes;
    if (id == kResourceBackground) return kBackgroundMaxBytes;
    if (id >= kResourcePhotoFirst && id < kResourcePhotoFirst + kResourcePhotoCount) return kPhotoMaxBytes;
    if (id >= kResourceStripFirst && id < kResourceStripFirst + kResourceStripCount) return kStripMaxBytes;
    if (id == kResourceTitle) return kTitleMaxBytes;
    if (id == kResourceMakerRecord) return kMakerRecordMaxBytes;
    // An unknown id gets a limit of 0, so callers check the id first to give the right sentence.
    return 0;
}

// What the resource is, for a sentence about it.
static const char* ResourceKind(int32_t id) {
    if (id == kResourceTune) return "the tune";
    if (id == kResourceMask) return "the photo mask";
    if (id == kResourceBackground) return "the background";
    if (id == kResourceTitle) return "the title";
    if (id == kResourceMakerRecord) return "the maker's record";
    // Ids left over are told apart by the first strip's id alone, so this needs an id that
    // IsBlockResource accepts.
    return id < kResourceStripFirst ? "a photo" : "a strip of lettering";
}

bool CheckGreetingResource(int32_t id, const uint8_t* bytes, size_t size, std::string* error) {
    if (!IsBlockResource(id)) {
        *error = DataBlockUnknownIdSentence(id);
        return false;
    }
    // The title's own sentences say more than its size would.
    if (id == kResourceTitle) return CheckTitle(std::string_view(reinterpret_cast<const char*>(bytes), size), error);
    // Apart from the title, a resource is judged here by its size alone; its contents are not
    // looked at.
    if (size > ResourceMaxBytes(id)) {
        *error = "resource " + std::to_string(id) + " (" + ResourceKind(id) + ") is " + std::to_string(size) +
                 " bytes, more than " + std::to_string(ResourceMaxBytes(id));
        return false;
    }
    return true;
}

bool CheckGreetingEntries(const std::vector<DataEntry>& entries, std::string* error) {
    // Stops at the first entry refused and leaves that entry's sentence in error. Missing or
    // repeated resources are not noticed here, and an empty list passes.
    for (const DataEntry& entry : entries)
        if (!CheckGreetingResource(entry.id, entry.bytes.data(), entry.bytes.size(), error)) return false;
    return true;
}

// Public functions: the data folder -------------------------------------------------

bool ReadDataFolder(const std::string& folder, std::vector<DataEntry>* entries, std::string* error) {
    entries->clear();
    DIR* directory = opendir(folder.c_str());
    if (!directory) {
        *error = folder + ": cannot open the folder: " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(directory)) names.push_back(entry->d_name);
    closedir(directory);
    // readdir promises no order. Sorting makes the same folder report the same file first on each
    // run.
    std::sort(names.begin(), names.end());
    std::vector<std::pair<int32_t, std::string>> found;
    for (const std::string& name : names) {
        // Other files may lie in the folder, such as notes or an editor's backups; they are passed
        // over without a word.
        if (!LooksLikeResource(name)) continue;
        const int32_t id = ResourceIdFromFileName(name);
        if (id >= 0) {
            found.emplace_back(id, name);
            continue;
        }
        // More than nine digits become -1 without being converted, which keeps stoll within its
        // range. A name like "0102.xm" gives 102, whose proper name then tells whether the file is
        // misnamed or a second copy.
        const int64_t number = name.find('.') > 9 ? -1 : std::stoll(name.substr(0, name.find('.')));
        const std::string proper = number >= 0 && number <= INT32_MAX ? ResourceFileName(int32_t(number)) : "";
        if (proper.empty())
            *error = folder + "/" + name + ": " + std::to_string(number) + " is not the id of a greeting's resource";
        else if (std::find(names.begin(), names.end(), proper) != names.end())
            *error = folder + ": two files for resource " + std::to_string(number) + " (" + name + ", " + proper + ")";
        else
            *error = folder + "/" + name + ": resource " + std::to_string(number) + " is named " + proper;
        // Replaces the sentence above for a number too long to convert, which would otherwise be
        // shown as -1.
        if (proper.empty() && number < 0) *error = folder + "/" + name + ": not the name of a greeting's resource";
        return false;
    }
    if (found.empty()) {
        *error = folder + ": no resource files (102.xm, 140.txt, ...) in it";
        return false;
    }
    // The names were in text order, where "1000" comes before "102"; the pairs sort by the id's
    // value first.
    std::sort(found.begin(), found.end());
    for (const auto& [id, name] : found) {
        DataEntry entry{id, {}};
        // One common limit applies while reading. The tighter limit of each resource is
        // CheckGreetingResource's work.
        if (!ReadFileLimited(folder + "/" + name, kResourceMaxBytes, &entry.bytes, error)) {
            entries->clear();
            return false;
        }
        entries->push_back(std::move(entry));
    }
    return true;
}

// The C surface ---------------------------------------------------------------------

extern "C" {

// Returns 1 when the resource passes and leaves message untouched; returns 0 with the reason in
// message otherwise. A negative size counts as 0.
int GreetingCheckResource(int id, const uint8_t* bytes, int size, char* message, int messageSize) {
    std::string error;
    if (CheckGreetingResource(int32_t(id), bytes, size_t(size > 0 ? size : 0), &error)) return 1;
    if (message && messageSize > 0) {
        // Leaves room for the closing zero, so a long sentence is cut: a messageSize of 8 keeps 7
        // bytes.
        const size_t length = std::min(error.size(), size_t(messageSize - 1));
        std::memcpy(message, error.data(), length);
        message[length] = '\0';
    }
    return 0;
}

}  // extern "C"
