// The greeting's web page from the page make web built and a data folder.
#include "tools/make-greeting/web_page.h"

#include <fcntl.h>     // open with O_EXCL: the temporary page through no existing name
#include <signal.h>    // signals held while the page moves in
#include <stdlib.h>    // mkostemp
#include <sys/stat.h>  // the page's folder
#include <unistd.h>    // access: the folder can be written; link, rename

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

bool CheckWebPageOutput(const std::string& outPath, bool force, std::string* error) {
    struct stat info;
    if (stat(outPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = outPath + " is a folder; give a file name";
        return false;
    }
    if (!force && lstat(outPath.c_str(), &info) == 0) {
        *error = outPath + " exists; --force replaces it";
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

bool CheckWebPageData(const std::vector<DataEntry>& entries, std::string* error) {
    std::vector<uint8_t> block;
    return CheckGreetingEntries(entries, error) && EncodeDataBlock(entries, &block, error);
}

bool WriteWebPage(const std::string& dataDir, const std::string& templatePath, const std::string& outPath, bool force,
                  std::string* error) {
    std::string page;
    if (!ReadTemplate(templatePath, &page, error)) return false;
    std::vector<DataEntry> entries;
    std::string text;
    if (!ReadDataFolder(dataDir, &entries, error)) return false;
    if (!CheckGreetingEntries(entries, error) || !EncodePageData(entries, &text, error)) {
        *error = dataDir + ": " + *error;
        return false;
    }
    ReplacePageDataText(&page, text);
    // The title a browser shows before the page's script has run.
    for (const DataEntry& entry : entries) {
        const std::string title(entry.bytes.begin(), entry.bytes.end());
        if (entry.id == kResourceTitle) ReplacePageTitle(&page, title);
    }

    // A new temporary name beside the page, made with O_EXCL (a name planted
    // there is never followed), then moved into place: without --force by a
    // link, which refuses a page that appeared meanwhile.
    const size_t slash = outPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : outPath.substr(0, slash + 1);
    std::string temporary = (slash == std::string::npos ? std::string() : folder) + "." + BaseName(outPath) + ".XXXXXX";
    sigset_t held, previous;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &previous);  // from here the page is written whole or not at all
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot write " + outPath + ": " + std::strerror(errno);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return false;
    }
    const mode_t mask = umask(0);
    umask(mask);
    bool written = fchmod(fd, 0666 & ~mask) == 0;
    size_t done = 0;
    while (written && done < page.size()) {
        const ssize_t count = write(fd, page.data() + done, page.size() - done);
        if (count < 0 && errno == EINTR) continue;
        written = count > 0;
        if (written) done += size_t(count);
    }
    const int writeError = done == page.size() ? 0 : errno ? errno : ENOSPC;
    written = close(fd) == 0 && written;
    bool placed = false;
    int placeError = 0;
    if (written) {
        placed = force ? std::rename(temporary.c_str(), outPath.c_str()) == 0
                       : link(temporary.c_str(), outPath.c_str()) == 0;
        placeError = errno;
    }
    if (!placed || !force) unlink(temporary.c_str());
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (!written) {
        *error = outPath + ": cannot be written: " + std::strerror(writeError ? writeError : EIO);
        return false;
    }
    if (!placed) {
        *error = placeError == EEXIST ? outPath + " appeared meanwhile; --force replaces it"
                                      : outPath + ": " + std::strerror(placeError);
        return false;
    }
    return true;
}
