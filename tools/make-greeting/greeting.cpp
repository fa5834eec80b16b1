// The whole set of data files, made in memory and then written safely.
#include "tools/make-greeting/greeting.h"

#include <dirent.h>    // listing and removing the temporary folder
#include <sys/stat.h>  // mkdir, stat
#include <unistd.h>    // rmdir, unlink

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static std::string IdName(int id) {
    return ResourceFileName(id);
}

static void Progress(const GreetingInput& input, const std::string& step) {
    if (input.progress) input.progress(step);
}

const char* PartName(int part) {
    static const char* const kNames[kPartCount] = {"tune", "photo mask", "background", "photos", "lines", "title"};
    return part >= 0 && part < kPartCount ? kNames[part] : "?";
}

std::vector<std::string> PartFiles(int part) {
    std::vector<std::string> names;
    if (part == kPartTune) names.push_back(IdName(kResourceTune));
    if (part == kPartMask) names.push_back(IdName(kResourceMask));
    if (part == kPartBackground) names.push_back(IdName(kResourceBackground));
    if (part == kPartPhotos)
        for (int id : kPhotoSlotResource) names.push_back(IdName(id));
    if (part == kPartLines)
        for (int id : kStripSlotResource) names.push_back(IdName(id));
    if (part == kPartTitle) names.push_back(IdName(kResourceTitle));
    std::sort(names.begin(), names.end());
    return names;
}

