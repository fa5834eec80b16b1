// The installed share/ folder or the build's source tree.
#include "greeting/greeting_paths.h"

#include <sys/stat.h>  // stat: is it a folder
#include <unistd.h>    // readlink: the running executable

// Constants -------------------------------------------------------------------------
// The tree this library was built from (set by greeting/CMakeLists.txt).
#ifndef WOBIX_GREETING_SOURCE_DIR
#define WOBIX_GREETING_SOURCE_DIR ""
#endif
#ifndef WOBIX_GREETING_WEB_DIR
#define WOBIX_GREETING_WEB_DIR ""
#endif

// Helpers ---------------------------------------------------------------------------

static bool IsFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as one. A missing path and an
    // unreadable one both come back as false.
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder part of a path ("a/b/c" -> "a/b", "c" -> ".", "/c" -> "/").
static std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Public functions --------------------------------------------------------------------

GreetingPlaces GreetingPlacesOf(const std::string& executablePath) {
    return GreetingPlacesFrom(executablePath, WOBIX_GREETING_SOURCE_DIR, WOBIX_GREETING_WEB_DIR);
}

GreetingPlaces GreetingPlacesFrom(const std::string& executablePath, const std::string& source,
                                  const std::string& web) {
    // Both flags start false and the places empty, so a program with neither share/ nor a source
    // tree still gets "data", relative to the current folder, as its output.
    GreetingPlaces places{false, false, "", "", "", "data"};
    // The ".." stays in the path for the file system to resolve: "/usr/bin/x" gives
    // "/usr/bin/../share/wobix", and a bare "x" gives "./../share/wobix".
    const std::string share = FolderOf(executablePath) + "/../share/wobix";
    // FolderOf turns an empty path into ".", so without the first test an unknown executable could
    // pick up a share/ folder beside the current one.
    if (!executablePath.empty() && IsFolder(share)) {
        places.installed = true;
        places.dataFolder = share + "/data";
        places.webPage = share + "/wobix.html";
        places.makerPage = share + "/maker.html";
        return places;
    }
    // Reached only when no share/ folder was found, so the two flags are never both true.
    if (!source.empty() && IsFolder(source + "/data")) {
        places.sourceTree = true;
        places.dataFolder = source + "/data";
        // The page files are not looked for here, so a caller can get a path to a page that has
        // not been built.
        places.webPage = web.empty() ? "" : web + "/wobix.html";
        places.makerPage = web.empty() ? "" : web + "/maker.html";
        places.defaultOut = places.dataFolder;
    }
    return places;
}

std::string RunningExecutable() {
#ifdef __linux__
    char path[4096];
    // readlink adds no terminating zero, so the string is made from the returned length; a path
    // over 4095 bytes comes back cut.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) return std::string(path, size_t(length));
#endif
    return "";
}
