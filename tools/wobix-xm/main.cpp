// wobix-xm: the module player's command-line tool. Parses the command and
// hands the rest of the arguments to it; shared loading helpers live here.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "music/music.h"  // LoadSong
#include "stream/stream.h"
#include "tools/wobix-xm/commands.h"

// Constants ----------------------------------------------------------------------

static const char kUsage[] =
    "usage: wobix-xm <command> [arguments]\n"
    "commands:\n"
    "  info FILE.xm    print the loaded module as one JSON object\n"
    "  render FILE.xm -o OUT.wav [--rate HZ] [--seconds S]\n"
    "                  the demo's sound as a 16-bit stereo WAV (44100 Hz, the song's length)\n"
    "  play FILE.xm [--loop] [--rate HZ]\n"
    "                  play on the audio device; q or Ctrl-C stops\n"
    "  help            print this text\n";

// Helpers ------------------------------------------------------------------------

bool ReadModuleFile(const char* path, std::vector<uint8_t>* bytes, std::string* error) {
    bytes->clear();
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        *error = std::string("cannot read ") + path + ": " + std::strerror(errno);
        return false;
    }
    uint8_t chunk[65536];
    bool failed = false;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        bytes->insert(bytes->end(), chunk, chunk + got);
        if (got < sizeof chunk) {
            failed = std::ferror(file) != 0;
            break;
        }
        if (bytes->size() > size_t(INT32_MAX)) break;  // beyond what the memory stream addresses
    }
    const int readError = errno;
    std::fclose(file);
    if (failed) {
        *error = std::string("cannot read ") + path + ": " + std::strerror(readError);
        return false;
    }
    if (bytes->size() > size_t(INT32_MAX)) {
        *error = std::string("cannot read ") + path + ": larger than 2 GiB";
        return false;
    }
    return true;
}

Song* LoadModuleBytes(const char* path, const std::vector<uint8_t>& bytes, std::string* error) {
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    MemoryAttach(bytes.data(), int32_t(bytes.size()));
    Song* song = LoadSong("");
    if (!song) *error = std::string("cannot load ") + path + ": " + LoadXmFailure();
    return song;
}

// Public functions ---------------------------------------------------------------

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* command = argv[1];
    if (std::strcmp(command, "info") == 0) return RunInfo(argc - 1, argv + 1);
    if (std::strcmp(command, "render") == 0) return RunRender(argc - 1, argv + 1);
    if (std::strcmp(command, "play") == 0) return RunPlay(argc - 1, argv + 1);
    if (std::strcmp(command, "help") == 0 || std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::fprintf(stderr, "wobix-xm: unknown command \"%s\"\n%s", command, kUsage);
    return 2;
}
