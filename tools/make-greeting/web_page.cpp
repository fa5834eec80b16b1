// The greeting's web page from the page make web built and a data folder.
#include "tools/make-greeting/web_page.h"

#include <dirent.h>    // listing the data folder
#include <sys/stat.h>  // the page's folder
#include <unistd.h>    // access: the folder can be written
#include <zlib.h>      // the gzip block the page unpacks with DecompressionStream

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

// Constants -------------------------------------------------------------------------
static const char kDataStart[] = "<script type=\"application/octet-stream\" id=\"wobix-data\">";
static const char kDataEnd[] = "</script>";
static const uint32_t kTitleResource = 140;
static const uint32_t kMaxTitleBytes = 200;

// Helpers ---------------------------------------------------------------------------

static bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    bytes->clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok) *error = path + ": cannot be read";
    return ok;
}

static void PutLittle32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(uint8_t(value >> shift));
}

// The resource id of a file name <digits>.<extension>, or -1.
static long ResourceId(const char* name) {
    const char* dot = std::strchr(name, '.');
    if (!dot || dot == name || dot - name > 5 || dot[1] == '\0') return -1;
    for (const char* c = name; c < dot; c++)
        if (*c < '0' || *c > '9') return -1;
    for (const char* c = dot + 1; *c; c++)
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))) return -1;
    long id = std::strtol(name, nullptr, 10);
    return id <= 0xFFFF ? id : -1;
}

static bool Gzip(const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
    z_stream stream = {};
    // 15 + 16: a gzip wrapper rather than a zlib one.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    output->resize(deflateBound(&stream, uLong(input.size())) + 64);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = uInt(input.size());
    stream.next_out = output->data();
    stream.avail_out = uInt(output->size());
    int result = deflate(&stream, Z_FINISH);
    output->resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

static std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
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

// Text for inside an HTML element: the five characters with a meaning there escaped.
static std::string EscapeHtml(const std::vector<uint8_t>& text) {
    std::string escaped;
    for (uint8_t c : text) {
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
                escaped += char(c);
        }
    }
    return escaped;
}

// The page make web built, and where its data (the base64 text) starts and ends.
static bool ReadTemplate(const std::string& path, std::string* page, size_t* start, size_t* end, std::string* error) {
    std::vector<uint8_t> bytes;
    errno = 0;
    if (!ReadFile(path, &bytes, error)) {
        if (errno == ENOENT) *error = "the web page " + path + " is missing: run make web first";
        return false;
    }
    page->assign(bytes.begin(), bytes.end());
    *start = page->find(kDataStart);
    *end = *start == std::string::npos ? *start : page->find(kDataEnd, *start + std::strlen(kDataStart));
    if (*end == std::string::npos) {
        *error = path + ": not the greeting's web page (no data element in it)";
        return false;
    }
    *start += std::strlen(kDataStart);
    return true;
}

// Public functions --------------------------------------------------------------------

bool PackWebData(const std::string& dataDir, std::vector<uint8_t>* block, std::string* error) {
    DIR* folder = opendir(dataDir.c_str());
    if (!folder) {
        *error = dataDir + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::pair<long, std::string>> names;
    while (dirent* entry = readdir(folder)) {
        long id = ResourceId(entry->d_name);
        if (id >= 0) names.emplace_back(id, entry->d_name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        *error = dataDir + ": no resource files (<id>.<ext>) in it";
        return false;
    }
    for (size_t i = 1; i < names.size(); i++) {
        if (names[i].first == names[i - 1].first) {
            *error = dataDir + ": two files for resource " + std::to_string(names[i].first) + " (" +
                     names[i - 1].second + ", " + names[i].second + ")";
            return false;
        }
    }
    std::vector<std::vector<uint8_t>> contents(names.size());
    for (size_t i = 0; i < names.size(); i++) {
        if (!ReadFile(dataDir + "/" + names[i].second, &contents[i], error)) return false;
    }
    block->assign({'W', 'B', 'X', 'D'});
    PutLittle32(block, uint32_t(names.size()));
    for (size_t i = 0; i < names.size(); i++) {
        PutLittle32(block, uint32_t(names[i].first));
        PutLittle32(block, uint32_t(contents[i].size()));
    }
    for (const std::vector<uint8_t>& bytes : contents) block->insert(block->end(), bytes.begin(), bytes.end());
    return true;
}

bool CheckWebPageTemplate(const std::string& templatePath, std::string* error) {
    std::string page;
    size_t start = 0, end = 0;
    return ReadTemplate(templatePath, &page, &start, &end, error);
}

bool CheckWebPageOutput(const std::string& outPath, std::string* error) {
    struct stat info;
    if (stat(outPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = outPath + " is a folder; give a file name";
        return false;
    }
    const size_t slash = outPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : outPath.substr(0, slash);
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = "cannot write " + outPath + ": no folder " + folder;
        return false;
    }
    if (access(folder.c_str(), W_OK) != 0) {
        *error = "cannot write " + outPath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteWebPage(const std::string& dataDir, const std::string& templatePath, const std::string& outPath,
                  std::string* error) {
    std::string page;
    size_t start = 0, end = 0;
    if (!ReadTemplate(templatePath, &page, &start, &end, error)) return false;
    std::vector<uint8_t> block, packed;
    if (!PackWebData(dataDir, &block, error)) return false;
    if (!Gzip(block, &packed)) {
        *error = "the data of " + dataDir + " could not be compressed";
        return false;
    }
    page.replace(start, end - start, Base64(packed));

    // The title a browser shows before the page's script has run.
    std::vector<uint8_t> title;
    std::string ignored;
    size_t titleStart = page.find("<title>");
    size_t titleEnd = titleStart == std::string::npos ? titleStart : page.find("</title>", titleStart);
    if (titleEnd != std::string::npos &&
        ReadFile(dataDir + "/" + std::to_string(kTitleResource) + ".txt", &title, &ignored) && !title.empty() &&
        title.size() <= kMaxTitleBytes) {
        page.replace(titleStart + 7, titleEnd - titleStart - 7, EscapeHtml(title));
    }

    std::string temporary = outPath + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = outPath + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), outPath.c_str()) != 0) {
        *error = outPath + ": " + (written ? std::strerror(errno) : "cannot be written (disk full?)");
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
