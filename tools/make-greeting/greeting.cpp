// The whole set of data files, made in memory and then written safely.
#include "tools/make-greeting/greeting.h"

#include <dirent.h>    // listing and removing the temporary folder
#include <sys/stat.h>  // mkdir, stat
#include <unistd.h>    // rmdir, unlink

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static std::string IdName(int id, const char* extension) {
    return std::to_string(id) + extension;
}

bool MakeGreeting(const GreetingInput& input, std::vector<GreetingFile>* files, std::string* error) {
    files->clear();
    if (input.photoPaths.size() > size_t(kPhotoCount)) {
        *error = std::to_string(input.photoPaths.size()) + " photos given, at most " + std::to_string(kPhotoCount);
        return false;
    }
    // The tune first: the user's module, checked by the demo's loader, or ours.
    std::vector<uint8_t> tune;
    if (!input.tunePath.empty()) {
        if (!ReadWholeFile(input.tunePath, &tune, error)) return false;
        std::string why;
        if (!CheckTune(tune, &why)) {
            *error = input.tunePath + ": " + why;
            return false;
        }
    } else {
        tune = DefaultTune();
    }
    files->push_back({"102.xm", tune});
    files->push_back({"106.raw", PhotoMask()});

    Picture background;
    if (!input.backgroundPath.empty()) {
        if (!LoadUserPicture(input.backgroundPath, kBackgroundWidth, kBackgroundHeight, kBackgroundHeight, &background,
                             error))
            return false;
    } else {
        background = DefaultBackground();
    }
    files->push_back({"107.tga", TrueColourTga(background)});

    // Photos: the user's fill the slots in order and repeat to fill all six.
    std::vector<Picture> userPhotos;
    for (size_t i = 0; i < input.photoPaths.size(); ++i) {
        Picture photo;
        if (!LoadUserPicture(input.photoPaths[i], kPhotoSize, kPhotoSize, kPhotoSize, &photo, error)) return false;
        userPhotos.push_back(photo);
    }
    for (int slot = 0; slot < kPhotoCount; ++slot) {
        Picture photo;
        if (userPhotos.empty())
            photo = DefaultPhoto(slot);
        else {
            // Squashed slots get their picture cropped to the shown proportions and stretched.
            const std::string& path = input.photoPaths[size_t(slot) % userPhotos.size()];
            if (!LoadUserPicture(path, kPhotoSize, kPhotoSize, kPhotoSlotDrawnHeight[slot], &photo, error))
                return false;
        }
        files->push_back({IdName(kPhotoSlotResource[slot], ".tga"), TrueColourTga(photo)});
    }

    // Strips: fewer than ten lines repeat from the first to fill the scroll.
    std::vector<std::string> lines;
    if (!input.linesPath.empty()) {
        if (!ReadLines(input.linesPath, &lines, error)) return false;
    } else {
        lines.assign(kDefaultLines, kDefaultLines + kStripCount);
    }
    const size_t lineCount = lines.size();
    Font* font = LoadFont(input.fontPath, error);
    if (!font) return false;
    for (int slot = 0; slot < kStripCount; ++slot) {
        std::vector<uint8_t> coverage;
        std::string why;
        const size_t line = size_t(slot) % lineCount;
        if (!RenderStrip(font, lines[line], slot, &coverage, &why)) {
            *error = (input.linesPath.empty() ? std::string("built-in lines") : input.linesPath) + ": line " +
                     std::to_string(line + 1) + " (strip " + std::to_string(slot + 1) + " of the scroll): " + why;
            FreeFont(font);
            return false;
        }
        const int id = kStripSlotResource[slot];
        files->push_back({IdName(id, ".tga"), GreyTga(coverage, kStripWidth, kStripHeight, id == 131)});
    }
    FreeFont(font);
    return true;
}

static bool SameBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> existing;
    std::string ignored;
    return ReadWholeFile(path, &existing, &ignored) && existing == bytes;
}

static void RemoveFolder(const std::string& folder) {
    if (DIR* directory = opendir(folder.c_str())) {
        while (dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
        }
        closedir(directory);
    }
    rmdir(folder.c_str());
}

bool WriteGreeting(const std::vector<GreetingFile>& files, const std::string& outDir, std::string* error) {
    std::string folder = outDir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        if (mkdir(folder.c_str(), 0755) != 0) {
            *error = folder + ": cannot create the output folder: " + std::strerror(errno);
            return false;
        }
    } else if (!S_ISDIR(info.st_mode)) {
        *error = folder + ": not a folder";
        return false;
    }
    // The temporary folder sits beside the output folder, on the same file
    // system, so each file moves in with one rename.
    std::string temporary = folder + ".make-greeting-XXXXXX";
    if (!mkdtemp(temporary.data())) {
        *error = temporary + ": cannot create a temporary folder: " + std::strerror(errno);
        return false;
    }
    for (const GreetingFile& file : files) {
        const std::string path = temporary + "/" + file.name;
        FILE* out = std::fopen(path.c_str(), "wb");
        const bool written = out && std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) == file.bytes.size();
        const bool closed = out && std::fclose(out) == 0;
        if (!written || !closed) {
            *error = path + ": cannot write: " + std::strerror(errno);
            RemoveFolder(temporary);
            return false;
        }
    }
    for (const GreetingFile& file : files) {
        const std::string target = folder + "/" + file.name;
        if (SameBytes(target, file.bytes)) continue;  // leave it alone: no needless rebuild
        if (std::rename((temporary + "/" + file.name).c_str(), target.c_str()) != 0) {
            *error = target + ": cannot replace: " + std::strerror(errno);
            RemoveFolder(temporary);
            return false;
        }
    }
    RemoveFolder(temporary);
    return true;
}