// True when the file is in the folder the run keeps from.
static bool FilePresent(const GreetingInput& input, const std::string& name) {
    struct stat info;
    return !input.keepFrom.empty() && stat((input.keepFrom + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// True when every file of the part is in the folder the run keeps from.
static bool PartPresent(const GreetingInput& input, int part) {
    for (const std::string& name : PartFiles(part))
        if (!FilePresent(input, name)) return false;
    return true;
}

// Whether the run makes this part: named by the options, reset, or missing.
static bool Makes(const GreetingInput& input, int part, bool named) {
    return named || input.reset || !PartPresent(input, part);
}

// True when the run makes a greeting of an occasion.
static bool HasOccasion(const GreetingInput& input) {
    return input.occasion >= 0 && input.occasion < kOccasionCount;
}

// "the Christmas lines (de)", or "built-in lines".
static std::string BuiltInLinesName(const GreetingInput& input) {
    if (!HasOccasion(input)) return "built-in lines";
    return std::string("the ") + AboutOccasion(input.occasion).name + " lines (" + LanguageCode(input.language) + ")";
}

static bool MakeTune(const GreetingInput& input, std::vector<GreetingFile>* files, std::string* error) {
    std::vector<uint8_t> tune;
    if (input.tunePath.empty()) {
        files->push_back({IdName(kResourceTune), HasOccasion(input) ? OccasionTune(input.occasion) : DefaultTune()});
        return true;
    }
    if (!ReadFileLimited(input.tunePath, kTuneMaxBytes, &tune, error)) return false;
    std::string why;
    if (!CheckWholeTune(tune, &why)) {
        *error = input.tunePath + ": " + why;
        return false;
    }
    files->push_back({IdName(kResourceTune), tune});
    return true;
}

static bool MakePhotos(const GreetingInput& input, std::vector<GreetingFile>* files, std::string* error) {
    // The user's photos fill the slots in order and repeat to fill all six;
    // each file is decoded once, then cropped to each slot's shape.
    std::vector<Picture> sources;
    for (size_t i = 0; i < input.photoPaths.size(); ++i) {
        Progress(input, "photo " + std::to_string(i + 1) + "/" + std::to_string(input.photoPaths.size()) + " " +
                            BaseName(input.photoPaths[i]));
        Picture source;
        if (!DecodeUserPicture(input.photoPaths[i], kPhotoSize, kPhotoSize, &source, error)) return false;
        sources.push_back(std::move(source));
    }
    for (int slot = 0; slot < kPhotoCount; ++slot) {
        Picture photo;
        if (sources.empty()) {
            photo = HasOccasion(input) ? OccasionPhoto(input.occasion, slot) : DefaultPhoto(slot);
        } else {
            const size_t index = size_t(PhotoForSlot(slot, int(sources.size())));
            if (!CropAndScale(sources[index], kPhotoSize, kPhotoSize, kPhotoSlotDrawnHeight[slot], &photo, error)) {
                *error = input.photoPaths[index] + ": " + *error;
                return false;
            }
        }
        files->push_back({IdName(kPhotoSlotResource[slot]), TrueColourTga(photo)});
    }
    return true;
}

static bool MakeStrips(const GreetingInput& input, std::vector<GreetingFile>* files, std::string* error) {
    // Fewer than ten lines repeat from the first to fill the scroll.
    std::vector<std::string> lines;
    if (!input.linesPath.empty()) {
        if (!ReadLines(input.linesPath, &lines, error)) return false;
    } else if (HasOccasion(input)) {
        lines = MakeOccasionWords(input.occasion, input.language, input.name).lines;
    } else {
        lines.assign(kDefaultLines, kDefaultLines + kStripCount);
    }
    const size_t lineCount = lines.size();
    Font* font = LoadFont(input.fontPath, error);
    if (!font) return false;
    for (int slot = 0; slot < kStripCount; ++slot) {
        Progress(input, "lettering strip " + std::to_string(slot + 1) + "/" + std::to_string(kStripCount));
        std::vector<uint8_t> coverage;
        std::string why;
        const size_t line = size_t(LineForStrip(slot, int(lineCount)));
        if (!RenderStrip(font, lines[line], slot, &coverage, &why)) {
            *error = (input.linesPath.empty() ? BuiltInLinesName(input) : input.linesPath) + ": line " +
                     std::to_string(line + 1) + " (strip " + std::to_string(slot + 1) + " of the scroll): " + why;
            if (input.linesPath.empty() && !input.name.empty())
                *error = "--name: the name is too wide for the lettering: " + *error;
            FreeFont(font);
            return false;
        }
        const int id = kStripSlotResource[slot];
        files->push_back({IdName(id), GreyTga(coverage, kStripWidth, kStripHeight, id == 131)});
    }
    FreeFont(font);
    return true;
}

bool MakeGreeting(const GreetingInput& input, std::vector<GreetingFile>* files, std::string* error) {
    files->clear();
    if (input.photoPaths.size() > size_t(kPhotoCount)) {
        *error = std::to_string(input.photoPaths.size()) + " photos given, at most " + std::to_string(kPhotoCount);
        return false;
    }
    if (input.titleGiven) {
        std::string why;
        if (!CheckTitle(input.title, &why)) {
            *error = "--title: " + why;
            return false;
        }
    }
    // An occasion names every part but the mask: each is the occasion's, or
    // the user's own where given.
    const bool occasion = HasOccasion(input);
    // The cheap checks first, so a bad title or tune does not wait for photos.
    if (Makes(input, kPartTitle, input.titleGiven || occasion)) {
        std::string title = input.titleGiven ? input.title : kDefaultTitle;
        if (!input.titleGiven && occasion) {
            title = MakeOccasionWords(input.occasion, input.language, input.name).title;
            std::string why;
            if (!CheckTitle(title, &why)) {
                *error = "--name: the name is too long for the title: " + why;
                return false;
            }
        }
        files->push_back({IdName(kResourceTitle), std::vector<uint8_t>(title.begin(), title.end())});
    }
    if (Makes(input, kPartTune, !input.tunePath.empty() || occasion) && !MakeTune(input, files, error)) return false;
    if (Makes(input, kPartMask, false)) files->push_back({IdName(kResourceMask), PhotoMask()});
    if (Makes(input, kPartBackground, !input.backgroundPath.empty() || occasion)) {
        Picture background;
        if (!input.backgroundPath.empty()) {
            Progress(input, "background " + BaseName(input.backgroundPath));
            if (!LoadUserPicture(input.backgroundPath, kBackgroundWidth, kBackgroundHeight, kBackgroundHeight,
                                 &background, error))
                return false;
        } else {
            background = occasion ? OccasionBackground(input.occasion) : DefaultBackground();
        }
        files->push_back({IdName(kResourceBackground), TrueColourTga(background)});
    }
    if (Makes(input, kPartPhotos, !input.photoPaths.empty() || occasion) && !MakePhotos(input, files, error))
        return false;
    if (Makes(input, kPartLines, !input.linesPath.empty() || occasion) && !MakeStrips(input, files, error))
        return false;
    // A part made only because some of its files were missing fills just
    // those: the slots still there keep what earlier runs put in them.
    if (!input.reset) {
        const bool named[kPartCount] = {
            !input.tunePath.empty() || occasion,       false,
            !input.backgroundPath.empty() || occasion, !input.photoPaths.empty() || occasion,
            !input.linesPath.empty() || occasion,      input.titleGiven || occasion};
        std::vector<GreetingFile> needed;
        for (GreetingFile& file : *files) {
            int part = 0;
            while (part < kPartCount) {
                const std::vector<std::string> names = PartFiles(part);
                if (std::find(names.begin(), names.end(), file.name) != names.end()) break;
                ++part;
            }
            if (part < kPartCount && named[part])
                needed.push_back(std::move(file));
            else if (!FilePresent(input, file.name))
                needed.push_back(std::move(file));
        }
        *files = std::move(needed);
    }
    return true;
}

std::string GreetingSummary(const std::string& outDir, const std::vector<std::string>& changed) {
    std::string made, kept;
    for (int part = 0; part < kPartCount; ++part) {
        bool partChanged = false;
        for (const std::string& name : PartFiles(part))
            partChanged = partChanged || std::find(changed.begin(), changed.end(), name) != changed.end();
        std::string& list = partChanged ? made : kept;
        list += std::string(list.empty() ? "" : ", ") + PartName(part);
    }
    if (made.empty()) return outDir + ": nothing changed (kept " + kept + ")";
    return outDir + ": changed " + made + (kept.empty() ? "" : "; kept " + kept);
}

static bool SameBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> existing;
    std::string ignored;
    return ReadFileLimited(path, kResourceMaxBytes, &existing, &ignored) && existing == bytes;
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

bool WriteGreeting(const std::vector<GreetingFile>& files, const std::string& outDir, std::string* error,
                   std::vector<std::string>* changed) {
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
        if (changed) changed->push_back(file.name);
    }
    RemoveFolder(temporary);
    return true;
}
