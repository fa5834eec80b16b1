// The whole set of data files, made in memory and then written safely.
#include "tools/make-greeting/greeting.h"

#include <dirent.h>    // listing and removing the temporary folder
#include <fcntl.h>     // open with O_EXCL: files made through no existing name
#include <signal.h>    // signals held while the files move in
#include <sys/stat.h>  // mkdir, stat
#include <unistd.h>    // rmdir, unlink, link

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds a greeting's data files in memory, part by part, then puts them into the output folder.
// MakeGreeting decides which parts are needed, gathers them as GreetingFile entries and finally
// drops those that would replace a file the run should keep. WriteGreeting puts that list into a
// temporary folder, moves in only the files whose bytes differ and reports their names, which
// GreetingSummary turns back into parts. The presence check, the filter and the summary all rely
// on PartFiles to say which file belongs to which part.
static std::string IdName(int id) {
    return ResourceFileName(id);
}

static void Progress(const GreetingInput& input, const std::string& step) {
    if (input.progress) input.progress(step);
}

// The names stand in the order of the part numbers, as does the named table in MakeGreeting, so a
// new or moved part has to change both. A number out of range gives a question mark.
const char* PartName(int part) {
    static const char* const kNames[kPartCount] = {"tune", "photo mask", "background", "photos", "lines", "title"};
    return part >= 0 && part < kPartCount ? kNames[part] : "?";
}

// Photos and lines have one file for each slot, the other parts a single file. An unknown part
// gives an empty list, which PartPresent would take as complete.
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
    // With no folder to keep from, no file counts as present, so every part is made. A folder that
    // happens to bear the file's name does not count either.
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
    // One missing file is enough to have the whole part made. MakeGreeting later removes the files
    // that were already there.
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

// Expects the names WriteGreeting reported. One changed file marks its whole part as changed, so
// new photos and a new title give "changed photos, title; kept tune, photo mask, background,
// lines" after the folder's name.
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
    // A file that is missing or cannot be read within the size limit counts as different, so
    // WriteGreeting goes on to replace it.
    return ReadFileLimited(path, kResourceMaxBytes, &existing, &ignored) && existing == bytes;
}

// Removes a temporary folder this run made and every file in it.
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

// A new file with the bytes, made through no existing name; false with errno set.
static bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            const int problem = count < 0 ? errno : ENOSPC;
            close(fd);
            errno = problem;
            return false;
        }
        done += size_t(count);
    }
    return close(fd) == 0;
}

