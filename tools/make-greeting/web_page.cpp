// The greeting's web page from the page make web built and a data folder.
#include "tools/make-greeting/web_page.h"

#include <sys/stat.h>  // the page's folder
#include <unistd.h>    // access: the folder can be written

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "greeting/greeting_page.h"  // the data block, its page form and the data folder

// Helpers ---------------------------------------------------------------------------

// The page make web built, checked to have its data element.
static bool ReadTemplate(const std::string& path, std::string* page, std::string* error) {
    std::vector<uint8_t> bytes;
    struct stat info;
    // Only a missing file gets the advice to build it; a stat that fails for another reason falls
    // through to ReadFileLimited, which sets its own error.
    if (stat(path.c_str(), &info) != 0 && errno == ENOENT) {
        *error = "the web page " + path + " is missing: run make web first";
        return false;
    }
    if (!ReadFileLimited(path, kPageMaxBytes, &bytes, error)) return false;
    page->assign(bytes.begin(), bytes.end());
    std::string text;
    // The extracted text is dropped: the call only proves that WriteWebPage will have a data
    // element to fill.
    if (!PageDataText(*page, &text)) {
        *error = path + ": not the greeting's web page (no data element in it)";
        return false;
    }
    return true;
}

// Public functions --------------------------------------------------------------------

bool PackWebData(const std::string& dataDir, std::vector<uint8_t>* block, std::string* error) {
    std::vector<DataEntry> entries;
    if (!ReadDataFolder(dataDir, &entries, error)) return false;
    if (!EncodeDataBlock(entries, block, error)) {
        *error = dataDir + ": " + *error;
        return false;
    }
    return true;
}

bool CheckWebPageTemplate(const std::string& templatePath, std::string* error) {
    std::string page;
    return ReadTemplate(templatePath, &page, error);
}

bool CheckWebPageOutput(const std::string& outPath, std::string* error) {
    struct stat info;
    // A path that does not exist yet passes, and so does an existing file, which the final rename
    // replaces.
    if (stat(outPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = outPath + " is a folder; give a file name";
        return false;
    }
    const size_t slash = outPath.find_last_of('/');
    // "page.html" gives ".", "/page.html" gives "/" and "out/page.html" gives "out"; without the
    // middle case a file in the root would give an empty folder name.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : outPath.substr(0, slash);
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = "cannot write " + outPath + ": no folder " + folder;
        return false;
    }
    // The folder's permission is what counts, since WriteWebPage creates a new file there and
    // renames it.
    if (access(folder.c_str(), W_OK) != 0) {
        *error = "cannot write " + outPath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteWebPage(const std::string& dataDir, const std::string& templatePath, const std::string& outPath,
                  std::string* error) {
    std::string page;
    if (!ReadTemplate(templatePath, &page, error)) return false;
    std::vector<DataEntry> entries;
    std::string text;
    // All input is read and encoded before the output is opened, so bad data leaves an earlier
    // page untouched.
    if (!ReadDataFolder(dataDir, &entries, error)) return false;
    if (!EncodePageData(entries, &text, error)) {
        *error = dataDir + ": " + *error;
        return false;
    }
    ReplacePageDataText(&page, text);
    // The title a browser shows before the page's script has run.
    for (const DataEntry& entry : entries) {
        const std::string title(entry.bytes.begin(), entry.bytes.end());
        std::string ignored;
        // A title that fails the check is no error; the page keeps the template's title.
        if (entry.id == kResourceTitle && CheckTitle(title, &ignored)) ReplacePageTitle(&page, title);
    }

    // Written beside the target so that the rename stays on one file system and swaps the whole
    // page in at once.
    std::string temporary = outPath + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = outPath + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    // fclose comes first in the condition so that it runs even after a short write; it also
    // flushes buffered bytes, so its failure counts as a failed write.
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), outPath.c_str()) != 0) {
        *error = outPath + ": " + (written ? std::strerror(errno) : "cannot be written (disk full?)");
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
