// wobix-xm info FILE.xm: loads the module exactly as the demo does and prints
// the Song as one JSON object: header values, the played orders, the patterns'
// row counts and every instrument with its samples (lengths in points, after
// the loader's normalisation).
#include <cstdio>
#include <string>
#include <vector>

#include "module/song.h"
#include "music/music.h"  // FreeSong
#include "tools/wobix-xm/commands.h"

// Helpers ------------------------------------------------------------------------

// A JSON string of arbitrary bytes up to the first zero: quotes, backslashes
// and control characters escaped, bytes from 0x80 up written as \u00XX (the
// names are taken as Latin-1, so the output stays valid UTF-8).
static std::string JsonString(const char* text) {
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

static void PrintSample(const Sample* sample, bool last) {
    std::printf(
        "        {\"length\": %u, \"loopStart\": %u, \"loopLength\": %u, \"loopType\": %d, \"volume\": %d, "
        "\"finetune\": %d, \"relativeNote\": %d, \"panning\": %d}%s\n",
        sample->length, sample->loopStart, sample->loopLength, sample->loopType, sample->volume, sample->finetune,
        sample->relativeNote, sample->panning, last ? "" : ",");
}

static void PrintInstrument(const Instrument& instrument, bool last) {
    std::printf(
        "    {\"name\": %s, \"fadeout\": %d, \"volumePoints\": %d, \"volumeFlags\": %d, "
        "\"panningPoints\": %d, \"panningFlags\": %d,\n",
        JsonString(instrument.name).c_str(), instrument.fadeout, instrument.volumePointCount,
        instrument.volumeEnvelopeFlags, instrument.panningPointCount, instrument.panningEnvelopeFlags);
    std::printf("      \"samples\": [");
    if (instrument.sampleCount > 0) std::printf("\n");
    for (int32_t j = 0; j < instrument.sampleCount; ++j)
        PrintSample(instrument.samples[j], j + 1 == instrument.sampleCount);
    std::printf("%s]}%s\n", instrument.sampleCount > 0 ? "      " : "", last ? "" : ",");
}

static void PrintSong(const Song* song) {
    std::printf("{\n");
    std::printf("  \"name\": %s,\n", JsonString(song->name).c_str());
    std::printf("  \"channels\": %d,\n", song->channelCount);
    std::printf("  \"fileChannels\": %d,\n", song->fileChannelCount);
    std::printf("  \"songLength\": %d,\n", song->songLength);
    std::printf("  \"restartPosition\": %d,\n", song->restartPosition);
    std::printf("  \"patternCount\": %d,\n", song->patternCount);
    std::printf("  \"usedPatternCount\": %d,\n", song->usedPatternCount);
    std::printf("  \"instrumentCount\": %d,\n", song->instrumentCount);
    std::printf("  \"linear\": %s,\n", (song->flags & 1) ? "true" : "false");
    std::printf("  \"speed\": %d,\n", song->defaultSpeed);
    std::printf("  \"bpm\": %d,\n", song->defaultBpm);
    std::printf("  \"orders\": [");
    for (int32_t k = 0; k < song->songLength; ++k) std::printf("%s%d", k ? ", " : "", song->orderTable[k]);
    std::printf("],\n");
    std::printf("  \"rows\": [");
    for (int32_t p = 0; p < song->patternCount; ++p) std::printf("%s%d", p ? ", " : "", song->patterns[p].rowCount);
    std::printf("],\n");
    std::printf("  \"instruments\": [%s", song->instrumentCount > 0 ? "\n" : "");
    for (int32_t i = 0; i < song->instrumentCount; ++i)
        PrintInstrument(song->instruments[i], i + 1 == song->instrumentCount);
    std::printf("%s]\n}\n", song->instrumentCount > 0 ? "  " : "");
}

// Public functions ---------------------------------------------------------------

int RunInfo(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: wobix-xm info FILE.xm\n", stderr);
        return 2;
    }
    const char* path = argv[1];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadModuleFile(path, &bytes, &error)) {
        std::fprintf(stderr, "wobix-xm: %s\n", error.c_str());
        return 1;
    }
    Song* song = LoadModuleBytes(path, bytes, &error);
    if (!song) {
        std::fprintf(stderr, "wobix-xm: %s\n", error.c_str());
        return 1;
    }
    PrintSong(song);
    FreeSong(song);
    return 0;
}