// True when the folder is a mount point: its parent is on another file system
// (or it is the root).
static bool IsMountPoint(const std::string& folder) {
    struct stat self, parent;
    if (stat(folder.c_str(), &self) != 0 || stat((folder + "/..").c_str(), &parent) != 0) return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// Tests only: with MAKE_GREETING_TEST_PAUSE set to a fifo, the run says
// "moving" into it after the first file moved in and waits until the other
// end writes and closes it again, so a test can send a signal right then.
static void TestPause() {
    const char* fifo = std::getenv("MAKE_GREETING_TEST_PAUSE");
    if (!fifo || !*fifo) return;
    int fd = open(fifo, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (write(fd, "moving\n", 7) != 7) {
        close(fd);
        return;
    }
    close(fd);
    fd = open(fifo, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char ignored[64];
    while (read(fd, ignored, sizeof ignored) > 0) {
    }
    close(fd);
}

void HoldSignals(sigset_t* previous) {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    sigprocmask(SIG_BLOCK, &held, previous);
}

void ReleaseSignals(const sigset_t* previous) {
    sigprocmask(SIG_SETMASK, previous, nullptr);
}

bool WriteGreeting(const std::vector<GreetingFile>& files, const std::string& outDir, std::string* error,
                   std::vector<std::string>* changed) {
    std::string folder = outDir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat info;
    const bool existed = stat(folder.c_str(), &info) == 0;
    if (existed && !S_ISDIR(info.st_mode)) {
        *error = folder + ": not a folder";
        return false;
    }
    // Every name the files go to must take a file: a folder (or anything but
    // a file or a link) there refuses the run before anything is written.
    std::vector<const GreetingFile*> moving;
    for (const GreetingFile& file : files) {
        const std::string target = folder + "/" + file.name;
        if (existed && lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
            *error = target + ": cannot replace it: " + (S_ISDIR(info.st_mode) ? "a folder" : "not a file") +
                     " is in its place";
            return false;
        }
        if (!existed || !SameBytes(target, file.bytes)) moving.push_back(&file);  // same bytes: no needless rebuild
    }
    if (existed && access(folder.c_str(), W_OK | X_OK) != 0) {
        *error = folder + ": cannot write into the folder: " + std::strerror(errno);
        return false;
    }
    if (!existed && mkdir(folder.c_str(), 0755) != 0) {
        *error = folder + ": cannot create the output folder: " + std::strerror(errno);
        return false;
    }
    // The temporary folder is on the real folder's file system (beside it,
    // or inside it where it is a mount point or its parent cannot be
    // written), so each file moves in with one rename. Ctrl-C, a termination
    // request or a hang-up wait from here until the folder is whole again.
    sigset_t previous;
    HoldSignals(&previous);
    char* resolved = realpath(folder.c_str(), nullptr);
    const std::string real = resolved ? resolved : folder;
    std::free(resolved);
    std::string temporary = (IsMountPoint(real) ? real + "/" : real) + ".make-greeting-XXXXXX";
    bool made = mkdtemp(temporary.data()) != nullptr;
    if (!made && !IsMountPoint(real)) {
        temporary = real + "/.make-greeting-XXXXXX";
        made = mkdtemp(temporary.data()) != nullptr;
    }
    auto fail = [&](const std::string& message) {
        *error = message;
        if (made) RemoveFolder(temporary);
        if (!existed) rmdir(folder.c_str());
        ReleaseSignals(&previous);
        return false;
    };
    if (!made) return fail(folder + ": cannot create a temporary folder beside it: " + std::strerror(errno));
    // The new files, then a second name for each old file they replace, so a
    // move that fails puts back what was there.
    std::vector<bool> hadOld(moving.size(), false);
    for (size_t i = 0; i < moving.size(); ++i) {
        const std::string path = temporary + "/" + moving[i]->name;
        if (!WriteNewFile(path, moving[i]->bytes)) return fail(path + ": cannot write: " + std::strerror(errno));
        const std::string target = real + "/" + moving[i]->name, old = temporary + "/old-" + moving[i]->name;
        if (lstat(target.c_str(), &info) != 0) continue;
        hadOld[i] = true;
        if (link(target.c_str(), old.c_str()) == 0) continue;
        std::vector<uint8_t> bytes;  // no hard links here (a FAT stick): a copy instead
        if (!ReadFileLimited(target, kResourceMaxBytes, &bytes, error) || !WriteNewFile(old, bytes))
            return fail(target + ": cannot keep a copy of it while it is replaced: " + std::strerror(errno));
    }
    for (size_t i = 0; i < moving.size(); ++i) {
        const std::string target = real + "/" + moving[i]->name;
        if (std::rename((temporary + "/" + moving[i]->name).c_str(), target.c_str()) != 0) {
            const std::string message = folder + "/" + moving[i]->name + ": cannot replace: " + std::strerror(errno);
            for (size_t back = 0; back < i; ++back) {
                const std::string undone = real + "/" + moving[back]->name;
                if (hadOld[back])
                    std::rename((temporary + "/old-" + moving[back]->name).c_str(), undone.c_str());
                else
                    unlink(undone.c_str());
            }
            return fail(message);
        }
        if (i == 0) TestPause();
    }
    for (const GreetingFile* file : moving)
        if (changed) changed->push_back(file->name);
    RemoveFolder(temporary);
    ReleaseSignals(&previous);
    return true;
}
